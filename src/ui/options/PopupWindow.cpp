/*
 * Shows a hint text in a borderless, non-activating window next to a screen point. PopupPlacement
 * works out a rectangle from the screen's room and the offsets. ShowAt then shrinks that rectangle
 * to the size of the text, keeping the edge nearest the point in place when the pop-up sits above
 * or left of it. TPopupWindow creates the TfrmPopup without a parent and deletes it itself. Each
 * show first hides the previous pop-up, remembers the point and text to skip repeats, and calls
 * OnPopup; each hide calls OnHide.
 */
#include "ui/options/PopupWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTextEdit>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

namespace pellucid::ui {

namespace {

// The height of the mouse cursor, which the pop-up keeps clear of by
// default.
constexpr int kCursorHeight = 20;

}  // namespace

// Works in screen-relative coordinates and shifts back at the end. Example: a 1000x800 screen at
// the origin, a point (900,100) and offsets 0,20. Then top=120 and height=min(400,680)=400. The
// width is min(500,100)=100, which is below 250, so the box flips left: width=333 and left=567,
// giving (567,120,333,400). A point (100,700) starts with top=720 and height 80. Since 80<400 and
// 700>420, it flips above: height=400, top=280.
QRect PopupPlacement(const QRect& screen, const QPoint& at, int xOffset, int yOffset) {
  const int w = screen.width();
  const int h = screen.height();
  const int x = at.x() - screen.left();
  const int y = at.y() - screen.top();
  int top = y + yOffset;
  int left = x + xOffset;
  const int wantedHeight = h / 2;
  int height = std::min(wantedHeight, h - top);
  int width = std::min(w / 2, w - left);
  // Less than a quarter of the screen's width is free right of the point, so the box goes left of
  // it, a third of the screen wide, ending xOffset short of the point.
  if (width < w / 4) {
    width = w / 3;
    left = x - xOffset - width;
  }
  // Compared with the wanted height: the height above is already cut to the
  // room below, which would never let the pop-up open above the point.
  if (h - y - yOffset < wantedHeight && y > h / 2 + yOffset) {
    height = std::min(wantedHeight, y - yOffset);
    top = y - yOffset - height;
  }
  // Keeps at least one pixel of height when top lies at or below the screen's bottom and no flip
  // took place.
  return QRect(left + screen.left(), top + screen.top(), width, std::max(height, 1));
}

TfrmPopup::TfrmPopup(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("frmPopup"));
  // With the tool-tip flags, showing the pop-up does not take the focus from the window under the
  // mouse.
  setAttribute(Qt::WA_ShowWithoutActivating);
  reText_ = new QTextEdit(this);
  reText_->setObjectName(QStringLiteral("reText"));
  reText_->setReadOnly(true);
  reText_->setFrameShape(QFrame::NoFrame);
  reText_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  reText_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(3, 3, 3, 3);
  layout->addWidget(reText_);
}

TPopupWindow::TPopupWindow(QObject* parent)
    : QObject(parent), PopupBkColor(QToolTip::palette().color(QPalette::ToolTipBase)),
      window_(new TfrmPopup) {
  yOffset_ = kCursorHeight;
}

TPopupWindow::~TPopupWindow() { delete window_; }

void TPopupWindow::SetXOffset(int v) { xOffset_ = std::clamp(v, -50, 50); }
void TPopupWindow::SetYOffset(int v) { yOffset_ = std::clamp(v, -50, 50); }

bool TPopupWindow::IsPopupVisible() const { return window_->isVisible(); }

void TPopupWindow::ShowAt(int x, int y, const QString& text) {
  const QPoint at(x, y);
  // The same text at the same point while shown: nothing is redone, and OnHide/OnPopup do not
  // fire.
  if (at == lastPoint_ && text == lastText_ && IsPopupVisible()) return;
  HidePopup();
  QScreen* screen = QGuiApplication::screenAt(at);
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  QRect place = PopupPlacement(area, at, xOffset_, yOffset_);

  QTextEdit* edit = window_->Text();
  QPalette palette = edit->palette();
  palette.setColor(QPalette::Base, PopupBkColor);
  palette.setColor(QPalette::Window, PopupBkColor);
  edit->setPalette(palette);
  window_->setPalette(palette);
  edit->setPlainText(text);
  // The text's own size: its height at the pop-up's width, and its width
  // when that is narrower.
  QTextDocument* doc = edit->document();
  // Minus the 3-pixel layout margins on both sides, so the text wraps at the width it will really
  // have.
  doc->setTextWidth(place.width() - 6);
  const int neededHeight = static_cast<int>(doc->size().height()) + 8;
  const int neededWidth = static_cast<int>(doc->idealWidth()) + 10;
  // A bottom above the point means PopupPlacement flipped the box above it. Shrinking then moves
  // the top so that the bottom stays next to the point; the same holds on the left below.
  const bool above = place.bottom() < at.y();
  const int height = std::min(neededHeight, place.height());
  if (above) place.setTop(place.bottom() - height + 1);
  else place.setHeight(height);
  if (neededWidth < place.width()) {
    if (place.right() < at.x()) place.setLeft(place.right() - neededWidth + 1);
    else place.setWidth(neededWidth);
  }
  window_->setGeometry(place);
  window_->show();
  window_->raise();
  if (HideSelection) edit->setTextInteractionFlags(Qt::NoTextInteraction);
  lastPoint_ = at;
  lastText_ = text;
  if (OnPopup) OnPopup();
}

void TPopupWindow::HidePopup() {
  window_->hide();
  if (OnHide) OnHide();
}

}  // namespace pellucid::ui
