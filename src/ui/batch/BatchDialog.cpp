/*
 * Builds a question dialog with six buttons placed by hand rather than by a layout manager.
 * SetButtons deletes the buttons not wanted, and Layout then closes the gaps and sizes the dialog
 * to the row of buttons or to the message, whichever is wider. A click stores that button's answer
 * in answer_ and ends the dialog with the same value as its result code. Escape and the close box
 * end it only when Cancel is among present_. Ask runs construction, SetButtons,
 * SetMessageWithPaths and a modal run through Boxes() in that order, and falls back to the focused
 * button's answer when none was pressed.
 */
#include "ui/batch/BatchDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "batch/ProgressIndicator.h"
#include "core/ProductInfo.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/QtText.h"

namespace pellucid::ui {

namespace {

constexpr int kMargin = 12;
constexpr int kIconSize = 32;
// The width used for shortening paths when the label has none: 4 * 88 + 2 * 7 = 366 pixels.
constexpr int kMessageWidth = 4 * 88 + 2 * 7;  // wide enough for a path line
// Both arrays are indexed by the button's enum value, because the constructor casts each index
// 0..5 to a TBatchButton; their order must match that enum.
const char* const kCaptions[6] = {"&Yes", "&No", "Yes to &All", "N&o to All", "&Abort", "&Cancel"};
const char* const kNames[6] = {"btnYes", "btnNo", "btnYesToAll", "btnNoToAll", "btnAbort", "btnCancel"};

}  // namespace

TfmBatchDialog::TfmBatchDialog(QWidget* parent)
    : QDialog(parent ? parent : QApplication::activeWindow()) {
  setObjectName(QStringLiteral("fmBatchDialog"));
  setWindowTitle(ToQ(core::kProductName));
  icon_ = new QLabel(this);
  icon_->setObjectName(QStringLiteral("imgQuestion"));
  icon_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(kIconSize, kIconSize));
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("lbMessage"));
  message_->setWordWrap(true);
  message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  for (int b = 0; b < 6; ++b) {
    auto* button = new QPushButton(QString::fromLatin1(kCaptions[b]), this);
    button->setObjectName(QLatin1String(kNames[b]));
    // With auto-default off, focusing a button does not make it the Enter button; only setDefault
    // does.
    button->setAutoDefault(false);
    // Short captions still give buttons at least 80 pixels wide, and Layout reads width() because
    // it places the buttons itself.
    button->resize(button->sizeHint().expandedTo(QSize(80, 0)));
    const auto which = static_cast<batch::TBatchButton>(b);
    // The answer is also the dialog's result code, so the value returned by the modal run and
    // Answer() agree.
    connect(button, &QPushButton::clicked, this, [this, which] {
      answer_ = batch::AnswerOf(which);
      done(static_cast<int>(answer_));
    });
    buttons_[b] = button;
  }
  // Yes is the Enter button until SetButtons makes the focused button the default.
  buttons_[0]->setDefault(true);
  Layout();
}

// Gives null for a button that SetButtons deleted, and callers here check for that.
QPushButton* TfmBatchDialog::Button(batch::TBatchButton button) const {
  return buttons_[static_cast<int>(button)];
}

// Called after every change to the buttons or the message, because all geometry is computed here
// rather than by a layout.
void TfmBatchDialog::Layout() {
  // Buttons left to right without gaps but the fixed one; the dialog is as
  // wide as its row of buttons, at least as wide as the message needs.
  int x = kMargin;
  int rowWidth = 0;
  for (QPushButton* b : buttons_)
    if (b) rowWidth += b->width() + kButtonGap;
  // This drops the gap counted after the last button. Three buttons of 80 give 3 * 80 + 2 * 7 =
  // 254, so the dialog is max(254 + 24, 12 + 32 + 12 + 160 = 216) = 278 wide. With no buttons the
  // row is -7 and the width falls back to 216.
  rowWidth -= kButtonGap;
  const int messageLeft = kMargin + kIconSize + kMargin;
  const int width = std::max(rowWidth + 2 * kMargin, messageLeft + 160);
  // The label first gets its final width and a zero height, so heightForWidth can return the
  // word-wrapped height for that width; the message is never shorter than the icon.
  message_->setGeometry(messageLeft, kMargin, width - messageLeft - kMargin, 0);
  const int messageHeight =
      std::max(kIconSize, message_->heightForWidth(message_->width()));
  message_->resize(message_->width(), messageHeight);
  icon_->setGeometry(kMargin, kMargin, kIconSize, kIconSize);
  const int top = kMargin + messageHeight + kMargin;
  int buttonHeight = 0;
  for (QPushButton* b : buttons_) {
    if (!b) continue;
    b->move(x, top);
    x += b->width() + kButtonGap;
    buttonHeight = std::max(buttonHeight, b->height());
  }
  // A fixed size keeps the user from resizing, since nothing would reposition the widgets.
  setFixedSize(width, top + buttonHeight + kMargin);
}

// Buttons are only ever deleted here, never recreated, so a later call cannot bring back a button
// that an earlier one removed.
void TfmBatchDialog::SetButtons(batch::TBatchButtons wanted, batch::TBatchButton focused) {
  for (int b = 0; b < 6; ++b) {
    if (!buttons_[b] || batch::HasButton(wanted, static_cast<batch::TBatchButton>(b))) continue;
    delete buttons_[b];
    buttons_[b] = nullptr;
  }
  // Only the low six bits of wanted are kept.
  present_ = wanted & 0x3f;
  focused_ = focused;
  // The window's Close command stays only for a dialog that can be
  // cancelled.
  setWindowFlag(Qt::WindowCloseButtonHint, batch::HasButton(present_, batch::TBatchButton::bbCancel));
  // When focused is among the removed buttons, Button gives null and no button is made the default
  // here.
  if (QPushButton* f = Button(focused)) {
    f->setDefault(true);
    f->setFocus();
  }
  Layout();
}

void TfmBatchDialog::SetMessage(const QString& text) {
  QString shown = text;
  // CR LF pairs become single line breaks for the label.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  message_->setText(shown);
  Layout();
}

void TfmBatchDialog::SetMessageWithPaths(const QString& text) {
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QStringList lines = shown.split(QLatin1Char('\n'));
  const QFontMetrics metrics(message_->font());
  // Uses the label's width, which the constructor's Layout already set, or the fixed fallback when
  // it is zero.
  const int width = message_->width() > 0 ? message_->width() : kMessageWidth;
  for (QString& line : lines) {
    // Only lines that name a file or folder existing right now are shortened; every other line is
    // shown unchanged.
    if (line.isEmpty() || !QFileInfo::exists(line)) continue;
    // ShortenPath measures each candidate text with the label's own font through the callback.
    line = ToQ(batch::ShortenPath(FromQ(line), width, [&](std::string_view s) {
      return metrics.horizontalAdvance(ToQ(s));
    }));
  }
  message_->setText(lines.join(QLatin1Char('\n')));
  Layout();
}

QString TfmBatchDialog::Message() const { return message_->text(); }

// Example: area 0..800 by 0..600, dialog 400 by 100, caret at x 600. Since 600 + 400 > 800, x
// becomes 800 - 400 = 400. A dialog 900 wide is centred at 0 - 100 / 2 = -50. The lower third
// starts at (1200 + 1) / 3 = 400, so a caret line ending at 450 puts the dialog at caretLineTop -
// 104, and one ending at 300 puts it at 304.
void TfmBatchDialog::PlaceNear(const QRect& area, int caretX, const QString& found,
                               int caretLineBottom, int caretLineTop) {
  // The message is set first because SetMessage runs Layout, and the size read next must be the
  // final one.
  SetMessage(QStringLiteral("Replace this occurence of \"%1\"?").arg(found));
  const int w = width();
  const int h = height();
  const int l = area.left(), t = area.top(), r = area.left() + area.width(),
            b = area.top() + area.height();
  int x;
  if (w >= r - l)
    x = l - (w - (r - l)) / 2;
  else if (caretX + w > r)
    x = r - w;
  else
    x = caretX;
  // Two thirds of the height, rounded.
  const int lowerThird = t + ((b - t) * 2 + 1) / 3;
  const int y = caretLineBottom > lowerThird ? caretLineTop - 4 - h : caretLineBottom + 4;
  move(x, y);
}

// A dialog without Cancel ignores Escape, so the user has to pick one of the offered answers.
void TfmBatchDialog::reject() {
  // Escape and the close box give Cancel, which only a dialog offering it
  // accepts: otherwise one of the buttons must be pressed.
  if (!batch::HasButton(present_, batch::TBatchButton::bbCancel)) return;
  answer_ = batch::TBatchAnswer::baCancel;
  done(static_cast<int>(answer_));
}

void TfmBatchDialog::closeEvent(QCloseEvent* event) {
  // A close with no answer yet is refused unless Cancel is offered; when Cancel is offered, the
  // close becomes the Cancel answer.
  if (answer_ == batch::TBatchAnswer::baNone &&
      !batch::HasButton(present_, batch::TBatchButton::bbCancel)) {
    event->ignore();
    return;
  }
  if (answer_ == batch::TBatchAnswer::baNone) answer_ = batch::TBatchAnswer::baCancel;
  QDialog::closeEvent(event);
}

// Centres the dialog on the owner's whole window frame, not on the owning widget itself.
void TfmBatchDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (parentWidget()) {
    const QRect owner = parentWidget()->window()->frameGeometry();
    move(owner.center() - rect().center());
  }
  // The focus set in SetButtons came before the window was visible, so it is set again here to put
  // the keyboard on the focused button.
  if (QPushButton* f = Button(focused_)) f->setFocus();
}

batch::TBatchAnswer TfmBatchDialog::Ask(QWidget* parent, const QString& text,
                                        batch::TBatchButtons wanted,
                                        batch::TBatchButton focused) {
  TfmBatchDialog dialog(parent);
  dialog.SetButtons(wanted, focused);
  dialog.SetMessageWithPaths(text);
  Boxes().Exec(&dialog);
  batch::TBatchAnswer answer = dialog.Answer();
  // When no button was pressed (answer_ is still baNone), the focused button's answer is returned.
  if (answer == batch::TBatchAnswer::baNone) answer = batch::AnswerOf(focused);
  return answer;
}

// The message boxes' batch question is this dialog.
batch::TBatchAnswer TQtMessageBoxes::BatchQuestion(QWidget* parent, const QString& text,
                                                   batch::TBatchButtons buttons,
                                                   batch::TBatchButton focused) {
  // The message-box interface's batch question is this dialog.
  return TfmBatchDialog::Ask(parent, text, buttons, focused);
}

}  // namespace pellucid::ui
