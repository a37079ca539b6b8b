#pragma once

// How the editors look and behave (section "edSourceCode" of the settings
// file), applying it to an editor control, and loading and saving it with
// the highlighters and the search settings.

#include <cstdint>
#include <string>

#include "ui/common/FormUtils.h"
#include "core/ClassInfo.h"
#include "core/Font.h"
#include "ui/editor/Highlighters.h"

class QsciScintilla;

namespace pellucid::ui {

class TSearchReplaceSettings;

enum TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };

class TEditorGutter : public core::TPersistent {
  PELLUCID_PERSISTENT

 public:
  bool Visible = true;
  bool LeadingZeros = false;
  bool ZeroStart = false;
  int32_t DigitCount = 2;
  int32_t Color = 0xF0F0F0;
};

class TEditorSelectedColor : public core::TPersistent {
  PELLUCID_PERSISTENT

 public:
  int32_t Background = 0xD77800;  // 0x00BBGGRR
  int32_t Foreground = 0xFFFFFF;
};

class TEditorLook : public core::TPersistent {
  PELLUCID_PERSISTENT

 public:
  TEditorLook();
  bool WordWrap = true;
  bool HideSelection = false;
  bool ScrollPastEol = false;
  TScrollStyle ScrollBars = ssBoth;
  int32_t RightEdge = 80;
  int32_t RightEdgeColor = 0xC0C0C0;
  int32_t Color = 0xFFFFFF;
  core::TFont Font;
  TEditorGutter Gutter;
  TEditorSelectedColor SelectedColor;
  bool AutoIndent = true;
  bool WantTabs = true;
  int32_t TabWidth = 8;
  bool DragDropEditing = true;

  void Assign(const TEditorLook& source);
  // The program's one look, shared by every editor.
  static TEditorLook& Shared();
};

// Gives the control the look; `highlighter` (may be null) is re-coloured
// over the look's font and colours; `undoDepth` limits the undo list.
void ApplyEditorLook(const TEditorLook& look, QsciScintilla& editor, THighlighter* highlighter,
                     bool preview = false);

// The property store with settings.ini (or options.ini when the settings
// say so). Save returns false when the folder or a file could not be
// written; `error` then holds the message shown to the user.
bool LoadEditorSettings(const std::string& settingsFile, const std::string& optionsFile,
                        TEditorLook& look, TSearchReplaceSettings& search);
bool SaveEditorSettings(const std::string& settingsFile, const std::string& optionsFile,
                        TEditorLook& look, TSearchReplaceSettings& search, std::string* error);

}  // namespace pellucid::ui

PELLUCID_ENUM_TYPE(pellucid::ui::TScrollStyle, "ssNone", "ssHorizontal", "ssVertical", "ssBoth")
