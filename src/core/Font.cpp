/*
 * Describes TFont's six stored fields for persistence: each field is registered under its stored
 * name, Name as a wide string, and the class is marked with the Font kind.
 */
#include "core/Font.h"

namespace pellucid::core {

const ClassInfo& TFont::StaticClassInfo() {
  static const ClassInfo info = ClassBuilder<TFont>("TFont", ObjectKind::Font)
                                    .Prop("Charset", &TFont::Charset)
                                    .Prop("Color", &TFont::Color)
                                    .Prop("Height", &TFont::Height)
                                    .WideStr("Name", &TFont::Name)
                                    .Prop("Pitch", &TFont::Pitch)
                                    .Prop("Style", &TFont::Style)
                                    .Build();
  return info;
}

}  // namespace pellucid::core
