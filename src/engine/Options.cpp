/*
 * Describes the option classes to the class registry and gives them their defaults. Each
 * StaticClassInfo builds a description once that binds published names to fields, and
 * AssignPublishedProperties uses those names to copy options. TOpt adds ten tag lists, which
 * TagList reaches by index so that Assign can replace them pair by pair. ParseKeepDelimiters
 * splits and checks the KeepDelimiters text, and RegisterOptionClasses hands three of the
 * descriptions to the registry.
 */
#include "engine/Options.h"

#include "core/ClassRegistry.h"

namespace pellucid::engine {

using core::ClassBuilder;
using core::ClassInfo;

const ClassInfo& TMetaTag::StaticClassInfo() {
  // The description is a function-local static: it is built on the first call and shared by every
  // later call. By-name copying matches the names given here, not the field names.
  static const ClassInfo info = ClassBuilder<TMetaTag>("TMetaTag")
                                    .WideStr("OuterValue", &TMetaTag::OuterValue)
                                    .Prop("Replace", &TMetaTag::Replace)
                                    .Build();
  return info;
}

const ClassInfo& TTagList::StaticClassInfo() {
  // TStringList is given as the base, and TTagList adds no published properties of its own.
  static const ClassInfo info = ClassBuilder<TTagList, core::TStringList>("TTagList").Build();
  return info;
}

// The constructor makes every setting, so both constructors and all ten lists of TOpt share them.
// A text passed to SetText later lands in a list that is already configured: "P;p" gives one
// entry.
TTagList::TTagList() {
  SetDelimiter(';');
  SetDuplicates(core::dupIgnore);
  SetCaseSensitive(false);
  SetSorted(true);
}

const ClassInfo& TProgramOptions::StaticClassInfo() {
  using T = TProgramOptions;
  // The published name "BackupFolder" is bound to the field BaseBackupFolder, so stored options
  // and by-name copies use "BackupFolder" for it.
  static const ClassInfo info = ClassBuilder<T>("TProgramOptions")
                                    .Object("MetaTags", &T::MetaTags)
                                    .Prop("ProcessSubFolders", &T::ProcessSubFolders)
                                    .Prop("PreserveDirStructure", &T::PreserveDirStructure)
                                    .WideStr("FileMask", &T::FileMask)
                                    .WideStr("ExcludeFiles", &T::ExcludeFiles)
                                    .Prop("UseRelativePaths", &T::UseRelativePaths)
                                    .Prop("SkipFormatChecking", &T::SkipFormatChecking)
                                    .WideStr("Data1", &T::Data1)
                                    .WideStr("Data2", &T::Data2)
                                    .WideStr("Data3", &T::Data3)
                                    .WideStr("Data4", &T::Data4)
                                    .WideStr("TempFileName", &T::TempFileName)
                                    .WideStr("TemplateName", &T::TemplateName)
                                    .WideStr("OutputExtension", &T::OutputExtension)
                                    .Prop("OutputDebugString", &T::OutputDebugString)
                                    .Prop("UseDebugLogFile", &T::UseDebugLogFile)
                                    .Prop("RewriteDebugLog", &T::RewriteDebugLog)
                                    .WideStr("DebugLogFileName", &T::DebugLogFileName)
                                    .WideStr("DebugLogFileName2", &T::DebugLogFileName2)
                                    .Prop("BrowseResult", &T::BrowseResult)
                                    .WideStr("BackupFolder", &T::BaseBackupFolder)
                                    .WideStr("BackupFile", &T::BackupFile)
                                    .Build();
  return info;
}

TProgramOptions::TProgramOptions() = default;

void TProgramOptions::Assign(const core::TPersistent& source) {
  // This makes no class check, unlike TOpt::Assign. Which properties match is decided inside
  // AssignPublishedProperties.
  core::AssignPublishedProperties(*this, source);
}

const ClassInfo& TOpt::StaticClassInfo() {
  using T = TOpt;
  // MaxIterCount is published with Range(0, 100). SafeChars is published as an 8-bit string rather
  // than a wide one. The ten tag lists are published as objects.
  static const ClassInfo info = ClassBuilder<T, TProgramOptions>("TOpt")
                                    .Prop("OverwriteWithoutPrompt", &T::OverwriteWithoutPrompt)
                                    .Prop("ConfirmationLevel", &T::ConfirmationLevel)
                                    .Prop("ExecuteCommand", &T::ExecuteCommand)
                                    .WideStr("CommandToExecute", &T::CommandToExecute)
                                    .Prop("ExecuteMode", &T::ExecuteMode)
                                    .Prop("MaxIterCount", &T::MaxIterCount, core::Range(0, 100))
                                    .Prop("DefaultAction", &T::DefaultAction)
                                    .Prop("GlobalUserOptions", &T::GlobalUserOptions)
                                    .Prop("DeleteUnexpectedEndTags", &T::DeleteUnexpectedEndTags)
                                    .AnsiStr("SafeChars", &T::SafeChars)
                                    .Object("DeleteOuterHTML", &T::DeleteOuterHTML)
                                    .Object("LeaveIntact", &T::LeaveIntact)
                                    .Object("DeleteTags", &T::DeleteTags)
                                    .Object("DeleteEmptyTags", &T::DeleteEmptyTags)
                                    .Object("DeleteEndTags", &T::DeleteEndTags)
                                    .Object("SingleTags", &T::SingleTags)
                                    .Object("LeaveUnchanged", &T::LeaveUnchanged)
                                    .Object("ThisIsNotHTML", &T::ThisIsNotHTML)
                                    .Object("BlockTags", &T::BlockTags)
                                    .Object("Replacements", &T::Replacements)
                                    .Prop("CreateBackup", &T::CreateBackup)
                                    .WideStr("BackupFolder", &T::BackupFolder)
                                    .Prop("NoStatAnalysis", &T::NoStatAnalysis)
                                    .Prop("KeepServerCode", &T::KeepServerCode)
                                    .WideStr("KeepDelimiters", &T::KeepDelimiters)
                                    .Build();
  return info;
}

// The base constructor has already set FileMask to document masks, and this replaces it with web
// page masks. Seven lists get default texts, while DeleteOuterHTML, LeaveIntact and DeleteTags
// start empty.
TOpt::TOpt() {
  FileMask = "*.html;*.htm;*.xhtml;*.shtml;*.php";
  DeleteEmptyTags.SetText(kDefaultDeleteEmptyTags);
  DeleteEndTags.SetText(kDefaultDeleteEndTags);
  SingleTags.SetText(kDefaultSingleTags);
  LeaveUnchanged.SetText(kDefaultLeaveUnchanged);
  ThisIsNotHTML.SetText(kDefaultThisIsNotHTML);
  BlockTags.SetText(kDefaultBlockTags);
  Replacements.SetText(kDefaultReplacements);
}

// The array is rebuilt on each call from this object's own members. Its order must stay the
// declaration order, because Assign pairs the lists of two objects by index. An index out of
// range, such as -1 or 10, gives nullptr.
TTagList* TOpt::TagList(int index) {
  TTagList* lists[kTagListCount] = {&DeleteOuterHTML, &LeaveIntact,    &DeleteTags,
                                    &DeleteEmptyTags, &DeleteEndTags,  &SingleTags,
                                    &LeaveUnchanged,  &ThisIsNotHTML, &BlockTags,
                                    &Replacements};
  return index >= 0 && index < kTagListCount ? lists[index] : nullptr;
}

void TOpt::Assign(const core::TPersistent& source) {
  // The static_cast below relies on this check, which accepts TOpt and classes derived from it.
  if (!source.InheritsFrom(TOpt::StaticClassInfo()))
    throw EConvertError("Could not assign to class other than TOpt");
  if (&source == this) return;
  TProgramOptions::Assign(source);
  // const_cast is needed only because TagList is not const; the source lists are only read.
  auto& src = const_cast<TOpt&>(static_cast<const TOpt&>(source));
  for (int i = 0; i < kTagListCount; ++i) {
    TTagList* target = TagList(i);
    // Each target list is emptied first, so its items are replaced rather than merged. Each item
    // is re-added through Add, which puts it through the target list's sorting and duplicate
    // rules.
    target->Clear();
    const TTagList* from = src.TagList(i);
    for (const auto& item : from->Items()) target->Add(item.text, item.object);
  }
}

bool ParseKeepDelimiters(std::string_view text, std::vector<TKeepDelimiter>* pairs,
                         std::vector<std::string>* errors) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  bool sound = true;
  size_t start = 0;
  // Using "<=" lets the piece after the last ";" be read, even when it is empty. For "{{ }};{% %}"
  // (11 bytes), stop 5 gives "{{ }}" and start becomes 6. No ";" follows, so stop 11 gives "{%
  // %}", start becomes 12 and the loop ends. An empty text reads one empty piece and returns true.
  while (start <= text.size()) {
    size_t stop = text.find(';', start);
    if (stop == std::string_view::npos) stop = text.size();
    const std::string_view pair = text.substr(start, stop - start);
    start = stop + 1;
    std::vector<std::string_view> marks;
    // Marks are runs of bytes other than blank, tab, CR and LF, so blanks before, between or after
    // the marks produce no mark.
    for (size_t i = 0; i < pair.size();) {
      while (i < pair.size() && isBlank(pair[i])) ++i;
      const size_t from = i;
      while (i < pair.size() && !isBlank(pair[i])) ++i;
      if (i > from) marks.push_back(pair.substr(from, i - from));
    }
    // A piece made only of blanks is skipped without an error and leaves `sound` as it is.
    if (marks.empty()) continue;
    std::string error;
    if (marks.size() != 2) {
      error = "the pair \"" + std::string(pair) +
              "\" needs an opening and a closing mark separated by a blank";
    } else {
      // Only the first overlong mark of a pair is described, so each bad pair adds exactly one
      // text to `errors`.
      for (std::string_view m : marks)
        if (error.empty() && m.size() > kMaxKeepMarkLength)
          error = "the mark \"" + std::string(m) + "\" is longer than " +
                  std::to_string(kMaxKeepMarkLength) + " bytes";
    }
    if (!error.empty()) {
      sound = false;
      if (errors) errors->push_back(std::move(error));
      continue;
    }
    // Either output pointer may be null; with both null, the call only checks the text.
    if (pairs) pairs->push_back({std::string(marks[0]), std::string(marks[1])});
  }
  return sound;
}

void MakeFullCleaningOptions(TOpt& opt) {
  opt.TemplateName = kFullCleaningTemplateName;
  // The user options are set from a mask. The tag lists and all other options keep their current
  // values.
  opt.GlobalUserOptions = TUserOptions::FromMask(127);
  opt.DefaultAction = TTagActions{taDeleteNeighbouredWhiteSpace};
}

void RegisterOptionClasses() {
  core::RegisterClass(TProgramOptions::StaticClassInfo());
  core::RegisterClass(TMetaTag::StaticClassInfo());
  core::RegisterClass(TOpt::StaticClassInfo());
}

}  // namespace pellucid::engine
