/*
 * Builds the editor settings dialog, with its display, edit and highlight pages, and a colour
 * combo box that has named swatches and a custom choice. The dialog never edits the caller's data
 * directly. It works on edited_ and on one copied highlighter per source, and Apply copies them
 * back, from the Apply button or from OK through ShowEditorSettings. Control signals call
 * MarkModified, which stays silent while loading_ is set as the code fills controls itself.
 * RefreshPreview rebuilds both previews from the current controls. The highlighter combo starts
 * with a None entry, so its index is one more than the copy's.
 */
#include "ui/editor/EditorSettingsDialog.h"

#include "ui/editor/Qsci.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>

#include "core/Messages.h"
#include "core/ProductInfo.h"
#include "ui/common/CommonObjects.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/QtText.h"
#include "ui/editor/SearchReplaceSettings.h"

namespace pellucid::ui {

namespace {

// The pixmap is 16x12 and the rectangle is drawn to 15,11 because a one-pixel pen covers the last
// row and column. An invalid colour leaves the inside transparent.
QIcon Swatch(const QColor& color) {
  QPixmap pixmap(16, 12);
  pixmap.fill(color.isValid() ? color : QColor(Qt::transparent));
  QPainter p(&pixmap);
  p.setPen(Qt::black);
  p.drawRect(0, 0, 15, 11);
  return QIcon(pixmap);
}

// Built-in samples, used when no example file for the highlighter is found.
const char* const kHtmlSample =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n"
    "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
    "<title>Sample page</title>\n<style type=\"text/css\">\n"
    "  body { color: #000080; margin: 10px; } /* page */\n</style>\n</head>\n<body>\n"
    "<!-- a comment -->\n<table border=\"1\"><tr><td>Cell &amp; text</td></tr></table>\n"
    "<p><b>Bold</b>, <i>italic</i>, <u>underline</u> and <a href=\"page.html\">a link</a>.</p>\n"
    "<script>\n  var count = 42; // a number\n  document.title = \"Sample\";\n</script>\n"
    "</body>\n</html>\n";
const char* const kCssSample =
    "/* The style sheet of the sample */\nbody { font-family: Arial, sans-serif; color: #333; }\n"
    "p { margin: 0 0 1em 0; }\na:hover { text-decoration: underline; }\n"
    "h1, h2 { font-weight: bold; font-size: 150%; }\n.note { border: 1px solid \"red\"; }\n";
const char* const kJsSample =
    "// Builds a table of contents from the page's headings\nfunction buildToc(target) {\n"
    "  var headings = document.getElementsByTagName(\"h2\");\n  var list = '<ul>';\n"
    "  for (var i = 0; i < headings.length; i++) {\n"
    "    list += '<li>' + headings[i].innerHTML + '</li>';\n  }\n"
    "  target.innerHTML = list + '</ul>';\n  return headings.length * 1.5;\n}\n";

}  // namespace

// Looks next to the executable for a file named after the highlighter's class plus "_Example" and
// the extension after the last dot of its file filter. When it can't be opened, the kind's
// built-in sample is used instead.
QString HighlighterSample(const THighlighter& h) {
  const std::string className = h.GetClassInfo().Name();
  const QString filter = h.FileFilter();
  const QString ext = filter.mid(filter.lastIndexOf(QLatin1Char('.')));
  QFile file(QCoreApplication::applicationDirPath() + QLatin1Char('/') + QString::fromStdString(className) +
             QStringLiteral("_Example") + ext);
  if (file.open(QIODevice::ReadOnly)) return QString::fromUtf8(file.readAll());
  switch (h.Kind()) {
    case THighlighterKind::HTML: return QString::fromLatin1(kHtmlSample);
    case THighlighterKind::CSS: return QString::fromLatin1(kCssSample);
    case THighlighterKind::JS: return QString::fromLatin1(kJsSample);
  }
  // Reached for any kind other than the three with their own sample.
  return QString::fromLatin1(TfmEditorSettings::kSample);
}

// The colour box.

TColorBox::TColorBox(bool withDefault, QWidget* parent) : QComboBox(parent), withDefault_(withDefault) {
  // With a default entry, clNone stands for the default colour and sits first, at index 0.
  if (withDefault) addItem(Swatch(QColor()), QStringLiteral("(default)"), clNone);
  // Red is stored in the low byte: Red is 0x0000FF and Blue 0xFF0000.
  const std::pair<const char*, int32_t> colors[] = {
      {"Black", 0x000000},  {"Maroon", 0x000080},   {"Green", 0x008000},    {"Olive", 0x008080},
      {"Navy blue", 0x800000}, {"Purple", 0x800080}, {"Teal", 0x808000},    {"Gray", 0x808080},
      {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},      {"Lime", 0x00FF00},     {"Yellow", 0x00FFFF},
      {"Blue", 0xFF0000},   {"Fuchsia", 0xFF00FF},  {"Aqua", 0xFFFF00},     {"White", 0xFFFFFF},
      {"Money green", 0xC0DCC0}, {"Sky blue", 0xF0CAA6}, {"Cream", 0xF0FBFF}, {"Medium gray", 0xA4A0A0}};
  for (const auto& [name, value] : colors) AddColor(QLatin1String(name), value);
  // The last item, marked by data -1, opens the colour chooser. AddColor keeps later colours in
  // front of it.
  addItem(QStringLiteral("Custom..."), -1);
  connect(this, &QComboBox::activated, this, [this](int index) {
    if (itemData(index).toInt() == -1) {
      QColor color = ToQColor(Value(), Qt::black);
      if (Boxes().ChooseColor(this, color)) SetValue(FromQColor(color));
      else SetValue(Value());
    }
    // Emitted on every activation, even when the same colour is picked again.
    Q_EMIT ValueChanged();
  });
}

void TColorBox::AddColor(const QString& name, int32_t value) {
  // During construction the Custom item doesn't exist yet, so the named colours are appended.
  // Later additions go just before it.
  insertItem(count() - (findData(-1) >= 0 ? 1 : 0), Swatch(ToQColor(value)), name, value);
}

int32_t TColorBox::Value() const {
  const int v = currentData().toInt();
  // The Custom item reads as clNone rather than -1.
  return v == -1 ? clNone : v;
}

void TColorBox::SetValue(int32_t color) {
  int index = findData(color);
  if (index < 0) {
    // A colour not in the list is added under its six-digit, zero-padded hex name and then
    // selected, so any stored value can be shown.
    AddColor(QStringLiteral("#%1").arg(FromQColor(ToQColor(color)), 6, 16, QLatin1Char('0')), color);
    index = findData(color);
  }
  setCurrentIndex(index);
}

void TColorBox::SetDefaultSwatch(const QColor& color) {
  // Only the default item's icon changes, showing what the default currently resolves to.
  if (withDefault_) setItemIcon(0, Swatch(color));
}

// The dialog.

TfmEditorSettings::TfmEditorSettings(TEditorLook& look, const std::vector<THighlighter*>& highlighters,
                                     TSearchReplaceSettings* search, THighlighter* current, QWidget* parent)
    : QDialog(parent), look_(look), sources_(highlighters), search_(search) {
  setObjectName(QStringLiteral("fmEditorSettings"));
  caption_ = DisplayText(core::FormatMessage(core::msg::sSTextEditorSettings, {core::kProductName}));
  setWindowTitle(caption_);
  // All editing happens on edited_ and copies_. look_ and the sources are written only by Apply.
  edited_.Assign(look);
  for (THighlighter* h : highlighters) {
    // copies_ follows the order of sources_; Apply and the scheme combo pair them by index.
    auto copy = std::make_unique<THighlighter>(h->Kind());
    copy->AssignAttributes(*h);
    copies_.push_back(std::move(copy));
  }
  font_ = ToQFont(look.Font);

  auto* layout = new QVBoxLayout(this);
  auto* body = new QHBoxLayout;
  auto* nav = new QVBoxLayout;
  pages_ = new QStackedWidget;
  pages_->setObjectName(QStringLiteral("pcPages"));
  // These names must match the list in OpenPage, and their order must match the order of the pages
  // added to the stack.
  const char* names[] = {"btnDisplay", "btnEdit", "btnHighlight"};
  const char* captions[] = {"Display", "Edit", "Highlight"};
  pages_->addWidget(DisplayPage());
  pages_->addWidget(EditPage());
  pages_->addWidget(HighlightPage());
  for (int i = 0; i < 3; ++i) {
    auto* b = new QToolButton;
    b->setObjectName(QLatin1String(names[i]));
    b->setText(QLatin1String(captions[i]));
    b->setCheckable(true);
    b->setAutoExclusive(true);
    b->setMinimumWidth(90);
    connect(b, &QToolButton::clicked, this, [this, i] { OpenPage(i); });
    nav->addWidget(b);
  }
  nav->addStretch();
  body->addLayout(nav);
  body->addWidget(pages_, 1);
  layout->addLayout(body);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* ok = new QPushButton(QStringLiteral("OK"));
  ok->setObjectName(QStringLiteral("btnOK"));
  ok->setDefault(true);
  QFont bold = ok->font();
  bold.setBold(true);
  ok->setFont(bold);
  btnApply_ = new QPushButton(QStringLiteral("&Apply"));
  btnApply_->setObjectName(QStringLiteral("btnApply"));
  // Stays disabled until MarkModified.
  btnApply_->setEnabled(false);
  buttons->addWidget(ok);
  buttons->addWidget(btnApply_);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnApply_, &QPushButton::clicked, this, [this] { ApplyClicked(); });

  // loading_ is cleared only after all controls, the scheme list and the first highlighter are
  // filled.
  LoadControls();
  cbxHighlightScheme_->addItem(DisplayText(core::MessageText(core::msg::sNone)));
  for (const auto& c : copies_) cbxHighlightScheme_->addItem(c->LanguageName());
  // When current is not among the sources, the first highlighter is chosen. Example: current at
  // sources_[2] selects item 3.
  int select = 1;
  for (size_t i = 0; i < sources_.size(); ++i)
    if (sources_[i] == current) select = static_cast<int>(i) + 1;
  cbxHighlightScheme_->setCurrentIndex(select);
  SelectHighlighter(select);
  loading_ = false;
  OpenPage(0);
  // Each dimension is the larger of the layout's hint and 640 by 460.
  setFixedSize(sizeHint().expandedTo(QSize(640, 460)));
}

TfmEditorSettings::~TfmEditorSettings() = default;

QCheckBox* TfmEditorSettings::NewCheck(const char* name, const char* caption) {
  auto* c = new QCheckBox(QLatin1String(caption));
  c->setObjectName(QLatin1String(name));
  // Every check box made here marks the dialog modified when toggled; NewSpin does the same for
  // spin boxes.
  connect(c, &QCheckBox::toggled, this, [this] { MarkModified(); });
  return c;
}

QSpinBox* TfmEditorSettings::NewSpin(const char* name, int lo, int hi) {
  auto* s = new QSpinBox;
  s->setObjectName(QLatin1String(name));
  s->setRange(lo, hi);
  connect(s, &QSpinBox::valueChanged, this, [this] { MarkModified(); });
  return s;
}

QWidget* TfmEditorSettings::DisplayPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("tsDisplay"));
  auto* l = new QGridLayout(page);
  auto check = [this](const char* name, const char* caption) { return NewCheck(name, caption); };
  auto spin = [this](const char* name, int lo, int hi) { return NewSpin(name, lo, hi); };
  // Colour boxes also refresh the previews, since colours show in them at once.
  auto color = [this](const char* name) {
    auto* c = new TColorBox(false);
    c->setObjectName(QLatin1String(name));
    connect(c, &TColorBox::ValueChanged, this, [this] {
      MarkModified();
      RefreshPreview();
    });
    return c;
  };
  cbWrapLines_ = check("cbWrapLines", "&Wrap lines");
  cbHideSelection_ = check("cbHideSelection", "&Hide selection");
  cbScrollPastEOL_ = check("cbScrollPastEOL", "Scroll past &EOL");
  cbxScrollBars_ = new QComboBox;
  cbxScrollBars_->setObjectName(QStringLiteral("cbxScrollBars"));
  cbxScrollBars_->addItems({QStringLiteral("None"), QStringLiteral("Horizontal"), QStringLiteral("Vertical"),
                            QStringLiteral("Both")});
  connect(cbxScrollBars_, &QComboBox::currentIndexChanged, this, [this] { MarkModified(); });
  edRightEdge_ = spin("edRightEdge", 0, 1000);
  auto* left = new QFormLayout;
  left->addRow(cbWrapLines_);
  left->addRow(cbHideSelection_);
  left->addRow(cbScrollPastEOL_);
  left->addRow(QStringLiteral("&Scroll Bars"), cbxScrollBars_);
  left->addRow(QStringLiteral("&Right edge"), edRightEdge_);
  l->addLayout(left, 0, 0);

  gbShowGutter_ = new QGroupBox(QStringLiteral("&Gutter with Line Numbers"));
  gbShowGutter_->setObjectName(QStringLiteral("gbShowGutter"));
  // The group's own check box holds Gutter.Visible.
  gbShowGutter_->setCheckable(true);
  connect(gbShowGutter_, &QGroupBox::toggled, this, [this] { MarkModified(); });
  auto* g = new QFormLayout(gbShowGutter_);
  cbLeadingZeros_ = check("cbLeadingZeros", "&Leading zeros");
  cbZeroStart_ = check("cbZeroStart", "&Zero start");
  edDigits_ = spin("edDigits", 1, 12);
  ccbxGutterColor_ = color("ccbxGutterColor");
  g->addRow(cbLeadingZeros_);
  g->addRow(cbZeroStart_);
  g->addRow(QStringLiteral("&Digits"), edDigits_);
  g->addRow(QStringLiteral("C&olor"), ccbxGutterColor_);
  l->addWidget(gbShowGutter_, 0, 1);

  auto* windowColors = new QGroupBox(QStringLiteral("&Window colors"));
  auto* w = new QFormLayout(windowColors);
  ccbxWindowColor_ = color("ccbxWindowColor");
  ccbxSelectionBackground_ = color("ccbxSelectionBackground");
  ccbxSelectionForeground_ = color("ccbxSelectionForeground");
  ccbxRightEdgeColor_ = color("ccbxRightEdgeColor");
  w->addRow(QStringLiteral("Color"), ccbxWindowColor_);
  w->addRow(QStringLiteral("Selection &Background"), ccbxSelectionBackground_);
  w->addRow(QStringLiteral("Selection &Foreground"), ccbxSelectionForeground_);
  w->addRow(QStringLiteral("Right ed&ge color"), ccbxRightEdgeColor_);
  l->addWidget(windowColors, 1, 0);

  auto* fontBox = new QGroupBox(QStringLiteral("Editor font:"));
  auto* f = new QVBoxLayout(fontBox);
  lbFont_ = new QLabel;
  lbFont_->setObjectName(QStringLiteral("lbFont"));
  sample_ = new QsciScintilla;
  sample_->setObjectName(QStringLiteral("edSample"));
  sample_->setText(QString::fromLatin1(kSample));
  sample_->setReadOnly(true);
  // Margin 1 is hidden so the font sample shows only text.
  sample_->setMarginWidth(1, 0);
  sample_->setFixedHeight(60);
  auto* change = new QPushButton(QStringLiteral("Change &Font..."));
  change->setObjectName(QStringLiteral("btnChangeFont"));
  connect(change, &QPushButton::clicked, this, [this] { ChangeFont(); });
  ccbxFontColor_ = color("ccbxFontColor");
  f->addWidget(lbFont_);
  f->addWidget(sample_);
  auto* row = new QHBoxLayout;
  row->addWidget(change);
  row->addWidget(new QLabel(QStringLiteral("&Color")));
  row->addWidget(ccbxFontColor_);
  f->addLayout(row);
  l->addWidget(fontBox, 1, 1);
  return page;
}

QWidget* TfmEditorSettings::EditPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("tsEdit"));
  auto* l = new QFormLayout(page);
  auto check = [this](const char* name, const char* caption) { return NewCheck(name, caption); };
  auto spin = [this](const char* name, int lo, int hi) { return NewSpin(name, lo, hi); };
  cbAutoIndent_ = check("cbAutoIndent", "Aut&o Indent");
  cbInputTabCharacters_ = check("cbInputTabCharacters", "Input &Tab Characters");
  seTabWidth_ = spin("seTabWidth", 1, 100);
  cbDragAndDropEditing_ = check("cbDragAndDropEditing", "&Drag and Drop Editing");
  seUndoRedoDepth_ = spin("seUndoRedoDepth", 0, 1000);
  seSearchReplaceDepth_ = spin("seSearchReplaceDepth", 0, 1000);
  cbUseCommonSettings_ = check("cbUseCommonSettings", "Use common settings for batch converter and Word Add-In");
  cbUseCommonSettings_->setVisible(false);
  l->addRow(cbAutoIndent_);
  l->addRow(cbInputTabCharacters_);
  l->addRow(QStringLiteral("Tab &Width"), seTabWidth_);
  l->addRow(cbDragAndDropEditing_);
  l->addRow(QStringLiteral("Depth of &Undo/Redo buffer (0..1000 operations)"), seUndoRedoDepth_);
  l->addRow(QStringLiteral("Depth of Search/&Replace History (0..1000 items)"), seSearchReplaceDepth_);
  l->addRow(cbUseCommonSettings_);
  return page;
}

QWidget* TfmEditorSettings::HighlightPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("tsHighlight"));
  auto* l = new QGridLayout(page);
  cbxHighlightScheme_ = new QComboBox;
  cbxHighlightScheme_->setObjectName(QStringLiteral("cbxHighlightScheme"));
  cbxAttribute_ = new QComboBox;
  cbxAttribute_->setObjectName(QStringLiteral("cbxAttribute"));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("&Highlighter"), cbxHighlightScheme_);
  form->addRow(QStringLiteral("Attribut&e"), cbxAttribute_);
  l->addLayout(form, 0, 0);
  auto* style = new QGroupBox(QStringLiteral("Style"));
  auto* s = new QHBoxLayout(style);
  // Style boxes edit the selected attribute of the copied highlighter through AttributeChanged
  // instead of marking the dialog modified directly.
  auto check = [this, s](const char* name, const char* caption) {
    auto* c = new QCheckBox(QLatin1String(caption));
    c->setObjectName(QLatin1String(name));
    connect(c, &QCheckBox::toggled, this, [this] { AttributeChanged(); });
    s->addWidget(c);
    return c;
  };
  cbBold_ = check("cbBold", "&B");
  cbItalic_ = check("cbItalic", "&I");
  cbUnderline_ = check("cbUnderline", "&U");
  cbStrikeOut_ = check("cbStrikeOut", "&S");
  l->addWidget(style, 0, 1);
  auto* colors = new QFormLayout;
  // true gives each box a leading default entry.
  ccbxAttrBackgroundColor_ = new TColorBox(true);
  ccbxAttrBackgroundColor_->setObjectName(QStringLiteral("ccbxAttrBackgroundColor"));
  ccbxAttrForegroundColor_ = new TColorBox(true);
  ccbxAttrForegroundColor_->setObjectName(QStringLiteral("ccbxAttrForegroundColor"));
  for (TColorBox* c : {ccbxAttrBackgroundColor_, ccbxAttrForegroundColor_})
    connect(c, &TColorBox::ValueChanged, this, [this] { AttributeChanged(); });
  colors->addRow(QStringLiteral("Back&ground color"), ccbxAttrBackgroundColor_);
  colors->addRow(QStringLiteral("&Foreground color"), ccbxAttrForegroundColor_);
  l->addLayout(colors, 1, 0, 1, 2);
  auto* label = new QLabel(QStringLiteral("&Preview"));
  synPreview_ = new QsciScintilla;
  synPreview_->setObjectName(QStringLiteral("synPreview"));
  synPreview_->setUtf8(true);
  label->setBuddy(synPreview_);
  l->addWidget(label, 2, 0);
  l->addWidget(synPreview_, 3, 0, 1, 2);
  l->setRowStretch(3, 1);
  // The scheme combo reacts only to user activation. The attribute combo also follows index
  // changes made by code, such as refilling in SelectHighlighter.
  connect(cbxHighlightScheme_, &QComboBox::activated, this, [this](int i) { SelectHighlighter(i); });
  connect(cbxAttribute_, &QComboBox::currentIndexChanged, this, [this](int i) { SelectAttribute(i); });
  return page;
}

void TfmEditorSettings::LoadControls() {
  // Filled from edited_, so reloading shows what is being edited, not the caller's look.
  const TEditorLook& k = edited_;
  cbWrapLines_->setChecked(k.WordWrap);
  cbHideSelection_->setChecked(k.HideSelection);
  cbScrollPastEOL_->setChecked(k.ScrollPastEol);
  // The combo's items follow the scroll style's order, so the index is the value; ReadControls
  // casts it back.
  cbxScrollBars_->setCurrentIndex(k.ScrollBars);
  edRightEdge_->setValue(k.RightEdge);
  ccbxRightEdgeColor_->SetValue(k.RightEdgeColor);
  gbShowGutter_->setChecked(k.Gutter.Visible);
  cbLeadingZeros_->setChecked(k.Gutter.LeadingZeros);
  cbZeroStart_->setChecked(k.Gutter.ZeroStart);
  edDigits_->setValue(k.Gutter.DigitCount);
  ccbxGutterColor_->SetValue(k.Gutter.Color);
  ccbxWindowColor_->SetValue(k.Color);
  ccbxSelectionBackground_->SetValue(k.SelectedColor.Background);
  ccbxSelectionForeground_->SetValue(k.SelectedColor.Foreground);
  ccbxFontColor_->SetValue(k.Font.Color);
  cbAutoIndent_->setChecked(k.AutoIndent);
  cbInputTabCharacters_->setChecked(k.WantTabs);
  seTabWidth_->setValue(k.TabWidth);
  cbDragAndDropEditing_->setChecked(k.DragDropEditing);
  // Without search settings, both depths show 20.
  seUndoRedoDepth_->setValue(search_ ? search_->MaxUndoRedoCount : 20);
  seSearchReplaceDepth_->setValue(search_ ? search_->SearchSettings.MaxHistoryDepth : 20);
  cbUseCommonSettings_->setChecked(search_ && search_->UseCommonSettingsForGUIandWord);
  ShowFontText();
  RefreshPreview();
}

void TfmEditorSettings::ReadControls(TEditorLook& k) const {
  k.WordWrap = cbWrapLines_->isChecked();
  k.HideSelection = cbHideSelection_->isChecked();
  k.ScrollPastEol = cbScrollPastEOL_->isChecked();
  k.ScrollBars = static_cast<TScrollStyle>(cbxScrollBars_->currentIndex());
  k.RightEdge = edRightEdge_->value();
  k.RightEdgeColor = ccbxRightEdgeColor_->Value();
  k.Gutter.Visible = gbShowGutter_->isChecked();
  k.Gutter.LeadingZeros = cbLeadingZeros_->isChecked();
  k.Gutter.ZeroStart = cbZeroStart_->isChecked();
  k.Gutter.DigitCount = edDigits_->value();
  k.Gutter.Color = ccbxGutterColor_->Value();
  k.Color = ccbxWindowColor_->Value();
  k.SelectedColor.Background = ccbxSelectionBackground_->Value();
  k.SelectedColor.Foreground = ccbxSelectionForeground_->Value();
  // The font comes from font_, chosen through ChangeFont, with the colour from its own box.
  k.Font = FromQFont(font_, ccbxFontColor_->Value());
  k.AutoIndent = cbAutoIndent_->isChecked();
  k.WantTabs = cbInputTabCharacters_->isChecked();
  k.TabWidth = seTabWidth_->value();
  k.DragDropEditing = cbDragAndDropEditing_->isChecked();
}

void TfmEditorSettings::ShowFontText() {
  QString text = QStringLiteral("%1, %2pt").arg(font_.family()).arg(
      font_.pointSize() > 0 ? font_.pointSize() : qRound(font_.pixelSize() * 72.0 / 96.0));
  if (font_.bold()) text += QStringLiteral(", B");
  if (font_.italic()) text += QStringLiteral(", I");
  if (font_.underline()) text += QStringLiteral(", U");
  if (font_.strikeOut()) text += QStringLiteral(", S");
  lbFont_->setText(text);
}

void TfmEditorSettings::ChangeFont() {
  QFont font = font_;
  // A cancelled chooser changes nothing.
  if (!Boxes().ChooseFont(this, font)) return;
  font_ = font;
  ShowFontText();
  MarkModified();
  RefreshPreview();
}

void TfmEditorSettings::RefreshPreview() {
  // Returns until the display page has created its sample.
  if (!sample_) return;
  TEditorLook look;
  look.Assign(edited_);
  // The look is edited_ overlaid with the current controls, so changes not yet applied show in the
  // previews.
  ReadControls(look);
  ApplyEditorLook(look, *sample_, nullptr, true);
  // The font sample hides its line-number margin whatever the gutter setting.
  sample_->setMarginWidth(0, 0);
  const int index = cbxHighlightScheme_ ? cbxHighlightScheme_->currentIndex() : 0;
  THighlighter* h = index > 0 ? copies_[static_cast<size_t>(index - 1)].get() : nullptr;
  ApplyEditorLook(look, *synPreview_, h, true);
  // The lexer is reset only when it differs, which avoids reattaching the same one on each
  // refresh.
  if (h && synPreview_->lexer() != h->Lexer()) synPreview_->setLexer(h->Lexer());
  // Default swatches show the font and window colours, black and white when unset.
  ccbxAttrForegroundColor_->SetDefaultSwatch(ToQColor(look.Font.Color, Qt::black));
  ccbxAttrBackgroundColor_->SetDefaultSwatch(ToQColor(look.Color, Qt::white));
  // An HTML preview also colours its embedded style sheet with the attributes of the CSS copy.
  if (h && h->Kind() == THighlighterKind::HTML) {
    for (const auto& c : copies_)
      if (c->Kind() == THighlighterKind::CSS) ColourEmbeddedCss(*synPreview_, *c);
  }
  synPreview_->recolor();
}

void TfmEditorSettings::SelectHighlighter(int index) {
  const bool was = loading_;
  // The previous flag is restored at the end, so a call made while already loading keeps loading_
  // set.
  loading_ = true;
  cbxHighlightScheme_->setCurrentIndex(index);
  cbxAttribute_->clear();
  THighlighter* h = index > 0 ? copies_[static_cast<size_t>(index - 1)].get() : nullptr;
  if (h && !h->Attributes().empty()) {
    for (const auto& a : h->Attributes()) cbxAttribute_->addItem(QLatin1String(a.name));
  } else {
    cbxAttribute_->addItem(DisplayText(core::MessageText(core::msg::sNone)));
  }
  synPreview_->setLexer(h ? h->Lexer() : nullptr);
  // The preview is writable only while its text is replaced.
  synPreview_->setReadOnly(false);
  synPreview_->setText(h ? HighlighterSample(*h) : QString::fromLatin1(kSample));
  synPreview_->setReadOnly(true);
  cbxAttribute_->setCurrentIndex(0);
  // Adding the first item already made index 0 current, so setCurrentIndex(0) signals nothing and
  // SelectAttribute is called directly.
  SelectAttribute(0);
  loading_ = was;
  // Called after loading_ is restored, so the previews match the newly chosen highlighter.
  RefreshPreview();
}

void TfmEditorSettings::SelectAttribute(int index) {
  const int hi = cbxHighlightScheme_->currentIndex();
  THighlighter* h = hi > 0 ? copies_[static_cast<size_t>(hi - 1)].get() : nullptr;
  // Only a real attribute of a real highlighter enables the style and colour controls.
  const bool real = h && index >= 0 && index < static_cast<int>(h->Attributes().size());
  for (QWidget* w : std::initializer_list<QWidget*>{cbBold_, cbItalic_, cbUnderline_, cbStrikeOut_,
                                                    ccbxAttrBackgroundColor_, ccbxAttrForegroundColor_})
    w->setEnabled(real);
  if (!real) return;
  const bool was = loading_;
  // Keeps the control changes below from calling AttributeChanged, which would write half-loaded
  // values into the attribute.
  loading_ = true;
  const THighlighterAttr& a = *h->Attributes()[static_cast<size_t>(index)].attr;
  ccbxAttrForegroundColor_->SetValue(a.Foreground);
  ccbxAttrBackgroundColor_->SetValue(a.Background);
  cbBold_->setChecked(a.Style.Contains(core::fsBold));
  cbItalic_->setChecked(a.Style.Contains(core::fsItalic));
  cbUnderline_->setChecked(a.Style.Contains(core::fsUnderline));
  cbStrikeOut_->setChecked(a.Style.Contains(core::fsStrikeOut));
  loading_ = was;
}

void TfmEditorSettings::AttributeChanged() {
  if (loading_) return;
  const int hi = cbxHighlightScheme_->currentIndex();
  const int ai = cbxAttribute_->currentIndex();
  // Index 0 is None, which has no attributes to store.
  if (hi <= 0) return;
  THighlighter& h = *copies_[static_cast<size_t>(hi - 1)];
  if (ai < 0 || ai >= static_cast<int>(h.Attributes().size())) return;
  THighlighterAttr& a = *h.Attributes()[static_cast<size_t>(ai)].attr;
  a.Foreground = ccbxAttrForegroundColor_->Value();
  a.Background = ccbxAttrBackgroundColor_->Value();
  // The style is rebuilt from all four boxes, not patched.
  core::TFontStyles style;
  if (cbBold_->isChecked()) style.Include(core::fsBold);
  if (cbItalic_->isChecked()) style.Include(core::fsItalic);
  if (cbUnderline_->isChecked()) style.Include(core::fsUnderline);
  if (cbStrikeOut_->isChecked()) style.Include(core::fsStrikeOut);
  a.Style = style;
  MarkModified();
  RefreshPreview();
}

void TfmEditorSettings::MarkModified() {
  if (loading_) return;
  // The asterisk is added only once, on the first change.
  if (!modified_) setWindowTitle(caption_ + QStringLiteral(" *"));
  modified_ = true;
  btnApply_->setEnabled(true);
}

void TfmEditorSettings::Apply() {
  ReadControls(edited_);
  look_.Assign(edited_);
  // Copies and sources pair by index, as built in the constructor.
  for (size_t i = 0; i < sources_.size(); ++i) sources_[i]->AssignAttributes(*copies_[i]);
  if (search_) {
    const int depth = seSearchReplaceDepth_->value();
    search_->SearchSettings.MaxHistoryDepth = depth;
    search_->ReplaceSettings.MaxHistoryDepth = depth;
    search_->LineNumberSettings.MaxHistoryDepth = depth;
    // Cleared on every Apply.
    search_->UseCommonSettingsForGUIandWord = false;
    search_->MaxUndoRedoCount = seUndoRedoDepth_->value();
  }
}

void TfmEditorSettings::ApplyClicked() {
  if (!modified_) return;
  Apply();
  // applied_ records that the caller's data has changed, so a later Cancel still reports a change.
  applied_ = true;
  modified_ = false;
  setWindowTitle(caption_);
  btnApply_->setEnabled(false);
}

void TfmEditorSettings::OpenPage(int index) {
  // Out-of-range pages are clamped: 5 opens the highlight page, -1 the display page.
  index = std::clamp(index, 0, pages_->count() - 1);
  // Edits made on the other pages reach the highlight preview when it is opened.
  if (index == 2 && modified_) RefreshPreview();
  pages_->setCurrentIndex(index);
  const char* names[] = {"btnDisplay", "btnEdit", "btnHighlight"};
  // The page buttons are found by the object names set in the constructor.
  if (auto* b = findChild<QToolButton*>(QLatin1String(names[index]))) b->setChecked(true);
}

int TfmEditorSettings::PageIndex() const { return pages_->currentIndex(); }

void TfmEditorSettings::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    // F1 asks for one help topic on the highlight page and another on the others.
    TCommonObjects::Instance().HelpRequest(PageIndex() == 2 ? 17 : 16, this);
    return;
  }
  if ((event->modifiers() & Qt::ControlModifier) && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)) {
    const int n = pages_->count();
    const bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
    // Going back adds n - 1 modulo n: with three pages, back from page 0 opens page 2.
    OpenPage((PageIndex() + (back ? n - 1 : 1)) % n);
    return;
  }
  QDialog::keyPressEvent(event);
}

bool ShowEditorSettings(QWidget* parent, TEditorLook& look, const std::vector<THighlighter*>& highlighters,
                        TSearchReplaceSettings* search, THighlighter* current, int& page) {
  TfmEditorSettings dialog(look, highlighters, search, current, parent);
  dialog.OpenPage(page);
  const int result = Boxes().Exec(&dialog);
  // OK with nothing changed applies nothing.
  const bool ok = result == QDialog::Accepted && dialog.IsModified();
  if (ok) dialog.Apply();
  // The page is handed back so the next call can reopen it.
  page = dialog.PageIndex();
  // True when anything reached the caller, by OK or by an earlier Apply.
  return ok || dialog.WasApplied();
}

}  // namespace pellucid::ui
