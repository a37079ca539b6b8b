#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace pellucid::core {

// One argument of Format: integers, floating-point numbers or text.
class FormatArg {
 public:
  template <typename T>
    requires std::is_integral_v<T>
  FormatArg(T v) {  // NOLINT: implicit on purpose, arguments are written inline
    if constexpr (std::is_signed_v<T>)
      value_ = static_cast<int64_t>(v);
    else
      value_ = static_cast<uint64_t>(v);
  }
  FormatArg(double v) : value_(v) {}
  FormatArg(float v) : value_(static_cast<double>(v)) {}
  FormatArg(std::string_view v) : value_(std::string(v)) {}
  FormatArg(const std::string& v) : value_(v) {}
  FormatArg(const char* v) : value_(std::string(v)) {}

  const std::variant<int64_t, uint64_t, double, std::string>& value() const { return value_; }

 private:
  std::variant<int64_t, uint64_t, double, std::string> value_;
};

// Fills a message template the way every message of the program is written:
// "%" [index ":"] ["-"] [width] ["." precision] type, with the types d, u, x
// (upper-case hexadecimal), s, f, g, e, n and "%%" for a percent sign. An
// explicit index ("%0:x") rereads an earlier argument and later arguments
// continue after it. A missing or mistyped argument is written as "?" rather
// than raising: a message must never take the program down.
std::string Format(std::string_view pattern, std::initializer_list<FormatArg> args);

}  // namespace pellucid::core
