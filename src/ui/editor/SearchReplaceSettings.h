#pragma once

// The shared histories and options of searching, replacing and going to a
// line; stored with the editor settings.

#include <cstdint>
#include <functional>
#include <string>

#include "core/ClassInfo.h"
#include "core/StringList.h"

namespace pellucid::ui {

enum TSearchOption : uint8_t {
  soCaseSensitive,
  soWholeWords,
  soRegularExpressions,
  soOnlySelection,
  soMoveBack,
  soEntireScope
};
using TSearchOptions = core::TSet<TSearchOption>;

enum TReplaceOption : uint8_t {
  roCaseSensitive,
  roWholeWords,
  roRegularExpressions,
  roPromptOnReplace,
  roOnlySelection,
  roMoveBack,
  roEntireScope,
  roReplaceAll
};
using TReplaceOptions = core::TSet<TReplaceOption>;

// Removes an entry equal to `text` (without regard to case), puts `text` on
// top and cuts the list to `depth`; an empty text changes nothing.
void HistoryAdd(const std::string& text, core::TStringList& list, int depth);

class TSearchSettings : public core::TPersistent {
  PELLUCID_PERSISTENT

 public:
  TSearchSettings();
  core::TWideStringList SearchHistory;
  TSearchOptions SearchOptions;
  int32_t MaxHistoryDepth = 20;
  std::function<void()> OnSearchTextChanged;

  const std::string& SearchText() const { return searchText_; }
  void SetSearchText(const std::string& text, bool addToHistory);

 private:
  std::string searchText_;
};

class TReplaceSettings : public core::TPersistent {
  PELLUCID_PERSISTENT

 public:
  TReplaceSettings();
  core::TWideStringList SearchHistory;
  core::TWideStringList ReplaceHistory;
  TReplaceOptions ReplaceOptions;
  int32_t MaxHistoryDepth = 20;

  std::string SearchText;
  std::string ReplaceText;
  void SetSearchText(const std::string& text, bool addToHistory);
  void SetReplaceText(const std::string& text, bool addToHistory);
};

class TLineNumberSettings : public core::TPersistent {
  PELLUCID_PERSISTENT

 public:
  TLineNumberSettings();
  core::TWideStringList LineHistory;
  int32_t MaxHistoryDepth = 20;
  int32_t CurLine = 0;
  int32_t CurPos = 0;
};

class TSearchReplaceSettings : public core::TPersistent {
  PELLUCID_PERSISTENT

 public:
  bool UseTextAtCaret = true;
  TSearchSettings SearchSettings;
  TReplaceSettings ReplaceSettings;
  TLineNumberSettings LineNumberSettings;
  bool UseCommonSettingsForGUIandWord = false;
  int32_t ActiveEditorPage = 0;
  int32_t MaxUndoRedoCount = 20;
  // The find/replace dialog's page last used (0 Find, 1 Replace); not stored.
  int Mode = 0;

  // The program's one instance, shared by every editor.
  static TSearchReplaceSettings& Shared();
};

}  // namespace pellucid::ui

PELLUCID_ENUM_TYPE(pellucid::ui::TSearchOption, "soCaseSensitive", "soWholeWords",
                   "soRegularExpressions", "soOnlySelection", "soMoveBack", "soEntireScope")
PELLUCID_ENUM_TYPE(pellucid::ui::TReplaceOption, "roCaseSensitive", "roWholeWords",
                   "roRegularExpressions", "roPromptOnReplace", "roOnlySelection", "roMoveBack",
                   "roEntireScope", "roReplaceAll")
