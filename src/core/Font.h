#pragma once

#include <cstdint>
#include <string>

#include "core/ClassInfo.h"

namespace pellucid::core {

enum TFontPitch : uint8_t { fpDefault, fpVariable, fpFixed };
enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;

// Colours are stored as 32-bit numbers: an RGB value, or a system colour
// with the top byte set (the system colour's index in the low byte).
inline constexpr int32_t clWindowText = -16777208;  // 0xFF000008
inline constexpr int32_t kDefaultCharset = 1;

// The description of a font as settings store it. The user interface maps
// it onto its own font objects.
class TFont : public TPersistent {
  PELLUCID_PERSISTENT

 public:
  uint8_t Charset = kDefaultCharset;
  int32_t Color = clWindowText;
  // Negative: the character height in pixels; positive: the cell height.
  int32_t Height = -11;
  std::string Name = "Sans Serif";
  TFontPitch Pitch = fpDefault;
  TFontStyles Style;
};

}  // namespace pellucid::core

PELLUCID_ENUM_TYPE(pellucid::core::TFontPitch, "fpDefault", "fpVariable", "fpFixed")
PELLUCID_ENUM_TYPE(pellucid::core::TFontStyle, "fsBold", "fsItalic", "fsUnderline", "fsStrikeOut")
