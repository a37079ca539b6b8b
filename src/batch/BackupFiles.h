#pragma once

// The backups of a document. A backup with other content than the one
// before it is numbered the way `cp --backup=numbered` numbers: the plain
// backup name always holds the newest backup, the earlier ones are
// "NAME.~N~" beside it, ~1~ the oldest.

#include <string>
#include <vector>

namespace pellucid::batch {

// The plain backup (when it exists) and every "NAME.~N~" beside it, newest
// first (the highest number after the plain name). Empty for an empty name.
std::vector<std::string> ListBackups(const std::string& backupFile);

}  // namespace pellucid::batch
