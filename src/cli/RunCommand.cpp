#include "cli/RunCommand.h"

#include <algorithm>
#include <iomanip>
#include <ostream>

#include "batch/BatchConvOpt.h"
#include "batch/BatchRun.h"
#include "batch/ConversionLogger.h"
#include "batch/HTMLFileConverter.h"
#include "cli/Interrupts.h"
#include "engine/Statistics.h"
#include "options/Settings.h"
#include "platform/FileSystem.h"

namespace pellucid::cli {

void ExecuteBatch(batch::TBatchConvOpt& project, batch::TRunKind kind,
                  const std::string& logFile) {
  batch::THTMLFileConverter converter;
  auto signals = std::make_shared<batch::TBatchSignals>();
  converter.SetBatchSignals(signals);
  // Ctrl+C does what the Abort button does.
  TInterruptWatcher interrupts([signals] {
    signals->Cancel()->Set();
    signals->Run()->Set();
  });
  batch::TConversionLogger log;
  if (!logFile.empty()) log.SetLogFileName(logFile);
  converter.SetConversionLog(&log);
  batch::TBatchRun run(project, converter, &log);
  run.Execute(kind);
}

void PrintSummaryTable(const std::vector<const engine::TStatistics*>& documents,
                       std::ostream& out) {
  if (documents.empty()) return;
  const std::string totalLabel = "Total: " + std::to_string(documents.size()) + " documents";
  size_t width = totalLabel.size();
  for (const auto* d : documents) width = std::max(width, d->InputFileName.size());
  auto row = [&](const std::string& name, const std::string& in, const std::string& outSize,
                 const std::string& ratio, const std::string& status) {
    out << std::left << std::setw(static_cast<int>(width)) << name << std::right << "  "
        << std::setw(12) << in << "  " << std::setw(12) << outSize << "  " << std::setw(5)
        << ratio << "  " << status << '\n';
  };
  row("Document", "Old size", "New size", "Ratio", "Status");
  int64_t totalIn = 0, totalOut = 0;
  for (const auto* d : documents) {
    row(d->InputFileName, std::to_string(d->TotalInputSize()), std::to_string(d->TotalOutputSize()),
        std::to_string(d->Ratio()) + "%", std::string(engine::StatusText(d->ErrorCode)));
    totalIn += d->TotalInputSize();
    totalOut += d->TotalOutputSize();
  }
  const int64_t ratio = totalIn ? totalOut * 100 / totalIn : 0;
  row(totalLabel, std::to_string(totalIn),
      std::to_string(totalOut), std::to_string(ratio) + "%", "");
}

int RunProject(const std::string& projectFile, const std::vector<int>& selected,
               const std::string& logFile, std::ostream& err) {
  options::RegisterPersistentClasses();
  batch::RegisterProjectClasses();
  if (!platform::FileExists(projectFile)) {
    err << "pellucid-cli: project file \"" << projectFile << "\" does not exist\n";
    return 2;
  }
  batch::TBatchConvOpt project;
  try {
    project.LoadFromFile(projectFile);
  } catch (const std::exception& e) {
    err << "pellucid-cli: cannot read project \"" << projectFile << "\": " << e.what() << '\n';
    return 2;
  }
  for (int position : selected) {
    if (position < 1 || position > project.Count()) {
      err << "pellucid-cli: the project has no item " << position << '\n';
      return 2;
    }
    project.Item(position - 1)->Tag |= 1;
  }
  ExecuteBatch(project, selected.empty() ? batch::TRunKind::rkAllChecked : batch::TRunKind::rkSelected,
               logFile);

  int exitStatus = 0;
  std::vector<const engine::TStatistics*> documents;
  for (int i = 0; i < project.Count(); ++i) {
    const batch::TAggrConvOpt& item = *project.Item(i);
    const engine::TStatistics* stats = item.Statistics();
    if (!stats || item.State < batch::kItemConverted) continue;
    if (stats->ErrorCode != 0) exitStatus = 1;
    if (!stats->IsFolder) {
      documents.push_back(stats);
      continue;
    }
    for (int k = 0; k < stats->SubItems.Count(); ++k)
      documents.push_back(stats->SubItems.At<engine::TStatistics>(k));
  }
  PrintSummaryTable(documents, err);
  if (!project.SaveToFile(projectFile)) {
    err << "pellucid-cli: cannot save the statistics into \"" << projectFile << "\"\n";
    exitStatus = 1;
  }
  return exitStatus;
}

}  // namespace pellucid::cli
