/*
 * Builds one process-wide list of small icons. The constructor copies every picture of the common
 * objects in order, so their indexes stay the same here, and then appends two painted sort arrows.
 * IconIndexForFile adds at most one icon for each distinct MIME icon name and keeps the
 * name-to-index pairs in byType_, so files of the same type share one index. Icon turns any index
 * outside the list into an empty icon.
 */
#include "ui/common/IconList.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPainter>
#include <QPixmap>

#include "ui/common/CommonObjects.h"

namespace pellucid::ui {

namespace {

// Paints a grey filled triangle on a transparent 16×16 pixmap. With up set it points to the top
// edge; otherwise it points to the bottom edge.
QIcon SortArrow(bool up) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(90, 90, 90));
  QPolygonF tri;
  if (up)
    tri << QPointF(8, 4) << QPointF(12.5, 11) << QPointF(3.5, 11);
  else
    tri << QPointF(3.5, 5) << QPointF(12.5, 5) << QPointF(8, 12);
  p.drawPolygon(tri);
  return QIcon(pm);
}

}  // namespace

TIconList& TIconList::Instance() {
  static TIconList list;
  return list;
}

TIconList::TIconList() {
  const TCommonObjects& common = TCommonObjects::Instance();
  for (int i = 0; i < common.ImageCount(); ++i) icons_.push_back(common.Image(i));
  // Each arrow's index is the count taken just before its push. With 10 common pictures, for
  // example, the up arrow is 10 and the down arrow is 11.
  sortUp_ = Count();
  icons_.push_back(SortArrow(true));
  sortDown_ = Count();
  icons_.push_back(SortArrow(false));
}

int TIconList::IconIndexForFile(int given, const QString& name) {
  // Any nonzero given index wins, so 0 can never be passed through as a fixed picture.
  if (given != 0) return given;
  const QFileInfo info(name);
  if (name.isEmpty() || !info.exists()) return -1;
  // The type comes from the name alone; the file's content is not read.
  static const QMimeDatabase mimes;
  const QMimeType type = info.isDir() ? mimes.mimeTypeForName(QStringLiteral("inode/directory"))
                                      : mimes.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
  const QString key = type.isValid() ? type.iconName() : QStringLiteral("unknown");
  auto found = byType_.constFind(key);
  if (found != byType_.constEnd()) return *found;
  // Icons are tried in this order: the theme icon of the type's name, the theme's generic icon for
  // the type, the platform's folder or file icon, and last the program's own picture.
  QIcon icon = QIcon::fromTheme(key, QIcon::fromTheme(type.genericIconName()));
  if (icon.isNull()) {
    static const QFileIconProvider provider;
    icon = provider.icon(info.isDir() ? QFileIconProvider::Folder : QFileIconProvider::File);
  }
  if (icon.isNull())
    icon = TCommonObjects::Instance().Image(info.isDir() ? img::Folder : img::Document);
  // The new icon's index is the count before the push, and it is cached under the key, so the same
  // type never grows the list again.
  const int index = Count();
  icons_.push_back(icon);
  byType_.insert(key, index);
  return index;
}

QIcon TIconList::Icon(int index) const {
  return index >= 0 && index < Count() ? icons_[static_cast<size_t>(index)] : QIcon();
}

}  // namespace pellucid::ui
