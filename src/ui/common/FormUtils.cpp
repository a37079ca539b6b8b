/*
 * Keeps one window's normal-state rectangle and state for the settings, and converts stored fonts
 * and fills recent-items menus. TFormPositionInfo holds left, top, right and bottom plus one bit
 * per coordinate set through the registered setters. ApplyPlacement moves the bound window there,
 * and CapturePlacement refreshes the values from the window.
 */
#include "ui/common/FormUtils.h"

#include <QAction>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QWidget>
#include <cmath>
#include <stdexcept>

namespace pellucid::ui {

const core::ClassInfo& TFormPositionInfo::StaticClassInfo() {
  using T = TFormPositionInfo;
  static const core::ClassInfo info =
      core::ClassBuilder<T>("TFormPositionInfo")
          .Prop("RestoredTop", &T::RestoredTop, &T::SetRestoredTop)
          .Prop("RestoredLeft", &T::RestoredLeft, &T::SetRestoredLeft)
          .Prop("RestoredWidth", &T::RestoredWidth, &T::SetRestoredWidth)
          .Prop("RestoredHeight", &T::RestoredHeight, &T::SetRestoredHeight)
          .Prop("WindowState", &T::WindowState)
          .Build();
  return info;
}

int32_t TFormPositionInfo::Get(int coordinate) const {
  // The stored values serve when no window is bound or its geometry is invalid.
  int32_t left = left_, top = top_, right = right_, bottom = bottom_;
  if (window_) {
    // A maximized or minimized window reports its normal rectangle: at (100, 50) sized 800 by 600
    // it gives right 900, bottom 650 and width 800.
    const QRect r = window_->isMaximized() || window_->isMinimized() ? window_->normalGeometry()
                                                                      : window_->geometry();
    if (r.isValid()) {
      left = r.left();
      top = r.top();
      right = r.left() + r.width();
      bottom = r.top() + r.height();
    }
  }
  switch (coordinate) {
    case cWidth: return right - left;
    case cHeight: return bottom - top;
    case cTop: return top;
    case cLeft: return left;
  }
  throw std::out_of_range("GetRestoredCoordinate: bad argument");
}

void TFormPositionInfo::Set(int coordinate, int32_t value) {
  switch (coordinate) {
    // Width and height are kept as right and bottom, computed from the left and top held at this
    // moment.
    case cWidth: right_ = left_ + value; break;
    case cHeight: bottom_ = top_ + value; break;
    case cTop: top_ = value; break;
    case cLeft: left_ = value; break;
    default: throw std::out_of_range("SetRestoredCoordinate: bad argument");
  }
  // The coordinate's number is its bit: width 1, height 2, top 4, left 8, so all four make 0xF.
  mask_ |= 1u << coordinate;
}

void TFormPositionInfo::ApplyPlacement() {
  if (!window_ || !Complete()) return;
  QRect r(left_, top_, right_ - left_, bottom_ - top_);
  // Cleared before use, so a second call does nothing until all four coordinates are set again.
  mask_ = 0;
  if (r.width() <= 0 || r.height() <= 0) return;
  // A rectangle that lies off every screen (a monitor that is gone) is
  // moved onto the primary screen so the window can be reached.
  bool visible = false;
  for (QScreen* screen : QGuiApplication::screens())
    if (screen->availableGeometry().intersects(r)) visible = true;
  if (!visible) {
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
      const QRect avail = primary->availableGeometry();
      // E.g. a 1920 by 1080 rectangle on a missing monitor, with a 1280 by 1000 primary area,
      // becomes 1280 by 1000 at that area's top left.
      r.setSize(r.size().boundedTo(avail.size()));
      r.moveTopLeft(avail.topLeft());
    }
  }
  window_->setGeometry(r);
  if (WindowState == wsMaximized) window_->setWindowState(window_->windowState() | Qt::WindowMaximized);
}

void TFormPositionInfo::CapturePlacement() {
  if (!window_) return;
  const QRect r = window_->isMaximized() || window_->isMinimized() ? window_->normalGeometry()
                                                                    : window_->geometry();
  left_ = r.left();
  top_ = r.top();
  right_ = r.left() + r.width();
  bottom_ = r.top() + r.height();
  WindowState = window_->isMaximized() ? wsMaximized : wsNormal;
  // Marks all four as set, so a later ApplyPlacement puts the window back at the captured place.
  mask_ = 0xF;
}

void FillRecentMenu(QMenu* menu, const QStringList& entries, const std::function<void()>& clear,
                    const std::function<void(const QString&)>& open) {
  menu->clear();
  if (entries.isEmpty()) {
    QAction* empty = menu->addAction(QStringLiteral("(Empty)"));
    empty->setEnabled(false);
    return;
  }
  int n = 0;
  for (const QString& entry : entries) {
    // "&n " then the entry: the prefix is three characters for up to nine
    // entries, and an ampersand in a name must not become a hot key.
    QString caption = QStringLiteral("&%1 ").arg(++n) + QString(entry).replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction* a = menu->addAction(caption);
    // The raw entry is kept as data, so the caption's prefix and doubled ampersands never reach
    // open.
    a->setData(entry);
    // open and clear are captured by value and the menu is the context, so the actions outlive
    // this call and stop when the menu is destroyed.
    QObject::connect(a, &QAction::triggered, menu, [open, entry] { open(entry); });
  }
  menu->addSeparator();
  QAction* clearAction = menu->addAction(QStringLiteral("&Clear list"));
  QObject::connect(clearAction, &QAction::triggered, menu, [clear] { clear(); });
}

namespace {
constexpr double kStoredDotsPerInch = 96.0;
constexpr double kPointsPerInch = 72.0;
}  // namespace

QFont ToQFont(const core::TFont& stored, const QFont& base) {
  QFont font = base;
  // Courier New also asks for a monospaced fallback in case the family is absent.
  if (!stored.Name.empty() && stored.Name != "Sans Serif" && stored.Name != "MS Sans Serif")
    font.setFamily(QString::fromStdString(stored.Name));
  if (stored.Name == "Courier New") font.setStyleHint(QFont::Monospace);
  if (stored.Height != 0)
    font.setPointSizeF(std::abs(stored.Height) * kPointsPerInch / kStoredDotsPerInch);
  font.setBold(stored.Style.Contains(core::fsBold));
  font.setItalic(stored.Style.Contains(core::fsItalic));
  font.setUnderline(stored.Style.Contains(core::fsUnderline));
  font.setStrikeOut(stored.Style.Contains(core::fsStrikeOut));
  return font;
}

core::TFont FromQFont(const QFont& font, int32_t color) {
  core::TFont f;
  f.Name = font.family().toStdString();
  // A pixel-sized font keeps its pixels, while a point-sized one converts back: 9 points gives 12
  // pixels and Height -12, rounded to the nearest pixel and stored negative.
  const double pixels = font.pixelSize() > 0 ? font.pixelSize()
                                             : font.pointSizeF() * kStoredDotsPerInch / kPointsPerInch;
  f.Height = -static_cast<int32_t>(pixels + 0.5);
  f.Color = color;
  if (font.bold()) f.Style.Include(core::fsBold);
  if (font.italic()) f.Style.Include(core::fsItalic);
  if (font.underline()) f.Style.Include(core::fsUnderline);
  if (font.strikeOut()) f.Style.Include(core::fsStrikeOut);
  return f;
}

int CaptionWidth(const QString& caption) {
  // The title bar's font is the desktop's; the application font stands in
  // for it, with room for the window's icon and its three buttons.
  constexpr int kTitleBarExtras = 160;
  return QFontMetrics(QGuiApplication::font()).horizontalAdvance(caption) + kTitleBarExtras;
}

}  // namespace pellucid::ui
