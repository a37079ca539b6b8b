#pragma once

// The one list of small pictures that the file list and the log and
// statistics trees share: the program's pictures first (same indexes),
// then the two sort arrows, then the desktop's icons of file types, each
// added once, when first asked for.

#include <QHash>
#include <QIcon>
#include <QString>
#include <vector>

namespace pellucid::ui {

class TIconList {
 public:
  static TIconList& Instance();

  // `given` not 0: returned unchanged (a fixed picture). Otherwise the
  // index of the icon of the file or folder's type, or -1 when the name
  // exists neither as file nor as folder.
  int IconIndexForFile(int given, const QString& name);
  QIcon Icon(int index) const;
  int Count() const { return static_cast<int>(icons_.size()); }
  int SortUpIndex() const { return sortUp_; }
  int SortDownIndex() const { return sortDown_; }

 private:
  TIconList();
  std::vector<QIcon> icons_;
  QHash<QString, int> byType_;  // icon name of a type -> index
  int sortUp_ = -1;
  int sortDown_ = -1;
};

}  // namespace pellucid::ui
