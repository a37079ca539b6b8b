#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "batch/AggrConvOpt.h"
#include "batch/BatchQuestion.h"
#include "batch/EnhObjectList.h"
#include "batch/ProgramOptionsWrapper.h"
#include "core/ClassInfo.h"
#include "engine/Options.h"
#include "options/IMessageBoxes.h"

namespace pellucid::batch {

inline constexpr const char* kProjectFileExtension = ".pelcd";
inline constexpr const char* kProjectRootSection = "Batch";

// A project file whose content contradicts itself (an options reference to
// an item that does not precede the referring one).
class EProjectFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The batch project: the files and folders of a run, each with its options,
// result record and statistics, and the project's default options, which
// new items share. Kept in a project file.
class TBatchConvOpt : public core::TPersistent {
  PELLUCID_PERSISTENT

 public:
  // (sender, previous file name, new file name)
  using TFileNameEvent = std::function<void(TBatchConvOpt& sender, const std::string& previous,
                                            const std::string& current)>;

  // Items get options of `optionsClass`, which must derive from
  // TProgramOptions and be creatable (std::invalid_argument otherwise).
  explicit TBatchConvOpt(const core::ClassInfo& optionsClass = engine::TOpt::StaticClassInfo());
  ~TBatchConvOpt() override;
  TBatchConvOpt(const TBatchConvOpt&) = delete;
  TBatchConvOpt& operator=(const TBatchConvOpt&) = delete;

  // The duplicate question and the error box of a failed save. Without a
  // question interface nobody can be asked, and duplicates are refused.
  void SetQuestions(IBatchQuestion* questions) { questions_ = questions; }
  void SetMessageBoxes(options::IMessageBoxes* boxes) { messageBoxes_ = boxes; }

  TEnhObjectList& Items() { return items_; }
  const TEnhObjectList& Items() const { return items_; }
  int Count() const { return items_.Count(); }
  TAggrConvOpt* Item(int i) const { return items_.At<TAggrConvOpt>(i); }

  const TOptionsHolder& DefaultOptionsHolder() const { return defaults_; }
  engine::TProgramOptions* DefaultOptions() const { return defaults_->GetOptions(); }
  // A new options object of the project's class, with its defaults.
  std::unique_ptr<engine::TProgramOptions> CreateOptions() const;
  // A new item for a file or folder that shares the project's defaults; the
  // caller adds it (after ConfirmAdd).
  std::unique_ptr<TAggrConvOpt> CreateItem(const std::string& inputFileName, bool isFolder) const;
  int AddItem(std::unique_ptr<TAggrConvOpt> item) { return items_.Add(item.release()); }
  // Gives the items at `positions` one set of options (shared through
  // `holder`); false when none of them changed (ProjectItems.cpp).
  bool SetItemsOptions(const std::vector<int>& positions, const TOptionsHolder& holder);

  // No items, fresh default options in the same holder, no file name.
  void Clear();

  // Replaces everything with the project in `fileName`, whose objects lie
  // under `rootSection`. Afterwards the process's current folder is the
  // project's folder. Throws platform::SystemError when the file cannot be
  // read and EProjectFormatError (or the serializer's conversion error) for
  // a damaged file; the project is then left empty with its old file name.
  // A file without any section of a project throws EProjectFormatError.
  // Items that the count names but that have no section of their own are
  // damage and are not created; DeclaredItemCount tells how many the file
  // named.
  void LoadFromFile(const std::string& fileName,
                    const std::string& rootSection = kProjectRootSection);
  int DeclaredItemCount() const { return declaredItems_; }

  // Writes the project to `fileName`. As a project (not a copy), paths of
  // items with UseRelativePaths are stored relative to the file's folder,
  // which becomes the process's current folder, and success makes the file
  // the project's. The file is replaced only once the new one is complete.
  // Throws platform::SystemError when the file cannot be created; a failed
  // write is reported through the error box and returns false.
  bool SaveToFile(const std::string& fileName, const std::string& rootSection = kProjectRootSection,
                  bool asProject = true);

  // The duplicate check before adding `inputFileName`: true to add it.
  // `answer` carries a Yes to All or No to All from earlier calls of the
  // same add operation and receives the new answer; the caller stops adding
  // on Cancel. `moreItemsFollow` offers the "to all" answers.
  bool ConfirmAdd(const std::string& inputFileName, TBatchAnswer& answer, bool moreItemsFollow);
  // The same with the items' names looked up in an index that the caller
  // keeps up to date across one add operation of many names.
  bool ConfirmAdd(const std::string& inputFileName, TBatchAnswer& answer, bool moreItemsFollow,
                  const class TItemNameIndex& index);

  int CheckedCount() const;

  // Absolute, or empty for a project that was never loaded or saved.
  const std::string& FileName() const { return fileName_; }
  int32_t ItemsToProcess = 0;

  // Fired by LoadFromFile and Clear.
  TFileNameEvent OnFileNameChanged;
  // Fired by a successful save as the project.
  TFileNameEvent OnSaved;

 private:
  void ResetDefaultOptions();
  int declaredItems_ = 0;
  bool AskAboutDuplicate(const std::string& inputFileName, TBatchAnswer& answer,
                         bool moreItemsFollow);
  void ItemsToRelativePaths(const std::string& folder);
  void ItemsToAbsolutePaths();
  // The file's text, handed to `write` piece by piece.
  void WriteFileText(const std::string& root, const std::function<void(std::string_view)>& write);

  const core::ClassInfo& optionsClass_;
  TOptionsHolder defaults_;
  TEnhObjectList items_{true};
  std::string fileName_;
  IBatchQuestion* questions_ = nullptr;
  options::IMessageBoxes* messageBoxes_ = nullptr;
};

// The input names of a project's items, compared as the duplicate check
// compares them, for adding many names without comparing each with every
// item.
class TItemNameIndex {
 public:
  explicit TItemNameIndex(const TBatchConvOpt& project);
  bool Contains(std::string_view name) const;
  void Add(std::string_view name);

 private:
  std::unordered_set<std::u32string> names_;
};

// Registers the project's item class and everything its files hold by
// class name.
void RegisterProjectClasses();

}  // namespace pellucid::batch
