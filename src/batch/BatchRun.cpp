#include "batch/BatchRun.h"

#include <algorithm>

#include "batch/ScanDirectory.h"
#include "batch/WideMask.h"
#include "core/DateTime.h"
#include "core/Format.h"
#include "core/StringList.h"
#include "core/StringUtils.h"
#include "engine/ResultInfo.h"
#include "engine/Statistics.h"
#include "platform/FileSystem.h"

namespace pellucid::batch {
namespace {

using engine::TStatistics;

constexpr int kIconError = 4;

uint8_t StateFromStatus(int status, uint8_t remembered) {
  switch (status) {
    case 0: return kItemConverted;
    case 1: return kItemError;
    case 2: return kItemException;
    case 4: return kItemFatalException;
    case 5: return kItemTimeout;
    case 6: return kItemSkipped;
    default: return remembered;
  }
}

std::vector<std::string> MaskList(const std::string& text) {
  core::TStringList list;
  list.SetDelimiter(';');
  list.SetDelimitedText(text);
  std::vector<std::string> masks;
  for (const auto& item : list.Items()) masks.push_back(item.text);
  return masks;
}

// Resolves a relative folder against a base folder.
std::string Resolve(const std::string& base, const std::string& folder) {
  if (!folder.empty() && folder[0] == '/') return platform::IncludeTrailingPathDelimiter(folder);
  return platform::IncludeTrailingPathDelimiter(
      platform::ExpandFileName(platform::IncludeTrailingPathDelimiter(base) + folder));
}

}  // namespace

TBatchRun::TBatchRun(TBatchConvOpt& project, TAbstractFileConverter& converter,
                     TConversionLogger* log, TIntfProgressIndicator* progress)
    : project_(project), converter_(converter), log_(log), progress_(progress) {}

void TBatchRun::Log(const std::string& text, int icon) {
  if (log_) log_->AddLine(text, icon);
}

void TBatchRun::SetHeader(const std::string& text) {
  if (progress_) progress_->SetHeaderText(text);
}

void TBatchRun::Execute(TRunKind kind) {
  auto takesPart = [kind](const TAggrConvOpt& item) {
    return kind == TRunKind::rkAllChecked ? item.Checked() : (item.Tag & 1) != 0;
  };
  itemsToProcess_ = 0;
  for (int i = 0; i < project_.Count(); ++i)
    if (takesPart(*project_.Item(i))) ++itemsToProcess_;
  documentsConverted_ = 0;
  int number = 0;
  for (int i = 0; i < project_.Count(); ++i) {
    TAggrConvOpt& item = *project_.Item(i);
    if (!takesPart(item)) continue;
    ++number;
    SetHeader(core::Format("Processing %d of %d items", {number, itemsToProcess_}));
    const uint8_t remembered = item.State;
    item.State = kItemInProgress;
    int status = 0;
    try {
      if (item.RI.IsFolder) {
        status = ExpandFolder(item, number, i);
      } else {
        item.SetStatistics(nullptr);
        if (progress_) progress_->SetItemTimes(0, 0);
        std::unique_ptr<TStatistics> stats;
        engine::TProgramOptions* opt = item.Opt();
        if (!opt) {
          item.State = kItemFatalException;
          break;
        }
        status = ProcessDocument(item.RI, *opt, std::string(), i, stats);
        item.SetStatistics(std::move(stats));
      }
    } catch (...) {
      item.State = kItemFatalException;
      break;
    }
    if (status == 3) {
      item.State = remembered;
      TStatistics* stats = item.Statistics();
      if (!item.RI.IsFolder || (stats && stats->SubItems.Count() == 0)) item.SetStatistics(nullptr);
      break;
    }
    item.State = StateFromStatus(status, remembered);
  }
  SetHeader("Closing the Converter...");
}

int TBatchRun::ProcessDocument(engine::TResultInfo& ri, engine::TProgramOptions& options,
                               const std::string& relativeFolder, int listPosition,
                               std::unique_ptr<TStatistics>& statistics) {
  statistics = std::make_unique<TStatistics>();
  statistics->SetKind(false, engine::stHtmlOptimize);
  statistics->InputFileName = ri.InputFileName;
  statistics->OutputEncoding = ri.OutputEncoding;
  auto* opt = dynamic_cast<engine::TOpt*>(&options);
  try {
    if (opt && opt->CreateBackup) {
      if (opt->BackupFolder.empty()) {
        statistics->AddReport("Backup folder was not specified.", 4);
        Log(core::Format("Backup folder was not specified for %s", {ri.InputFileName}), kIconError);
        statistics->ErrorCode = 1;
        return 1;
      }
      std::string base;
      if (opt->UseRelativePaths) {
        base = platform::ExtractFileDir(platform::ExpandFileName(project_.FileName()));
      } else {
        base = platform::ExtractFileDir(platform::ExpandFileName(ri.InputFileName));
        if (!relativeFolder.empty() && base.size() >= relativeFolder.size())
          base = platform::ExcludeTrailingPathDelimiter(
              base.substr(0, platform::IncludeTrailingPathDelimiter(base).size() -
                                 relativeFolder.size()));
      }
      std::string backup = Resolve(base, opt->BackupFolder);
      if (opt->PreserveDirStructure) backup += relativeFolder;
      backup += platform::ExtractFileName(ri.InputFileName);
      ri.SetBackupFileName(backup);
      if (!opt->UseRelativePaths) opt->BackupFile = backup;
    } else {
      ri.SetBackupFileName(std::string());
    }
    int status;
    if (platform::FileExists(ri.InputFileName)) {
      if (const auto& signals = converter_.BatchSignals()) {
        options.Data1 = signals->Name(TBatchSignal::bsCancel);
        options.Data2 = signals->Name(TBatchSignal::bsLimit);
        options.Data3 = signals->Name(TBatchSignal::bsSkip);
        signals->Limit()->Reset();
        signals->Skip()->Reset();
      }
      if (progress_) progress_->ResetDocumentState();
      status = converter_.ConvertFile(ri, options, *statistics);
      ++documentsConverted_;
    } else {
      statistics->AddReport(
          core::Format("Input file\r\n%s\r\ndoes not exist", {ri.InputFileName}), 4);
      statistics->ErrorCode = 1;
      status = 1;
    }
    if (log_) log_->LogDocument(statistics.get(), status, false, listPosition, ri.InputFileName);
    return status;
  } catch (const std::exception& e) {
    statistics->InputFileName = ri.InputFileName;
    statistics->OutputEncoding = ri.OutputEncoding;
    statistics->ErrorCode = 4;
    statistics->AddReport(e.what(), 47);
    throw;
  }
}

int TBatchRun::ExpandFolder(TAggrConvOpt& item, int itemNumber, int listPosition) {
  auto folderStats = std::make_unique<TStatistics>();
  folderStats->SetKind(true, engine::stHtmlOptimize);
  folderStats->InputFileName = item.RI.InputFileName;
  folderStats->OutputEncoding = item.RI.OutputEncoding;
  TStatistics& stats = *folderStats;
  item.SetStatistics(std::move(folderStats));

  engine::TProgramOptions& options = *item.Opt();
  auto* opt = dynamic_cast<engine::TOpt*>(&options);
  const std::string folder = platform::ExcludeTrailingPathDelimiter(item.RI.InputFileName);
  const std::vector<std::string> include = MaskList(options.FileMask);
  const std::vector<std::string> exclude = MaskList(options.ExcludeFiles);
  const std::string backupFolder = opt ? opt->BackupFolder : options.BaseBackupFolder;

  auto fail = [&](const std::string& message) {
    stats.AddReport(message, 4);
    stats.ErrorCode = 1;
    if (log_) log_->LogDocument(&stats, 1, false, listPosition, item.RI.InputFileName);
    return 1;
  };
  if (!platform::DirectoryExists(folder))
    return fail(core::Format("Input folder\r\n%s\r\ndoes not exist", {folder}));
  std::string message;
  if (!CheckMaskList(include, message) || !CheckMaskList(exclude, message)) return fail(message);
  if (opt && opt->CreateBackup) {
    if (!folder.empty() &&
        core::UpperCase(platform::ExcludeTrailingPathDelimiter(backupFolder)) ==
            core::UpperCase(folder))
      return fail(
          "You cannot specify the same names for input and backup folders.\r\n"
          "Please enter backup folder other than " +
          folder);
    if (backupFolder.empty()) return fail("Backup folder is not specified for " + folder);
  }

  auto onError = [this](const std::string& text) { Log(text, kIconError); };
  stats.TotalFilesInDirectory = 0;
  ScanDirectoryForFilesW(
      include, folder, options.ProcessSubFolders,
      [&](const std::string&) {
        ++stats.TotalFilesInDirectory;
        int status = 0;
        return !converter_.CheckBatchSignals(status);
      },
      false, exclude, onError, backupFolder);

  const core::TDateTime start = core::Now();
  stats.SetStartTime(start);
  int folderStatus = 0;
  int finished = 0;
  const std::string outputFolder =
      platform::IncludeTrailingPathDelimiter(item.RI.ResultFileName());
  const std::string prefix = platform::IncludeTrailingPathDelimiter(folder);
  ScanDirectoryForFilesW(
      include, folder, options.ProcessSubFolders,
      [&](const std::string& file) {
        engine::TResultInfo ri;
        ri.InputFileName = file;
        const std::string dir = platform::IncludeTrailingPathDelimiter(platform::ExtractFileDir(file));
        const std::string relative =
            core::StartsWith(dir, prefix) ? dir.substr(prefix.size()) : std::string();
        std::string name = platform::ExtractFileName(file);
        if (options.OutputExtension != "<as input>") {
          const std::string ext = options.OutputExtension.empty() ? "html" : options.OutputExtension;
          name = platform::ChangeFileExt(name, "." + ext);
        }
        ri.SetResultFileName(outputFolder + (options.PreserveDirStructure ? relative : "") + name);
        SetHeader(core::Format("Processing %d of %d items (file %d/%d)",
                               {itemNumber, itemsToProcess_, finished + 1,
                                stats.TotalFilesInDirectory}));
        std::unique_ptr<TStatistics> doc;
        const int status = ProcessDocument(ri, options, relative, -1, doc);
        if (doc) ++finished;
        const core::TDateTime elapsed = core::Now() - start;
        const core::TDateTime remaining =
            (stats.TotalFilesInDirectory - finished) * elapsed / std::max(finished, 1);
        if (progress_) progress_->SetItemTimes(elapsed, remaining);
        if (engine::MoreSevere(status, folderStatus)) folderStatus = status;
        if (doc) stats.SubItems.Add(doc.release());
        return status != 3;
      },
      false, exclude, onError, backupFolder);
  stats.ErrorCode = folderStatus;
  return folderStatus;
}

}  // namespace pellucid::batch
