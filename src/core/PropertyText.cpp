/*
 * Converts published property values to and from user-typed text by looking the property up in the
 * object's ClassInfo and switching on its kind. Both directions go through Require, so an unknown
 * name always raises EPropertyError. Getting reads one PropValue and renders it. Setting parses
 * and checks the text before a single call to PropInfo::Set, so a rejected value leaves the
 * property unchanged. String-list objects are the exception: they are read and replaced in place
 * through their delimited text.
 */
#include "core/PropertyText.h"

#include <cstdlib>

#include "core/StringList.h"
#include "core/StringUtils.h"

namespace pellucid::core {
namespace {

const PropInfo& Require(const TPersistent& obj, std::string_view name) {
  const PropInfo* p = obj.GetClassInfo().FindProperty(name);
  if (!p) throw EPropertyError("Unknown option \"" + std::string(name) + "\"");
  return *p;
}

// Joins with ", " for error messages, unlike SetToText, which uses a bare ",".
std::string Identifiers(const EnumType& type) {
  std::string s;
  for (auto id : type.identifiers) {
    if (!s.empty()) s += ", ";
    s += id;
  }
  return s;
}

}  // namespace

std::string SetToText(const EnumType& type, uint64_t mask) {
  std::string s;
  // Stops at bit 63, since shifting a 64-bit 1 further is undefined. For example, identifiers
  // {a,b,c} with mask 5 give "a,c".
  for (size_t i = 0; i < type.identifiers.size() && i < 64; ++i) {
    if (mask & (uint64_t{1} << i)) {
      if (!s.empty()) s += ',';
      s += type.identifiers[i];
    }
  }
  return s;
}

std::string GetPropertyText(const TPersistent& obj, std::string_view name) {
  const PropInfo& p = Require(obj, name);
  if (!p.Readable()) throw EPropertyError("Option \"" + p.name + "\" cannot be read");
  const PropValue v = p.Get(obj);
  switch (p.kind) {
    case PropKind::Integer:
    case PropKind::Int64:
      return std::to_string(std::get<int64_t>(v));
    case PropKind::Char:
    case PropKind::WChar:
      // The stored value is narrowed to one char, so only its low byte appears in the text.
      return std::string(1, static_cast<char>(std::get<int64_t>(v)));
    case PropKind::Enumeration:
      return std::string(p.enumType->NameOf(static_cast<int>(std::get<int64_t>(v))));
    case PropKind::Set:
      return SetToText(*p.enumType, static_cast<uint64_t>(std::get<int64_t>(v)));
    case PropKind::Float: {
      char buf[64];
      // %.15g gives up to 15 significant digits without trailing zeros; for example, 0.1 prints as
      // 0.1 and 2.0 as 2.
      std::snprintf(buf, sizeof buf, "%.15g", std::get<double>(v));
      return buf;
    }
    case PropKind::String:
    case PropKind::WString:
    case PropKind::Variant:
      return std::get<std::string>(v);
    case PropKind::Object: {
      TPersistent* o = p.GetObject(obj);
      // Only a non-null string-list object has a text form; any other object, or a null one, falls
      // through to the error.
      if (o && (p.GetObjectKind() == ObjectKind::StringList ||
                p.GetObjectKind() == ObjectKind::WideStringList))
        return static_cast<TStringList*>(o)->DelimitedText();
      throw EPropertyError("Option \"" + p.name + "\" has no text form");
    }
    case PropKind::Method:
      break;
  }
  throw EPropertyError("Option \"" + p.name + "\" has no text form");
}

void SetPropertyText(TPersistent& obj, std::string_view name, std::string_view text) {
  const PropInfo& p = Require(obj, name);
  auto bad = [&](const std::string& why) {
    return EPropertyError("Invalid value \"" + std::string(text) + "\" for option \"" + p.name +
                          "\": " + why);
  };
  // Object properties are handled before the Writable check because the list the getter returns is
  // changed in place, so the property itself needs no setter.
  if (p.kind == PropKind::Object) {
    TPersistent* o = p.GetObject(obj);
    if (!o || (p.GetObjectKind() != ObjectKind::StringList &&
               p.GetObjectKind() != ObjectKind::WideStringList))
      throw EPropertyError("Option \"" + p.name + "\" cannot be set from text");
    static_cast<TStringList*>(o)->SetDelimitedText(text);
    return;
  }
  if (!p.Writable()) throw EPropertyError("Option \"" + p.name + "\" is read-only");
  switch (p.kind) {
    case PropKind::Integer:
    case PropKind::Int64: {
      int64_t i;
      // Surrounding blanks are trimmed and "+7" is accepted. The bounds are inclusive, so with
      // range 0..10 the text " 11 " fails with "out of range 0..10".
      if (!TryStrToInt64(Trim(text), i)) throw bad("not an integer");
      if (i < p.minValue || i > p.maxValue)
        throw bad("out of range " + std::to_string(p.minValue) + ".." + std::to_string(p.maxValue));
      p.Set(obj, i);
      return;
    }
    case PropKind::Char:
    case PropKind::WChar:
      // The text is not trimmed, so a single space is a valid value. The byte is stored unsigned,
      // so 0xE9 becomes 233 rather than a negative number.
      if (text.size() != 1) throw bad("expected one character");
      p.Set(obj, int64_t{static_cast<unsigned char>(text[0])});
      return;
    case PropKind::Enumeration: {
      const int ord = p.enumType->OrdinalOf(Trim(text));
      if (ord < 0) throw bad("expected one of " + Identifiers(*p.enumType));
      p.Set(obj, int64_t{ord});
      return;
    }
    case PropKind::Set: {
      std::string_view t = Trim(text);
      // Brackets are stripped only as a pair around the whole trimmed text. Items are then split
      // on "," and each is trimmed, so "[a, ,b]" sets the bits of a and b and skips the blank
      // item. An empty text or "[]" gives mask 0.
      if (t.size() >= 2 && t.front() == '[' && t.back() == ']') t = t.substr(1, t.size() - 2);
      uint64_t mask = 0;
      while (!t.empty()) {
        const size_t comma = t.find(',');
        const std::string_view id = Trim(t.substr(0, comma));
        t = comma == std::string_view::npos ? std::string_view{} : t.substr(comma + 1);
        if (id.empty()) continue;
        const int ord = p.enumType->OrdinalOf(id);
        if (ord < 0)
          throw bad("unknown identifier \"" + std::string(id) + "\"; expected some of " +
                    Identifiers(*p.enumType));
        mask |= uint64_t{1} << ord;
      }
      p.Set(obj, static_cast<int64_t>(mask));
      return;
    }
    case PropKind::Float: {
      const std::string s(Trim(text));
      char* end = nullptr;
      const double d = std::strtod(s.c_str(), &end);
      // strtod must consume the whole trimmed text, so "1.5x" stops at x and fails. An empty
      // string needs its own test because strtod would leave end at its terminator and the end
      // check alone would pass.
      if (s.empty() || *end != '\0') throw bad("not a number");
      p.Set(obj, d);
      return;
    }
    case PropKind::String:
    case PropKind::WString:
    case PropKind::Variant:
      // Strings are stored exactly as typed, without trimming.
      p.Set(obj, std::string(text));
      return;
    default:
      throw EPropertyError("Option \"" + p.name + "\" cannot be set from text");
  }
}

}  // namespace pellucid::core
