#pragma once

#include <string>

namespace pellucid::options {

// Icon of an error line in the conversion log (a position in the program's
// icon list).
inline constexpr int kLogIconError = 4;

// The conversion log as the program options see it: the file it writes to
// and a way to add a line.
class IConversionLog {
 public:
  virtual ~IConversionLog() = default;
  virtual std::string LogFileName() const = 0;
  // Opens the named file; LogFileName() afterwards gives the name as the log
  // keeps it (normalised, or empty when the file could not be opened).
  virtual void SetLogFileName(const std::string& name) = 0;
  virtual void AddLine(const std::string& text, int icon) = 0;
};

}  // namespace pellucid::options
