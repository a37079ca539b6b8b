// The property store: copies the published properties of a list of objects
// into one INI structure or out of it. Its encodings differ from the object
// serializer's in a few kinds (sets as bit masks, characters as themselves,
// empty values ignored) and it knows nothing of object lists or collections.

#include <cstdio>
#include <optional>

#include "core/ObjectList.h"
#include "core/StringList.h"
#include "engine/Options.h"
#include "options/IniSerializer.h"
#include "options/IniText.h"
#include "platform/FileSystem.h"

namespace pellucid::options {

using core::ObjectKind;
using core::PropInfo;
using core::PropKind;
using core::TPersistent;

namespace {

// A default-constructed filter, which tests false in Transfer. Nested objects are passed it, so
// the caller's filter only ever decides top-level properties.
const PropertyFilter kNoFilter;

// Picks the section from a readable text property called "Name" when it is non-empty, otherwise
// from the class name. So a named object gets its own section, and unnamed objects of one class
// share one.
std::string DefaultSection(const TPersistent& obj) {
  const core::ClassInfo& cls = obj.GetClassInfo();
  if (const PropInfo* name = cls.FindProperty("Name");
      name && name->Readable() &&
      (name->kind == PropKind::WString || name->kind == PropKind::String)) {
    std::string text = TextOf(name->Get(obj));
    if (!text.empty()) return text;
  }
  return cls.Name();
}

// Each instance moves data in one direction only: save_ writes properties into ini_, otherwise
// they are read from it. ini_ is a reference, so the TIniFile must outlive the transfer.
class PropertyTransfer {
 public:
  PropertyTransfer(TIniFile& ini, bool save, bool recursive)
      : ini_(ini), save_(save), recursive_(recursive) {}

  void Transfer(TPersistent& obj, const std::string& section, const PropertyFilter& filter) {
    const core::ClassInfo& cls = obj.GetClassInfo();
    for (const PropInfo* p : cls.Properties()) {
      // A property passes if the filter accepts it under either the section name or the class
      // name.
      if (filter && !filter(section, p->name) && !filter(cls.Name(), p->name)) continue;
      // Saving needs a readable property. Loading needs a writable one, except for object
      // properties, which are only read to reach the held object whose own properties are then
      // set.
      if (save_ ? !p->Readable() : (!p->Writable() && p->kind != PropKind::Object)) continue;
      if (p->kind != PropKind::Object) {
        if (save_)
          SaveScalar(*p, obj, section);
        else
          LoadScalar(*p, obj, section);
        continue;
      }
      TPersistent* held = p->GetObject(obj);
      if (!held) continue;
      const ObjectKind kind = held->GetClassInfo().Kind();
      if (kind == ObjectKind::WideStringList) {
        if (auto* strings = dynamic_cast<core::TStringList*>(held))
          TransferWideList(*p, *strings, section);
      } else if (kind != ObjectKind::StringList && (kind == ObjectKind::Font || recursive_)) {
        Transfer(*held, section + "." + p->name, kNoFilter);
      }
    }
  }

 private:
  // Builds the value as 8-bit text and converts it to UTF-8 once at the end. Kinds outside the
  // switch return before anything is written.
  void SaveScalar(const PropInfo& p, const TPersistent& obj, const std::string& section) {
    std::string value;  // 8-bit text
    switch (p.kind) {
      case PropKind::Integer:
        value = std::to_string(IntegerOf(p.Get(obj)));
        break;
      case PropKind::Char:
        value = EscapeAnsi(std::string(1, static_cast<char>(IntegerOf(p.Get(obj)))));
        break;
      case PropKind::WChar:
        value = EscapeWideUnits(std::u16string(1, static_cast<char16_t>(IntegerOf(p.Get(obj)))));
        break;
      case PropKind::Enumeration:
        if (p.enumType) value = p.enumType->NameOf(static_cast<int>(IntegerOf(p.Get(obj))));
        break;
      // A set is stored as the integer value of its bit mask, not as member names.
      case PropKind::Set:
        value = std::to_string(IntegerOf(p.Get(obj)));
        break;
      case PropKind::Float:
        value = FloatToStr(FloatOf(p.Get(obj)));
        break;
      case PropKind::String:
        value = EscapeAnsi(TextOf(p.Get(obj)));
        break;
      case PropKind::WString:
        value = EscapeWide(TextOf(p.Get(obj)));
        break;
      default:
        return;
    }
    ini_.WriteString(section, p.name, AnsiToUtf8(value));
  }

  void LoadScalar(const PropInfo& p, TPersistent& obj, const std::string& section) {
    const std::optional<std::string_view> raw = ini_.FindValue(section, p.name);
    // An absent key or an empty value leaves the property unchanged. That includes the empty text
    // written for an enumeration without type data.
    if (!raw || raw->empty()) return;
    const std::string value = Utf8ToAnsi(*raw);
    switch (p.kind) {
      case PropKind::Integer: {
        int64_t v = 0;
        // Text that is not an integer raises an error. A number outside minValue..maxValue is
        // dropped silently; with a range of 0..100, "150" leaves the property as it was.
        if (!TryTextToInteger(value, v))
          throw engine::EConvertError("'" + value + "' is not a valid integer value");
        if (v >= p.minValue && v <= p.maxValue) p.Set(obj, v);
        return;
      }
      case PropKind::Char: {
        const std::string text = UnescapeAnsi(value);
        // Only the first character of the unescaped text is taken; the rest is ignored.
        if (!text.empty()) p.Set(obj, int64_t{static_cast<unsigned char>(text[0])});
        return;
      }
      case PropKind::WChar: {
        const std::u16string text = UnescapeWideUnits(value);
        if (!text.empty()) p.Set(obj, int64_t{text[0]});
        return;
      }
      case PropKind::Enumeration: {
        const int ordinal = p.enumType ? p.enumType->OrdinalOf(value) : -1;
        if (ordinal < 0)
          throw engine::EConvertError("'" + value + "' is not a valid value of " +
                                      (p.enumType ? std::string(p.enumType->name) : p.name));
        p.Set(obj, int64_t{ordinal});
        return;
      }
      case PropKind::Set: {
        int64_t mask = 0;
        // The mask is ANDed with the set's member bits, so bits with no member are dropped. Text
        // that is not a number leaves the set unchanged.
        if (TryTextToInteger(value, mask) && p.enumType)
          p.Set(obj,
                static_cast<int64_t>(static_cast<uint64_t>(mask) & SetMembersMask(*p.enumType)));
        return;
      }
      case PropKind::Float: {
        double v = 0;
        // Unlike integers, a value that does not parse as a float is ignored without an error.
        if (TryStrToFloat(value, v)) p.Set(obj, v);
        return;
      }
      case PropKind::String:
        p.Set(obj, UnescapeAnsi(value));
        return;
      case PropKind::WString:
        p.Set(obj, UnescapeWide(value));
        return;
      default:
        return;
    }
  }

  void TransferWideList(const PropInfo& p, core::TStringList& strings, const std::string& section) {
    if (save_) {
      ini_.WriteString(section, p.name, EscapeWide(strings.CommaText()));
      return;
    }
    // The list's own text is the default: an absent key gives it back as it
    // was, apart from the object slots.
    const std::optional<std::string_view> raw = ini_.FindValue(section, p.name);
    const std::string value = raw ? Utf8ToAnsi(*raw) : EscapeWide(strings.CommaText());
    strings.SetCommaText(UnescapeWide(value));
  }

  TIniFile& ini_;
  bool save_;
  bool recursive_;
};

}  // namespace

void TransferProperties(const std::vector<TPersistent*>& objects,
                        const std::vector<std::string>& sections, const std::string& fileName,
                        TTransferDirection direction, bool recursive,
                        const PropertyFilter& filter) {
  TIniFile ini;
  // A missing file leaves ini empty, so loading keeps every property at its current value.
  if (platform::FileExists(fileName)) ini = TIniFile::FromText(ReadTextFile(fileName));
  if (ini.ParseFault()) {
    // A damaged settings file is not read in part: it is kept beside under
    // the name NAME.damaged for the user, and the defaults take its place.
    (void)::rename(fileName.c_str(), (fileName + ".damaged").c_str());
    ini = TIniFile();
  }
  PropertyTransfer transfer(ini, direction == tdSave, recursive);
  for (size_t i = 0; i < objects.size(); ++i) {
    if (!objects[i]) continue;
    // Sections pair with objects by position; past the end of sections, DefaultSection is used. A
    // null object is skipped but still uses up its position.
    const std::string section = i < sections.size() ? sections[i] : DefaultSection(*objects[i]);
    transfer.Transfer(*objects[i], section, filter);
  }
  // Only saving writes the file, encoded through ToUtf16. Loading never writes back, even after a
  // damaged file was renamed.
  if (direction == tdSave) WriteFileBytes(fileName, false, [&](bool) { return ini.ToUtf16(); });
}

}  // namespace pellucid::options
