#include "cli/RunCommand.h"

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
  for (int i = 0; i < project.Count(); ++i) {
    const batch::TAggrConvOpt& item = *project.Item(i);
    const engine::TStatistics* stats = item.Statistics();
    if (!stats || item.State < batch::isConverted) continue;
    err << item.RI.InputFileName << ": " << stats->TotalInputSize() << " -> "
        << stats->TotalOutputSize() << " bytes (" << stats->Ratio() << "%), "
        << engine::StatusText(stats->ErrorCode) << '\n';
    if (stats->ErrorCode != 0) exitStatus = 1;
  }
  if (!project.SaveToFile(projectFile)) {
    err << "pellucid-cli: cannot save the statistics into \"" << projectFile << "\"\n";
    exitStatus = 1;
  }
  return exitStatus;
}

}  // namespace pellucid::cli
