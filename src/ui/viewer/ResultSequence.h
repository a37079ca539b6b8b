#pragma once

// The sequence of result files of a project, for next and previous result
// file: items in list order, their documents, each document's HTML outputs
// followed by its saved images.

#include <QList>
#include <QString>
#include <cstdint>
#include <vector>

namespace pellucid::batch {
class TBatchConvOpt;
}
namespace pellucid::engine {
class TStatistics;
}

namespace pellucid::ui {

struct TResultFile {
  QString fileName;
  const engine::TStatistics* doc = nullptr;
  const engine::TStatistics* item = nullptr;
  uint32_t codePage = 0;  // the document's output encoding
  bool image = false;
};

// The files of the given items (all when `items` is empty), in order.
std::vector<TResultFile> ResultFiles(const batch::TBatchConvOpt& project, const QList<int>& items = {});

// The position of the candidate after the current file (before it when
// backward), or -1. Without a current file the search starts at the start
// (the end, backward). `currentFound` tells whether a given current file
// was part of the sequence. Only existing files count; images only when
// included.
int NextResultFile(const std::vector<TResultFile>& files, const QString& current,
                   const engine::TStatistics* doc, const engine::TStatistics* item, bool forward,
                   bool includeImages, bool& currentFound);

}  // namespace pellucid::ui
