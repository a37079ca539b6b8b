#pragma once

// Window helpers every window shares: the remembered placement of a window
// (stored as a nested settings object) and recent-items menus.

#include <QFont>
#include <QString>
#include <QStringList>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "core/ClassInfo.h"
#include "core/Font.h"

class QMenu;

namespace pellucid::ui {

enum TWindowState : uint8_t { wsNormal, wsMinimized, wsMaximized };

// The normal-state rectangle and state of one window. Reading a coordinate
// gives the bound window's live value; writing one stores it and marks it,
// and ApplyPlacement uses the stored rectangle only once all four were set.
class TFormPositionInfo : public core::TPersistent {
  PELLUCID_PERSISTENT

 public:
  enum Coordinate { cWidth = 0, cHeight = 1, cTop = 2, cLeft = 3 };

  TFormPositionInfo() = default;

  int32_t RestoredTop() const { return Get(cTop); }
  void SetRestoredTop(int32_t v) { Set(cTop, v); }
  int32_t RestoredLeft() const { return Get(cLeft); }
  void SetRestoredLeft(int32_t v) { Set(cLeft, v); }
  int32_t RestoredWidth() const { return Get(cWidth); }
  void SetRestoredWidth(int32_t v) { Set(cWidth, v); }
  int32_t RestoredHeight() const { return Get(cHeight); }
  void SetRestoredHeight(int32_t v) { Set(cHeight, v); }
  TWindowState WindowState = wsNormal;

  // Raises std::out_of_range ("GetRestoredCoordinate: bad argument") for
  // another index.
  int32_t Get(int coordinate) const;
  void Set(int coordinate, int32_t value);
  bool Complete() const { return mask_ == 0xF; }

  void Bind(QWidget* window) { window_ = window; }
  // Puts the bound window at the stored place when all four coordinates
  // were set, pulled back onto a screen when it would lie off every screen;
  // maximizes it for wsMaximized.
  void ApplyPlacement();
  // Takes the bound window's normal rectangle and state.
  void CapturePlacement();

 private:
  int32_t left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
  unsigned mask_ = 0;
  QPointer<QWidget> window_;
};

// Rebuilds a recent-items menu: "(Empty)" disabled for an empty list, else
// "&1 name" ... then a separator and "&Clear list". `open` receives the
// entry (the caption without its three-character prefix).
void FillRecentMenu(QMenu* menu, const QStringList& entries, const std::function<void()>& clear,
                    const std::function<void(const QString&)>& open);

// The width a window needs for its whole caption to show in its title bar.
int CaptionWidth(const QString& caption);

// Stored fonts (list, editor) keep their height in pixels at 96 dots per
// inch, negative as the settings write it; windows take it in points. One
// rule both ways, whatever the screen. An empty name (or the old default
// "Sans Serif"/"MS Sans Serif") keeps the family of `base`.
QFont ToQFont(const core::TFont& stored, const QFont& base = QFont());
core::TFont FromQFont(const QFont& font, int32_t color = 0);

}  // namespace pellucid::ui

PELLUCID_ENUM_TYPE(pellucid::ui::TWindowState, "wsNormal", "wsMinimized", "wsMaximized")
