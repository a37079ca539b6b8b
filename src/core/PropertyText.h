#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "core/ClassInfo.h"

namespace pellucid::core {

class EPropertyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads and sets a published property by name as text, for people typing
// values: enumerations by identifier, sets as identifiers separated by ","
// (brackets optional), integers checked against their range, string lists
// as their delimited text. Throws EPropertyError with a message that names
// the property and the reason.
std::string GetPropertyText(const TPersistent& obj, std::string_view name);
void SetPropertyText(TPersistent& obj, std::string_view name, std::string_view text);

// The identifiers of a set mask, joined by "," in ascending ordinal order.
std::string SetToText(const EnumType& type, uint64_t mask);

}  // namespace pellucid::core
