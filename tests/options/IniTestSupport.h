/*
 * Sets up persistent test classes whose descriptions cover each property kind the serializer and
 * property store handle, and two byte helpers for UTF-16LE settings files. TChild is nested in
 * TKinds as an object property, and TEntry is the item class of TKinds' collection. TMoreKinds
 * takes TKinds' description as its parent and adds hand-built PropInfo entries. Each
 * StaticClassInfo builds its description once in a function-local static, and RegisterTestClasses
 * hands several of them to the core registry. Utf16File turns UTF-8 text into expected file bytes,
 * and Readable turns such bytes back into text for failure output.
 */
#pragma once

// Classes with a property of every kind, and functions for settings files in
// the tests of the serializer and the property store.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/ClassInfo.h"
#include "core/ClassRegistry.h"
#include "core/Collection.h"
#include "core/DateTime.h"
#include "core/Font.h"
#include "core/ObjectList.h"
#include "core/StringList.h"
#include "core/StringUtils.h"

namespace pellucid::test {

// Stored by the names given to PELLUCID_ENUM_TYPE below.
enum TShade : uint8_t { shNone, shGray, shFull };
// The four flags that TFlags combines as a set, which TKinds stores as its Flags property.
enum TFlag : uint8_t { flA, flB, flC, flD };
using TFlags = core::TSet<TFlag>;

}  // namespace pellucid::test

// Gives each enumerator its text name; the names are listed in the enumerators' declaration order,
// so shGray pairs with "shGray".
PELLUCID_ENUM_TYPE(pellucid::test::TShade, "shNone", "shGray", "shFull")
PELLUCID_ENUM_TYPE(pellucid::test::TFlag, "flA", "flB", "flC", "flD")

namespace pellucid::test {

using core::ClassBuilder;
using core::ClassInfo;

class TChild : public core::TPersistent {
  PELLUCID_PERSISTENT

 public:
  int32_t Value = 0;
  std::string Text;
};

// Describes Value as an ordinary property and Text as a wide string; the static is built on the
// first call and the same object is returned after that.
inline const ClassInfo& TChild::StaticClassInfo() {
  static const ClassInfo info = ClassBuilder<TChild>("TChild")
                                    .Prop("Value", &TChild::Value)
                                    .WideStr("Text", &TChild::Text)
                                    .Build();
  return info;
}

class TEntry : public core::TCollectionItem {
  PELLUCID_PERSISTENT

 public:
  std::string Caption;
  int32_t Size = 0;
};

// Names core::TCollectionItem as a second template argument, the base TEntry derives from, where
// TChild names only itself.
inline const ClassInfo& TEntry::StaticClassInfo() {
  static const ClassInfo info = ClassBuilder<TEntry, core::TCollectionItem>("TEntry")
                                    .WideStr("Caption", &TEntry::Caption)
                                    .Prop("Size", &TEntry::Size)
                                    .Build();
  return info;
}

// Every kind that ClassBuilder describes, with nested objects of each sort.
class TKinds : public core::TPersistent {
  PELLUCID_PERSISTENT

 public:
  // Entries is given TEntry's description, which fixes the class of the collection's items.
  TKinds() : Entries(TEntry::StaticClassInfo()) {}

  int32_t Number = 7;  // -1000..1000
  uint32_t Unsigned = 0;
  uint8_t Small = 0;
  TShade Shade = shNone;
  bool Flag = false;
  double Ratio = 0;
  core::TDateTime When = 0;
  TFlags Flags;
  std::string Ansi;  // 8-bit
  std::string Wide;
  core::TStringList AnsiList;
  core::TWideStringList WideList;
  TChild Child;
  core::TCollection Entries;
  core::TObjectList List{true};
  core::TFont Font;
  // Read through a member function that always returns 3, so the property has a getter but no
  // field behind it.
  int32_t Version() const { return 3; }
  int32_t Hidden = 0;  // not stored
};

// Properties are added in declaration order. Number carries the bounds passed to core::Range, and
// NotStored applies to the Prop call just before it.
inline const ClassInfo& TKinds::StaticClassInfo() {
  using T = TKinds;
  static const ClassInfo info = ClassBuilder<T>("TKinds")
                                    .Prop("Number", &T::Number, core::Range(-1000, 1000))
                                    .Prop("Unsigned", &T::Unsigned)
                                    .Prop("Small", &T::Small)
                                    .Prop("Shade", &T::Shade)
                                    .Prop("Flag", &T::Flag)
                                    .Prop("Ratio", &T::Ratio)
                                    .Prop("When", &T::When)
                                    .Prop("Flags", &T::Flags)
                                    .AnsiStr("Ansi", &T::Ansi)
                                    .WideStr("Wide", &T::Wide)
                                    .Object("AnsiList", &T::AnsiList)
                                    .Object("WideList", &T::WideList)
                                    .Object("Child", &T::Child)
                                    .Object("Entries", &T::Entries)
                                    .Object("List", &T::List)
                                    .Object("Font", &T::Font)
                                    .Prop("Version", &T::Version)
                                    .Prop("Hidden", &T::Hidden)
                                    .NotStored()
                                    .Build();
  return info;
}

// The kinds that ClassBuilder has no shorthand for: characters, a variant,
// a 64-bit integer and an event.
class TMoreKinds : public TKinds {
  PELLUCID_PERSISTENT

 public:
  unsigned char Letter = 'a';
  char16_t WideLetter = u'b';
  core::PropValue Any;
  int64_t Big = 5;
};

inline const ClassInfo& TMoreKinds::StaticClassInfo() {
  using core::PropInfo;
  using core::PropKind;
  using core::PropValue;
  using core::TPersistent;
  // Turns the base reference into a TMoreKinds and drops const, so getters and setters share one
  // helper; the static_cast holds only when o really is a TMoreKinds.
  auto self = [](const TPersistent& o) -> TMoreKinds& {
    return const_cast<TMoreKinds&>(static_cast<const TMoreKinds&>(o));
  };
  // Reads the int64_t alternative; Letter, WideLetter and Big all travel as int64_t.
  auto code = [](const PropValue& v) { return std::get<int64_t>(v); };
  std::vector<PropInfo> props(5);
  props[0].name = "Letter";
  props[0].kind = PropKind::Char;
  // maxValue gives the upper bound of the code, but the setter itself truncates, so a code of 300
  // would store 44 (300 - 256).
  props[0].maxValue = 255;
  props[0].getter = [=](const TPersistent& o) { return PropValue{int64_t{self(o).Letter}}; };
  props[0].setter = [=](TPersistent& o, const PropValue& v) {
    self(o).Letter = static_cast<unsigned char>(code(v));
  };
  props[1].name = "WideLetter";
  props[1].kind = PropKind::WChar;
  // One UTF-16 unit at most; the setter keeps the low 16 bits.
  props[1].maxValue = 0xFFFF;
  props[1].getter = [=](const TPersistent& o) { return PropValue{int64_t{self(o).WideLetter}}; };
  props[1].setter = [=](TPersistent& o, const PropValue& v) {
    self(o).WideLetter = static_cast<char16_t>(code(v));
  };
  props[2].name = "Any";
  props[2].kind = PropKind::Variant;
  // The variant is copied out and in whole, with no conversion.
  props[2].getter = [=](const TPersistent& o) { return self(o).Any; };
  props[2].setter = [=](TPersistent& o, const PropValue& v) { self(o).Any = v; };
  props[3].name = "Big";
  props[3].kind = PropKind::Int64;
  props[3].getter = [=](const TPersistent& o) { return PropValue{self(o).Big}; };
  props[3].setter = [=](TPersistent& o, const PropValue& v) { self(o).Big = code(v); };
  // An event property whose getter yields an empty PropValue for any object.
  props[4].name = "OnChange";
  props[4].kind = PropKind::Method;
  props[4].getter = [](const TPersistent&) { return PropValue{}; };
  // TKinds' description is the parent that supplies the inherited properties, and the factory
  // creates a TMoreKinds.
  static const ClassInfo info("TMoreKinds", &TKinds::StaticClassInfo(), std::move(props),
                              core::ObjectKind::Plain,
                              [] { return std::unique_ptr<TPersistent>(new TMoreKinds()); });
  return info;
}

// Adds the descriptions to the core registry. Calling StaticClassInfo here also builds any
// description that no earlier call built.
inline void RegisterTestClasses() {
  core::RegisterClass(TChild::StaticClassInfo());
  core::RegisterClass(TKinds::StaticClassInfo());
  core::RegisterClass(TMoreKinds::StaticClassInfo());
  core::RegisterClass(core::TObjectList::StaticClassInfo());
}

// A settings file's bytes: the byte-order mark, then the text as UTF-16LE
// with every "\n" written as CR LF.
inline std::string Utf16File(std::string_view utf8, bool withBom = true) {
  // Puts a CR before each LF, so "a\n" becomes "a\r\n"; text that already holds CR LF gets a
  // second CR.
  std::string crlf;
  for (char c : utf8) {
    if (c == '\n') crlf.push_back('\r');
    crlf.push_back(c);
  }
  // FF FE is the little-endian byte-order mark.
  std::string out = withBom ? std::string("\xFF\xFE", 2) : std::string();
  // Writes each UTF-16 unit low byte first, so "a\r\n" gives 61 00 0D 00 0A 00 after the mark.
  for (char16_t u : core::Utf8ToUtf16(crlf)) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  }
  return out;
}

// UTF-16LE bytes as readable text for failure messages: a missing
// byte-order mark, CR and odd bytes are shown.
inline std::string Readable(std::string_view bytes) {
  std::string out;
  // A missing mark is reported first; when the mark is present, the loop starts past its two
  // bytes.
  if (!bytes.starts_with(std::string_view("\xFF\xFE", 2))) out += "<no byte-order mark>";
  std::u16string units;
  // Pairs bytes low-first into units. The test i + 1 < size stops before a last unpaired byte,
  // which is reported at the end instead.
  for (size_t i = bytes.starts_with(std::string_view("\xFF\xFE", 2)) ? 2 : 0; i + 1 < bytes.size();
       i += 2)
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          static_cast<unsigned char>(bytes[i + 1]) << 8));
  // CR is shown as the two characters \r so line endings appear in messages; FF FE 41 00 0D 00
  // reads as A\r.
  for (char c : core::Utf16ToUtf8(units)) {
    if (c == '\r')
      out += "\\r";
    else
      out.push_back(c);
  }
  if (bytes.size() % 2) out += "<odd byte>";
  return out;
}

}  // namespace pellucid::test
