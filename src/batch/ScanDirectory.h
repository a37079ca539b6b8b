#pragma once

// Expands a folder into the files that its mask lists select.

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "batch/WideMask.h"

namespace pellucid::batch {

// Receives the full path of a selected entry; false stops the whole scan.
using TFileFoundCallback = std::function<bool(const std::string& path)>;

// Reports every file of `folder` (and, with `reportFolders`, every folder)
// whose name the lists select, in the order the file system lists them;
// hidden files included. With `recurse` it then enters the sub-folders one
// by one, depth first, leaving out hidden ones (name starting with ".") and
// the one named by `excludedFolder` (a name or a full path, compared without
// regard to case; it applies to the direct sub-folders of `folder` only).
//
// Symbolic links are followed to tell files from folders, but linked
// folders are never entered, so a link cannot make the walk loop or leave
// the tree. Entries that vanish or cannot be read are skipped silently. An
// invalid mask goes to `onError` for every name that reaches it; without a
// handler EWideMaskException is thrown.
//
// Returns false when the callback stopped the scan. Throws
// engine::EAssertionFailed when `onFile` is empty.
bool ScanDirectoryForFilesW(std::span<const std::string> include, const std::string& folder,
                            bool recurse, const TFileFoundCallback& onFile,
                            bool reportFolders = false, std::span<const std::string> exclude = {},
                            const TMaskErrorHandler& onError = {},
                            std::string_view excludedFolder = {});

}  // namespace pellucid::batch
