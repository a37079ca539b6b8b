#pragma once

// The update description file ("update_info.ini"): sections "Main" and
// "Beta", each naming a version and where its files are.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pellucid::options {
class TIniFile;
}

namespace pellucid::services {

struct TUpdateVersion {
  int major = -1;
  int minor = -1;
  int release = -1;
  int build = -1;
  bool beta = false;

  // "%d.%d.%d.%d%s" with " BETA": what LastDownloadedVersion keeps.
  std::string Text() const;
  // "%2d.%2.2d R%2d Build %d%s": what the update windows show.
  std::string DisplayText() const;
};

// Compared part by part from the left: newer when the first part that
// differs is larger. The beta flag does not count.
bool IsNewer(const TUpdateVersion& found, const TUpdateVersion& running);

// The version of this program: its version number, the build number, and
// whether it is a beta build.
TUpdateVersion RunningVersion();

// A number of the file: decimal, or hexadecimal after "0x"; -1 when the
// text is no number.
int64_t ParseUpdateInteger(std::string_view text);

struct TUpdateSection {
  TUpdateVersion version;
  std::string installFileUrl;
  uint32_t installFileCrc = 0;
  int64_t installFileSize = 0;
  std::string licenseUrl;
  int64_t licenseSize = 0;
  bool licenseIsRtf = false;
  std::string changeLogUrl;
  bool changeLogIsRtf = false;
};

// The section when it is valid: every key but "IsBeta" present, the four
// version parts numbers, the three addresses not empty.
std::optional<TUpdateSection> ReadUpdateSection(const options::TIniFile& ini, std::string_view section);

}  // namespace pellucid::services

namespace pellucid::services {

// The product's version text: the product name, " v ", major "." two-digit
// minor, and " BETA" for a beta build ("Pellucid v 0.01").
std::string ProductVersionText();

}  // namespace pellucid::services
