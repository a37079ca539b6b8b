/*
 * Implements the settings' histories, setters, shared instance and persistence descriptions. The
 * ClassInfo builders list which members are described and under which names; the texts, Mode,
 * ActiveEditorPage and MaxUndoRedoCount appear in none of them. Every setter given addToHistory
 * runs HistoryAdd before it stores its text.
 */
#include "ui/editor/SearchReplaceSettings.h"

namespace pellucid::ui {

// Walks backward so that each Delete shifts only entries already checked, and removes every
// duplicate. Compare follows the list's own case setting. Example with depth 3 on a
// case-insensitive list: adding "A" to [b, a, c] gives [b, c], then [A, b, c]. A negative depth
// counts as 0 and empties the list.
void HistoryAdd(const std::string& text, core::TStringList& list, int depth) {
  if (text.empty()) return;
  for (int i = list.Count() - 1; i >= 0; --i)
    if (list.Compare(list[i], text) == 0) list.Delete(i);
  list.Insert(0, text);
  while (list.Count() > std::max(depth, 0)) list.Delete(list.Count() - 1);
}

// Case-insensitive, so HistoryAdd treats entries that differ only in case as the same entry.
TSearchSettings::TSearchSettings() { SearchHistory.SetCaseSensitive(false); }

// The callback runs after the text is stored, so a listener reading SearchText() sees the new
// value. An empty text is stored but not added to the history.
void TSearchSettings::SetSearchText(const std::string& text, bool addToHistory) {
  if (addToHistory) HistoryAdd(text, SearchHistory, MaxHistoryDepth);
  searchText_ = text;
  if (OnSearchTextChanged) OnSearchTextChanged();
}

TReplaceSettings::TReplaceSettings() {
  SearchHistory.SetCaseSensitive(false);
  ReplaceHistory.SetCaseSensitive(false);
}

void TReplaceSettings::SetSearchText(const std::string& text, bool addToHistory) {
  if (addToHistory) HistoryAdd(text, SearchHistory, MaxHistoryDepth);
  SearchText = text;
}

void TReplaceSettings::SetReplaceText(const std::string& text, bool addToHistory) {
  if (addToHistory) HistoryAdd(text, ReplaceHistory, MaxHistoryDepth);
  ReplaceText = text;
}

TLineNumberSettings::TLineNumberSettings() { LineHistory.SetCaseSensitive(false); }

// A function-local static, built on the first call with thread-safe initialization.
TSearchReplaceSettings& TSearchReplaceSettings::Shared() {
  static TSearchReplaceSettings settings;
  return settings;
}

// Object is used for the lists and nested settings, Prop for plain values; each info is built once
// and then shared.
const core::ClassInfo& TSearchSettings::StaticClassInfo() {
  using T = TSearchSettings;
  static const core::ClassInfo info = core::ClassBuilder<T>("TSearchSettings")
                                          .Object("SearchHistory", &T::SearchHistory)
                                          .Prop("SearchOptions", &T::SearchOptions)
                                          .Prop("MaxHistoryDepth", &T::MaxHistoryDepth)
                                          .Build();
  return info;
}

const core::ClassInfo& TReplaceSettings::StaticClassInfo() {
  using T = TReplaceSettings;
  static const core::ClassInfo info = core::ClassBuilder<T>("TReplaceSettings")
                                          .Object("SearchHistory", &T::SearchHistory)
                                          .Object("ReplaceHistory", &T::ReplaceHistory)
                                          .Prop("ReplaceOptions", &T::ReplaceOptions)
                                          .Prop("MaxHistoryDepth", &T::MaxHistoryDepth)
                                          .Build();
  return info;
}

const core::ClassInfo& TLineNumberSettings::StaticClassInfo() {
  using T = TLineNumberSettings;
  static const core::ClassInfo info = core::ClassBuilder<T>("TLineNumberSettings")
                                          .Object("LineHistory", &T::LineHistory)
                                          .Prop("MaxHistoryDepth", &T::MaxHistoryDepth)
                                          .Prop("CurLine", &T::CurLine)
                                          .Prop("CurPos", &T::CurPos)
                                          .Build();
  return info;
}

const core::ClassInfo& TSearchReplaceSettings::StaticClassInfo() {
  using T = TSearchReplaceSettings;
  static const core::ClassInfo info =
      core::ClassBuilder<T>("TSearchReplaceSettings")
          .Prop("UseTextAtCaret", &T::UseTextAtCaret)
          .Object("SearchSettings", &T::SearchSettings)
          .Object("ReplaceSettings", &T::ReplaceSettings)
          .Object("LineNumberSettings", &T::LineNumberSettings)
          .Prop("UseCommonSettingsForGUIandWord", &T::UseCommonSettingsForGUIandWord)
          .Build();
  return info;
}

}  // namespace pellucid::ui
