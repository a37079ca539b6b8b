#include "batch/BatchConvOpt.h"
#include "batch/StatisticsCheck.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <random>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/ClassRegistry.h"
#include "core/Messages.h"
#include "core/StringUtils.h"
#include "options/IniFile.h"
#include "options/IniSerializer.h"
#include "options/IniText.h"
#include "options/Settings.h"
#include "platform/FileSystem.h"
#include "platform/SafeWrite.h"

namespace pellucid::batch {

using engine::TProgramOptions;
using engine::TStatistics;

const core::ClassInfo& TBatchConvOpt::StaticClassInfo() {
  using T = TBatchConvOpt;
  static const core::ClassInfo info =
      core::ClassBuilder<T>("TBatchConvOpt").Object("Items", &T::items_).Build();
  return info;
}

void RegisterProjectClasses() {
  options::RegisterPersistentClasses();
  core::RegisterClass(TEnhObjectList::StaticClassInfo());
  core::RegisterClass(TAggrConvOpt::StaticClassInfo());
}

namespace {

// The statistics' own file lists are left out of projects: their records
// carry the same names and sizes.
bool StatisticsFilter(const std::string&, const std::string& property) {
  return !core::SameText(property, "SavedImages") && !core::SameText(property, "OutputFileNames");
}

// The item's section after the options: RI has a section of its own, and
// the list's selection marks mean nothing in a file.
bool ItemFilter(const std::string&, const std::string& property) {
  return !core::SameText(property, "RI") && !core::SameText(property, "Tag");
}

// Names compared as the user sees them: without regard to case, beyond
// ASCII too. The C.UTF-8 locale carries the Unicode simple case mappings
// whatever the user's locale says.
char32_t FoldCodePoint(char32_t c) {
  if (c < 0x80) return core::FoldAscii(static_cast<unsigned char>(c));
  static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  if (unicode == locale_t{}) return c;
  return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), unicode));
}

std::u32string FoldedCodePoints(std::string_view utf8) {
  const std::u16string units = core::Utf8ToUtf16(utf8);
  std::u32string folded;
  folded.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    folded.push_back(FoldCodePoint(c));
  }
  return folded;
}

bool SameNameText(std::string_view a, std::string_view b) {
  if (options::IsAscii(a) && options::IsAscii(b)) return core::SameText(a, b);
  return FoldedCodePoints(a) == FoldedCodePoints(b);
}

// The string lists of a statistics record follow its file records, which
// the project file holds in full.
void NamesFromRecords(TStatistics& statistics) {
  statistics.OutputFileNames.Clear();
  for (int i = 0; i < statistics.OutputFileNames2.Count(); ++i)
    if (const auto* record =
            dynamic_cast<const engine::TOutputFileInfo*>(statistics.OutputFileNames2[i]))
      statistics.OutputFileNames.Add(
          record->Filename,
          engine::EncodeFileSlot(record->Filesize, record->FileType == engine::oftHTML));
  statistics.SavedImages.Clear();
  for (int i = 0; i < statistics.SavedImages2.Count(); ++i)
    if (const auto* record =
            dynamic_cast<const engine::TOutputFileInfo*>(statistics.SavedImages2[i]))
      statistics.SavedImages.Add(record->Filename, engine::EncodeFileSlot(record->Filesize, false));
  for (int i = 0; i < statistics.SubItems.Count(); ++i)
    if (auto* sub = dynamic_cast<TStatistics*>(statistics.SubItems[i])) NamesFromRecords(*sub);
}

void ChangeCurrentFolder(const std::string& folder) {
  if (::chdir(folder.empty() ? "/" : folder.c_str()) != 0) throw platform::SystemError(errno);
}

// A project file written through the one safe way of writing: a temporary
// file beside it that replaces it only when complete, so that a full disk
// never costs the previous project. A read-only project is not replaced.
class ReplacingFile {
 public:
  // Throws platform::SystemError when no file can be created there.
  explicit ReplacingFile(const std::string& fileName) {
    const std::string target = platform::FinalTarget(fileName);
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0) {
      if (S_ISDIR(existing.st_mode)) throw platform::SystemError(EISDIR);
      if (::access(target.c_str(), W_OK) != 0) throw platform::SystemError(errno);
    }
    std::string error;
    if (!file_.Begin(target, &error)) throw std::runtime_error(error);
  }

  // After a failed write the rest is not written.
  void Write(std::string_view bytes) {
    if (ok_) ok_ = file_.Write(bytes, &error_);
  }

  // Puts the file in place: the system's message when that failed (the old
  // file is untouched).
  std::optional<std::string> Commit() {
    if (ok_) ok_ = file_.Commit(&error_);
    if (!ok_) {
      file_.Abandon();
      return error_;
    }
    return std::nullopt;
  }

 private:
  platform::SafeFile file_;
  bool ok_ = true;
  std::string error_;
};

}  // namespace

TBatchConvOpt::TBatchConvOpt(const core::ClassInfo& optionsClass) : optionsClass_(optionsClass) {
  if (!optionsClass.InheritsFrom(TProgramOptions::StaticClassInfo()) || !optionsClass.CanCreate())
    throw std::invalid_argument("Options class " + optionsClass.Name() +
                                " is not a creatable TProgramOptions");
  static std::once_flag registered;
  std::call_once(registered, RegisterProjectClasses);
  defaults_ = MakeOptionsHolder(CreateOptions());
}

TBatchConvOpt::~TBatchConvOpt() = default;

std::unique_ptr<TProgramOptions> TBatchConvOpt::CreateOptions() const {
  std::unique_ptr<core::TPersistent> created = optionsClass_.Create();
  auto* options = dynamic_cast<TProgramOptions*>(created.get());
  if (!options)
    throw std::invalid_argument("Options class " + optionsClass_.Name() + " gave no options");
  created.release();
  return std::unique_ptr<TProgramOptions>(options);
}

std::unique_ptr<TAggrConvOpt> TBatchConvOpt::CreateItem(const std::string& inputFileName,
                                                        bool isFolder) const {
  auto item = std::make_unique<TAggrConvOpt>();
  item->RI.InputFileName = inputFileName;
  item->RI.IsFolder = isFolder;
  item->SetOptionsHolder(defaults_);
  return item;
}

void TBatchConvOpt::ResetDefaultOptions() {
  // The holder stays, so that items sharing it see the new object.
  std::unique_ptr<TProgramOptions> fresh = CreateOptions();
  delete defaults_->GetOptions();
  defaults_->SetOptions(fresh.release());
}

void TBatchConvOpt::Clear() {
  items_.Clear();
  ResetDefaultOptions();
  if (OnFileNameChanged) OnFileNameChanged(*this, fileName_, std::string());
  fileName_.clear();
}

int TBatchConvOpt::CheckedCount() const {
  int count = 0;
  for (int i = 0; i < Count(); ++i)
    if (const TAggrConvOpt* item = Item(i); item && item->Checked()) ++count;
  return count;
}

TItemNameIndex::TItemNameIndex(const TBatchConvOpt& project) {
  for (int i = 0; i < project.Count(); ++i)
    if (const TAggrConvOpt* item = project.Item(i)) Add(item->RI.InputFileName);
}

bool TItemNameIndex::Contains(std::string_view name) const {
  return names_.count(FoldedCodePoints(name)) != 0;
}

void TItemNameIndex::Add(std::string_view name) { names_.insert(FoldedCodePoints(name)); }

bool TBatchConvOpt::ConfirmAdd(const std::string& inputFileName, TBatchAnswer& answer,
                               bool moreItemsFollow) {
  bool duplicate = false;
  for (int i = 0; i < Count() && !duplicate; ++i)
    if (const TAggrConvOpt* item = Item(i))
      duplicate = SameNameText(item->RI.InputFileName, inputFileName);
  return duplicate ? AskAboutDuplicate(inputFileName, answer, moreItemsFollow) : true;
}

bool TBatchConvOpt::ConfirmAdd(const std::string& inputFileName, TBatchAnswer& answer,
                               bool moreItemsFollow, const TItemNameIndex& index) {
  return index.Contains(inputFileName) ? AskAboutDuplicate(inputFileName, answer, moreItemsFollow)
                                       : true;
}

bool TBatchConvOpt::AskAboutDuplicate(const std::string& inputFileName, TBatchAnswer& answer,
                                      bool moreItemsFollow) {
  if (answer == TBatchAnswer::baNoToAll) return false;
  if (answer == TBatchAnswer::baYesToAll) return true;

  TBatchButtons buttons =
      BatchButtons({TBatchButton::bbYes, TBatchButton::bbNo, TBatchButton::bbCancel});
  if (moreItemsFollow) buttons |= BatchButtons({TBatchButton::bbYesToAll, TBatchButton::bbNoToAll});
  answer = questions_ ? questions_->AskBatchQuestion(
                            core::FormatMessage(core::msg::sAddDuplicatePrompt, {inputFileName}),
                            buttons, TBatchButton::bbNo)
                      : TBatchAnswer::baNo;
  return answer == TBatchAnswer::baYes || answer == TBatchAnswer::baYesToAll;
}

void TBatchConvOpt::ItemsToRelativePaths(const std::string& folder) {
  for (int i = 0; i < Count(); ++i) {
    TAggrConvOpt* item = Item(i);
    TProgramOptions* options = item ? item->Opt() : nullptr;
    if (!options || !options->UseRelativePaths) continue;
    item->RI.ToRelativePaths(folder);
    if (TStatistics* statistics = item->Statistics()) statistics->ToRelativePaths(folder);
    // A shared object meets this more than once; a path already relative
    // stays as it is.
    options->BaseBackupFolder = platform::ExtractRelativePath(folder, options->BaseBackupFolder);
    options->BackupFile = platform::ExtractRelativePath(folder, options->BackupFile);
  }
}

void TBatchConvOpt::ItemsToAbsolutePaths() {
  for (int i = 0; i < Count(); ++i) {
    TAggrConvOpt* item = Item(i);
    TProgramOptions* options = item ? item->Opt() : nullptr;
    if (!options || !options->UseRelativePaths) continue;
    item->RI.ToAbsolutePaths();
    if (TStatistics* statistics = item->Statistics()) statistics->ToAbsolutePaths();
    options->BaseBackupFolder = platform::ExpandFileName(options->BaseBackupFolder);
    options->BackupFile = platform::ExpandFileName(options->BackupFile);
  }
}

void TBatchConvOpt::WriteFileText(const std::string& root,
                                  const std::function<void(std::string_view)>& write) {
  // The text goes out a piece at a time: a big project never lies in memory
  // whole, and the buffer is reused.
  options::TIniSerializer serializer;
  serializer.Spill = write;
  std::string text;
  text.reserve(2 * serializer.SpillSize);
  const std::string itemsSection = root + ".Items.";

  // The tree as the serializer sees it first; the sections that follow
  // repeat the items' ones and win, since a reader takes the last.
  serializer.WriteObject(*this, text, true, false, nullptr, root);
  serializer.WriteObject(*DefaultOptions(), text, true, false, nullptr, root + ".Opt");

  // Where each options object went: -1 the defaults, otherwise the index of
  // the item under which it was written.
  std::unordered_map<const TProgramOptions*, int> written{{DefaultOptions(), -1}};
  for (int i = 0; i < Count(); ++i) {
    TAggrConvOpt* item = Item(i);
    if (!item) continue;
    const std::string section = itemsSection + std::to_string(i);
    const size_t before = text.size();
    serializer.WriteObject(*item, text, false, false, ItemFilter, section);
    if (text.size() == before) {
      options::AppendUtf8AsUtf16(text, "[" + section + "]");
      options::AppendCrLf(text);
    }
    if (TProgramOptions* options = item->Opt()) {
      const auto [place, first] = written.emplace(options, i);
      if (first) {
        serializer.WriteObject(*options, text, true, false, nullptr, section + ".Opt");
      } else {
        options::AppendUtf8AsUtf16(text, "Opt=" + std::to_string(place->second));
        options::AppendCrLf(text);
      }
    }
    if (TStatistics* statistics = item->Statistics())
      serializer.WriteObject(*statistics, text, true, false, StatisticsFilter,
                             section + ".Statistics");
    serializer.WriteObject(item->RI, text, true, false, nullptr, section + ".RI");
    serializer.SpillIfFull(text);
  }
  write(text);
}

bool TBatchConvOpt::SaveToFile(const std::string& fileName, const std::string& rootSection,
                               bool asProject) {
  const std::string path = platform::ExpandFileName(fileName);
  if (asProject) {
    const std::string folder = platform::ExtractFileDir(path);
    ChangeCurrentFolder(folder);
    ItemsToRelativePaths(folder);
  }
  std::optional<std::string> error;
  try {
    ReplacingFile file(path);
    WriteFileText(rootSection, [&](std::string_view piece) { file.Write(piece); });
    error = file.Commit();
  } catch (...) {
    if (asProject) ItemsToAbsolutePaths();
    throw;
  }
  if (error && messageBoxes_)
    messageBoxes_->ShowError(
        core::FormatMessage(core::msg::sErrorSavingBatchOptions, {path, *error, std::string()}));
  if (asProject) ItemsToAbsolutePaths();
  if (error) return false;
  if (asProject) {
    if (OnSaved) OnSaved(*this, fileName_, path);
    fileName_ = path;
  }
  return true;
}

void TBatchConvOpt::LoadFromFile(const std::string& fileName, const std::string& rootSection) {
  items_.Clear();
  declaredItems_ = 0;
  ResetDefaultOptions();
  const std::string path = platform::ExpandFileName(fileName);
  const std::string bytes = options::ReadFileBytes(path);
  const bool utf16 = bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') ||
                                           (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
  if (utf16 && bytes.size() % 2 != 0)
    throw EProjectFormatError("\"" + path + "\" is damaged: its UTF-16 text ends in half a character");
  const options::TIniFile ini = options::TIniFile::FromText(options::DecodeText(bytes));
  const std::string itemsSection = rootSection + ".Items.";
  if (!ini.SectionExists(rootSection) && !ini.SectionExists(rootSection + ".Items") &&
      !ini.SectionExists(rootSection + ".Opt"))
    throw EProjectFormatError("\"" + path + "\" holds no project");

  // A project either parses completely or is refused: a damaged one that
  // was run would be saved back without what it lost.
  if (const auto& fault = ini.ParseFault())
    throw EProjectFormatError("\"" + path + "\" is damaged: line " + std::to_string(fault->line) +
                              ": " + fault->what);
  // The item count, checked against the item sections the file stores.
  int declaredCount = 0;
  {
    const std::string countSection = rootSection + ".Items";
    const auto countText = ini.FindValue(countSection, "Count");
    int64_t count = 0;
    const size_t countLine = ini.SourceLineOf(countSection, "Count");
    const std::string where =
        "\"" + path + "\" is damaged: " +
        (countLine ? "line " + std::to_string(countLine) + ": " : std::string());
    if (countText && (!options::TryTextToInteger(*countText, count) || count < 0))
      throw EProjectFormatError(where + "the item count \"" + std::string(*countText) +
                                "\" is not a whole number");
    // The items stored: sections named by the root, ".Items." and a number.
    std::vector<bool> stored;
    for (const auto& section : ini.Sections()) {
      // A section without lines counts as absent, as everywhere in INI text.
      if (section.Lines().empty()) continue;
      const std::string_view name = section.Name();
      if (name.size() <= itemsSection.size() ||
          !core::SameText(std::string(name.substr(0, itemsSection.size())), itemsSection))
        continue;
      const std::string_view rest = name.substr(itemsSection.size());
      if (rest.find('.') != std::string_view::npos) continue;
      int64_t index = 0;
      if (!options::TryTextToInteger(rest, index) || index < 0 || index >= (int64_t{1} << 24))
        throw EProjectFormatError("\"" + path + "\" is damaged: the section [" +
                                  std::string(name) + "] names no item");
      if (static_cast<size_t>(index) >= stored.size()) stored.resize(static_cast<size_t>(index) + 1);
      stored[static_cast<size_t>(index)] = true;
    }
    const auto storedCount = static_cast<int64_t>(std::count(stored.begin(), stored.end(), true));
    if (count != storedCount || static_cast<int64_t>(stored.size()) != storedCount)
      throw EProjectFormatError(where + "the project names " + std::to_string(count) +
                                " items but stores " + std::to_string(storedCount));
    declaredCount = static_cast<int>(count);
  }

  try {
    options::TIniSerializer serializer;
    serializer.SetStrict(true);
    serializer.ReadObject(*this, ini, nullptr, rootSection);
    // The file may say otherwise, but the project always owns its items.
    items_.SetOwnsObjects(true);
    serializer.ReadObject(*DefaultOptions(), ini, nullptr, rootSection + ".Opt");

    // The items are those the file names (checked above against the item
    // sections it stores), whatever the list's stored ownership says.
    // References to options of earlier items follow their stored positions.
    declaredItems_ = declaredCount;
    const int declared = declaredItems_;
    std::vector<std::unique_ptr<TAggrConvOpt>> loaded;
    std::vector<int> position(static_cast<size_t>(std::max(declared, 0)), -1);
    for (int i = 0; i < declared; ++i) {
      const std::string section = itemsSection + std::to_string(i);
      if (!ini.SectionExists(section)) continue;
      // The item's class, when the file names one, must be an item class.
      if (const auto type = ini.FindValue(section, "__Type")) {
        const core::ClassInfo* cls = core::FindClass(core::Trim(*type));
        if (!cls || !cls->InheritsFrom(TAggrConvOpt::StaticClassInfo()))
          throw EProjectFormatError("Item " + std::to_string(i) + " of \"" + path +
                                    "\" is of the unknown class " + std::string(core::Trim(*type)));
      }
      position[static_cast<size_t>(i)] = static_cast<int>(loaded.size());
      loaded.push_back(std::make_unique<TAggrConvOpt>());
      TAggrConvOpt* item = loaded.back().get();
      serializer.ReadObject(*item, ini, nullptr, section);
      // Tag holds the selection of a run in this program; what a file says
      // of it must not select items.
      item->Tag = 0;
      if (ini.SectionExists(section + ".Statistics")) {
        // A kind of statistics that the program does not know is damage,
        // not a reason to guess.
        if (const auto type = ini.FindValue(section + ".Statistics", "StatisticsType")) {
          static constexpr std::string_view kTypes[] = {"stQuireform", "stDocReplace",
                                                        "stHtmlOptimize"};
          const std::string_view name = core::Trim(*type);
          if (std::find(std::begin(kTypes), std::end(kTypes), name) == std::end(kTypes))
            throw EProjectFormatError("Item " + std::to_string(i) + " of \"" + path +
                                      "\" has statistics of the unknown type " +
                                      std::string(name));
        }
        auto statistics = std::make_unique<TStatistics>();
        serializer.ReadObject(*statistics, ini, nullptr, section + ".Statistics");
        NamesFromRecords(*statistics);
        std::string damage = batch::StatisticsDamage(*statistics);
        item->SetStatistics(std::move(statistics));
        item->StatisticsDamage = std::move(damage);
      }
      int64_t shared = -2;
      if (const auto text = ini.FindValue(section, "Opt"); text && !options::TryTextToInteger(*text, shared))
        throw options::EIniFormatError(ini.SourceLineOf(section, "Opt"),
                                       "line " + std::to_string(ini.SourceLineOf(section, "Opt")) +
                                           ": the options reference \"" + std::string(*text) +
                                           "\" is not a whole number");
      if (shared == -2) {
        item->SetOptionsHolder(MakeOptionsHolder(CreateOptions()));
        serializer.ReadObject(*item->Opt(), ini, nullptr, section + ".Opt");
      } else if (shared == -1) {
        item->SetOptionsHolder(defaults_);
      } else if (shared >= 0 && shared < i && position[static_cast<size_t>(shared)] >= 0) {
        item->SetOptionsHolder(
            loaded[static_cast<size_t>(position[static_cast<size_t>(shared)])]->OptionsHolder());
      } else {
        throw EProjectFormatError("Item " + std::to_string(i) + " of \"" + path +
                                  "\" refers to the options of item " + std::to_string(shared) +
                                  ", which does not precede it");
      }
    }
    items_.Clear();
    for (auto& item : loaded) items_.Add(item.release());

    ChangeCurrentFolder(platform::ExtractFileDir(path));
    ItemsToAbsolutePaths();
  } catch (const options::EIniFormatError& e) {
    items_.Clear();
    ResetDefaultOptions();
    throw EProjectFormatError("\"" + path + "\" is damaged: " + e.what());
  } catch (...) {
    items_.Clear();
    ResetDefaultOptions();
    throw;
  }

  if (OnFileNameChanged) OnFileNameChanged(*this, fileName_, path);
  fileName_ = path;
}

}  // namespace pellucid::batch
