#pragma once

// A pop-up that shows a long hint text next to the mouse: a borderless
// window on top of the others, filled by a read-only text view.

#include <QColor>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>

class QTextEdit;

namespace pellucid::ui {

// Where the pop-up goes for a point: offsets, then the room on the screen
// (the pop-up flips to the left or above the point when the room right of
// or below it is short). The height is before the text's own size applies.
QRect PopupPlacement(const QRect& screen, const QPoint& at, int xOffset, int yOffset);

class TfrmPopup : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmPopup(QWidget* parent = nullptr);
  QTextEdit* Text() const { return reText_; }

 private:
  QTextEdit* reText_;
};

class TPopupWindow : public QObject {
  Q_OBJECT

 public:
  explicit TPopupWindow(QObject* parent = nullptr);
  ~TPopupWindow() override;

  // -50..50; the distance of the pop-up from the point.
  int XOffset() const { return xOffset_; }
  void SetXOffset(int v);
  int YOffset() const { return yOffset_; }
  void SetYOffset(int v);
  QColor PopupBkColor;
  bool HideSelection = true;
  std::function<void()> OnPopup;
  std::function<void()> OnHide;

  // Shows `text` at a screen point (nothing happens when the same text is
  // already shown at the same point).
  void ShowAt(int x, int y, const QString& text);
  void HidePopup();
  bool IsPopupVisible() const;
  TfrmPopup* Window() const { return window_; }

 private:
  TfrmPopup* window_;
  int xOffset_ = 0;
  int yOffset_ = 0;
  QPoint lastPoint_{-1, -1};
  QString lastText_;
};

}  // namespace pellucid::ui
