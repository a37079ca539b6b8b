/*
 * Flattens a batch project's results into one ordered list and steps through it for next and
 * previous result file. ResultFiles walks the chosen items in list order and expands a folder item
 * into its sub-documents. For each document, AddDocument appends the HTML outputs and then the
 * saved images, tagging each entry with its document, item and the document's output encoding.
 * NextResultFile first locates the current file among the entries of the same document and item,
 * then scans on from there for the first entry that exists on disk.
 */
#include "ui/viewer/ResultSequence.h"

#include <QFileInfo>

#include "batch/AggrConvOpt.h"
#include "batch/BatchConvOpt.h"
#include "engine/OutputFileInfo.h"
#include "engine/Statistics.h"
#include "ui/common/QtText.h"

namespace pellucid::ui {

namespace {

void AddDocument(std::vector<TResultFile>& out, const engine::TStatistics& doc,
                 const engine::TStatistics* item) {
  for (int i = 0; i < doc.OutputFileNames2.Count(); ++i) {
    const auto* f = doc.OutputFileNames2.At<engine::TOutputFileInfo>(i);
    // Only named HTML outputs enter the sequence; other output types are skipped.
    if (f && f->FileType == engine::oftHTML && !f->Filename.empty())
      out.push_back({ToQ(f->Filename), &doc, item, doc.OutputEncoding, false});
  }
  for (int i = 0; i < doc.SavedImages2.Count(); ++i) {
    const auto* f = doc.SavedImages2.At<engine::TOutputFileInfo>(i);
    if (f && !f->Filename.empty()) out.push_back({ToQ(f->Filename), &doc, item, doc.OutputEncoding, true});
  }
}

}  // namespace

std::vector<TResultFile> ResultFiles(const batch::TBatchConvOpt& project, const QList<int>& items) {
  std::vector<TResultFile> out;
  for (int i = 0; i < project.Count(); ++i) {
    // items holds project indices; an empty list selects every item.
    if (!items.isEmpty() && !items.contains(i)) continue;
    const engine::TStatistics* stats = project.Item(i)->Statistics();
    if (!stats) continue;
    if (stats->IsFolder) {
      for (int d = 0; d < stats->SubItems.Count(); ++d)
        if (const auto* doc = stats->SubItems.At<engine::TStatistics>(d)) AddDocument(out, *doc, stats);
    } else {
      // A plain document is its own item.
      AddDocument(out, *stats, stats);
    }
  }
  return out;
}

int NextResultFile(const std::vector<TResultFile>& files, const QString& current,
                   const engine::TStatistics* doc, const engine::TStatistics* item, bool forward,
                   bool includeImages, bool& currentFound) {
  const int n = static_cast<int>(files.size());
  const int step = forward ? 1 : -1;
  int start = forward ? 0 : n - 1;
  // Without a current file, the scan starts at the first entry, or at the last one going backward.
  currentFound = current.isEmpty();
  if (!current.isEmpty()) {
    for (int i = start; i >= 0 && i < n; i += step) {
      const TResultFile& f = files[static_cast<size_t>(i)];
      // A null doc or item does not filter, so the same name under another document is not taken
      // as current.
      if ((item && f.item != item) || (doc && f.doc != doc)) continue;
      if (f.fileName.compare(current, Qt::CaseInsensitive) == 0) {
        currentFound = true;
        start = i + step;
        break;
      }
    }
    // Returns -1 here too; currentFound tells this case apart from reaching the end.
    if (!currentFound) return -1;
  }
  for (int i = start; i >= 0 && i < n; i += step) {
    const TResultFile& f = files[static_cast<size_t>(i)];
    if (f.image && !includeImages) continue;
    // Missing files are skipped. For entries [a.html, a.png, b.html] with current a.html, going
    // forward without images, a.html is found at 0, a.png is skipped, and 2 is returned if b.html
    // exists.
    if (QFileInfo::exists(f.fileName)) return i;
  }
  return -1;
}

}  // namespace pellucid::ui
