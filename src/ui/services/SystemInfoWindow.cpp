/*
 * Shows a read-only, formatted system report with buttons to copy it, save it as UTF-16 text, or
 * start an external system information tool. The constructor builds the layout and calls Fill
 * once, with screen data either passed in or read from the desktop. Fill writes section titles,
 * indented key-value rows and then the plain dump lines into the text document. Copy and SaveAs
 * both work from the finished report text.
 */
#include "ui/services/SystemInfoWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>
#include <cstring>

#include "core/Messages.h"
#include "core/ProductInfo.h"
#include "options/CommandLineOptions.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/QtText.h"

namespace pellucid::ui {

namespace {

services::TSystemSources DesktopSources() {
  services::TSystemSources s;
  for (QScreen* screen : QGuiApplication::screens()) {
    const QSize size = screen->size();
    // The DPI is rounded to the nearest whole number by adding 0.5 before truncation: 95.6 gives
    // 96.
    s.screens.push_back({size.width(), size.height(), screen->depth(),
                         static_cast<int>(screen->logicalDotsPerInchY() + 0.5), screen->refreshRate(),
                         FromQ(screen->name())});
  }
  return s;
}

}  // namespace

TfmSystemInfo::TfmSystemInfo(engine::TProgramOptions* options, batch::TBatchConvOpt* project, QWidget* parent,
                             const services::TSystemSources* sources)
    : QDialog(parent) {
  setObjectName(QStringLiteral("fmSystemInfo"));
  setWindowTitle(ToQ(core::FormatMessage(core::msg::sSSystemInfo, {core::kProductName})));
  setMinimumSize(549, 248);
  resize(640, 480);
  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(
      QStringLiteral("When reporting an issue, please copy the information below and include it into your "
                     "e-mail for us to be able to reproduce the problem. This information will be used solely "
                     "to help us debug the problem."),
      this);
  intro->setObjectName(QStringLiteral("lbIntro"));
  intro->setWordWrap(true);
  layout->addWidget(intro);
  report_ = new QTextEdit(this);
  report_->setObjectName(QStringLiteral("reReport"));
  report_->setReadOnly(true);
  // Tab stops 28 'x' widths apart keep the values after each key's tab in one column.
  report_->setTabStopDistance(report_->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 28);
  layout->addWidget(report_, 1);
  auto* buttons = new QDialogButtonBox(this);
  auto add = [&](const char* name, const QString& caption, QDialogButtonBox::ButtonRole role) {
    QPushButton* b = buttons->addButton(caption, role);
    b->setObjectName(QLatin1String(name));
    return b;
  };
  QPushButton* save = add("btnSave", QStringLiteral("&Save as..."), QDialogButtonBox::ActionRole);
  QPushButton* more = add("btnMoreInfo", QStringLiteral("&View more detailed info..."), QDialogButtonBox::ActionRole);
  QPushButton* copy = add("btnCopy", QStringLiteral("Copy"), QDialogButtonBox::ActionRole);
  add("btnCancel", QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  // Copy is the default button, so Enter copies the report.
  copy->setDefault(true);
  QFont bold = copy->font();
  bold.setBold(true);
  copy->setFont(bold);
  connect(save, &QPushButton::clicked, this, &TfmSystemInfo::SaveAs);
  connect(more, &QPushButton::clicked, this, &TfmSystemInfo::ViewMoreInfo);
  connect(copy, &QPushButton::clicked, this, &TfmSystemInfo::Copy);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  // A non-null sources argument replaces the live screens, so the report can be filled from given
  // data.
  Fill(options, project, sources ? *sources : DesktopSources());
}

void TfmSystemInfo::Fill(engine::TProgramOptions* options, batch::TBatchConvOpt* project,
                         const services::TSystemSources& sources) {
  const std::string folder = options::ProgramSettingsFolder();
  // The settings folder is created if needed. If it still does not exist an error is shown, but
  // the report is filled anyway.
  QDir().mkpath(ToQ(folder));
  if (!QDir(ToQ(folder)).exists())
    Boxes().Error(this, DisplayText(core::FormatMessage(core::msg::sTempDirectoryNotExists, {folder})));

  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Updates are off while the document is built and back on at the end, with the wait cursor shown
  // meanwhile.
  report_->setUpdatesEnabled(false);
  report_->clear();
  QTextCursor cursor(report_->document());
  QTextCharFormat title;
  title.setFontWeight(QFont::Bold);
  title.setForeground(QColor(0x80, 0, 0));
  title.setFontPointSize(14);
  QTextCharFormat key;
  key.setFontWeight(QFont::Bold);
  key.setForeground(Qt::black);
  key.setFontPointSize(8);
  QTextCharFormat value = key;
  value.setFontWeight(QFont::Normal);

  bool first = true;
  // Each line but the first opens a new block, so the report has no empty first line.
  auto newLine = [&] {
    if (!first) cursor.insertBlock();
    first = false;
  };
  std::string lastSection;
  for (const services::TSysInfoRow& row : services::SystemInfoRows(sources)) {
    // A title is written whenever the section differs from the previous row's, so rows must come
    // grouped by section to share one title.
    if (row.section != lastSection) {
      newLine();
      cursor.insertText(ToQ(row.section + ":"), title);
      lastSection = row.section;
    }
    newLine();
    // The indent is 2 spaces plus 4 per level: level 0 gives 2 spaces and level 2 gives 10.
    cursor.insertText(ToQ(std::string(2 + 4 * static_cast<size_t>(row.level), ' ') + row.key + ":\t"), key);
    cursor.insertText(ToQ(services::SysInfoValueText(row.value) + " "), value);
  }
  // The dump lines follow the rows in the value format, without titles or tabs.
  for (const std::string& line : services::SystemInfoDump(project, options, folder)) {
    newLine();
    cursor.insertText(ToQ(line), value);
  }
  report_->setUpdatesEnabled(true);
  report_->moveCursor(QTextCursor::Start);
  report_->ensureCursorVisible();
  QApplication::restoreOverrideCursor();
}

void TfmSystemInfo::Copy() {
  report_->selectAll();
  report_->copy();
  // Clearing the selection after copying leaves the report unhighlighted.
  QTextCursor c = report_->textCursor();
  c.clearSelection();
  report_->setTextCursor(c);
}

void TfmSystemInfo::SaveAs() {
  TFileDialogRequest request;
  request.title = QStringLiteral("Select file to where to save system information");
  request.fileName = QStringLiteral("sysinfo.txt");
  request.defaultSuffix = QStringLiteral("txt");
  request.filter = QtFilter(QStringLiteral("Text files (*.txt)|*.txt|All files (*.*)|*.*"));
  const QString name = Boxes().SaveFileName(this, request);
  if (name.isEmpty()) return;
  try {
    // A final newline is added to the plain text before saving. Any exception becomes an error box
    // naming the file, followed by the exception text.
    services::SaveUtf16Text(FromQ(report_->toPlainText()) + "\n", FromQ(name));
  } catch (const std::exception& e) {
    Boxes().Error(this, DisplayText(core::FormatMessage(core::msg::sErrorOpening, {FromQ(name)})) +
                            QStringLiteral("\n") + ToQ(e.what()));
  }
}

void TfmSystemInfo::ViewMoreInfo() {
  const std::string tool = services::FindSystemInfoTool();
  // When no tool is found, the C library text for ENOENT is shown; a failed start shows the text
  // for ENOEXEC.
  if (tool.empty()) {
    Boxes().Error(this, ToQ(std::strerror(ENOENT)));
    return;
  }
  if (!QProcess::startDetached(ToQ(tool), {})) Boxes().Error(this, ToQ(std::strerror(ENOEXEC)));
}

}  // namespace pellucid::ui
