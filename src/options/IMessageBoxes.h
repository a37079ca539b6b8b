#pragma once

#include <string>

namespace pellucid::options {

// Message boxes that code without windows may show; the GUI shows real
// ones, the command line writes to the terminal, tests record them.
class IMessageBoxes {
 public:
  virtual ~IMessageBoxes() = default;
  // An error box with an OK button; returns once the user closed it.
  virtual void ShowError(const std::string& text) = 0;
};

}  // namespace pellucid::options
