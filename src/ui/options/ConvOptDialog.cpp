/*
 * Builds and runs the cleaning-options dialog: six pages behind a column of checkable navigation
 * buttons. Most controls are tied to members of the options object through tables of member
 * pointers that the page builders fill. Fill copies an options object into the controls and
 * WriteOptions copies the controls back, both walking those tables. The loading_ flag keeps
 * filling done by code from counting as a user change. A user edit marks the dialog changed and
 * clears the template choice, while picking a template refills the controls. accept validates
 * three fields, then writes the options back only when something changed. A timer and an event
 * filter show long hints on the General and Batch pages.
 */
#include "ui/options/ConvOptDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/Format.h"
#include "engine/ResultInfo.h"
#include "options/Settings.h"
#include "ui/common/CommonObjects.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/QtText.h"
#include "ui/options/CommandQuestion.h"
#include "ui/options/ItemsEditor.h"
#include "ui/options/PopupWindow.h"
#include "ui/options/TemplateEditor.h"

namespace pellucid::ui {

using engine::TOpt;

namespace {

// The three arrays are indexed by page number and must stay in the order CreatePages builds the
// pages and in step with the pg page constants.
const char* const kPageNames[] = {"General", "Deletions", "Replacements",
                                  "Actions", "Batch",     "MS Word HTML"};
const char* const kNavNames[] = {"btnGeneral", "btnDeletions", "btnReplacements",
                                 "btnActions", "btnBatch",     "btnMSWordHTML"};
const char* const kPageObjectNames[] = {"tsGeneral", "tsDeletions", "tsReplacements",
                                        "tsActions", "tsBatch",     "tsMSWordHTML"};

const char* const kBrowseResultHint =
    "Use this option with care when applying to multiple documents or the whole folder. Opening "
    "of many HTML pages in your browser simultaneously may result in memory shortage and system "
    "freezing.";
const char* const kConfirmationHint = "When \"Overwrite without prompting\" is on, this has no effect";
const char* const kReplacementTooLong =
    "Each replacement tag should not be longer than replaced one\r\nThe first violation of this "
    "rule is at pair #%d\r\nLength(%s) > Length(%s).\r\nPlease correct this before "
    "proceeding.\r\n";
const char* const kAsInput = "<as input>";
// The user options the Actions page shows; the others keep their state.
constexpr engine::TUserOption kShownUserOptions[] = {
    engine::uoDeleteHTMLComments,     engine::uoDeleteSGMLComments,
    engine::uoOptimizeNeighbouredWhiteSpace, engine::uoDeleteUselessCRLF,
    engine::uoDeleteWastedQuotations, engine::uoDeleteWastedSpacesInTags};

// The small "..." button placed beside a field that opens a chooser or editor; its object name
// lets the button be found by name.
QToolButton* BrowseButton(QWidget* parent, const QString& name) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(QStringLiteral("..."));
  return b;
}

// Besides setEnabled, paints the field's background with the style's button colour when the field
// is not in use and its base colour otherwise.
void SetFieldColour(QLineEdit* edit, bool enabled) {
  QPalette p = edit->palette();
  p.setColor(QPalette::Base, edit->style()->standardPalette().color(
                                 enabled ? QPalette::Base : QPalette::Button));
  edit->setPalette(p);
}

}  // namespace

// The dialog edits data in place. Its own state (changed_, resultNameEdited_, the chosen page)
// reaches data only in accept.
TConvOpt::TConvOpt(TConvOptData& data, TConvOptMode mode, QWidget* parent)
    : QDialog(parent), data_(data), mode_(mode) {
  setObjectName(QStringLiteral("ConvOpt"));
  caption_ = QStringLiteral("HTML Optimization Options");
  setWindowTitle(caption_);
  popup_ = new TPopupWindow(this);
  hintTimer_ = new QTimer(this);
  hintTimer_->setInterval(200);
  connect(hintTimer_, &QTimer::timeout, this, [this] { HideHintIfLeft(); });
  CreatePages();
  ConnectChanges();

  // Opening: the templates, the options, the page.
  dirOptions_ = !data_.resultInfo || data_.resultInfo->IsFolder;
  // Filling runs with loading_ set so the signals it fires do not mark a change. changed_ and
  // resultNameEdited_ are reset afterwards for the same reason.
  loading_ = true;
  // FillTemplateList sets lastTemplate_ to the selection, so TemplateSelected does not refill from
  // that template. Fill then shows the options actually being edited.
  FillTemplateList(ToQ(Opt().TemplateName));
  Fill(Opt(), true);
  loading_ = false;
  changed_ = false;
  resultNameEdited_ = false;
  // With several items there is no result info, and the title carries the change mark from the
  // start. MarkChanged adds it later only when one result is edited.
  if (!data_.resultInfo) setWindowTitle(caption_ + QStringLiteral(" *"));
  if (mode_ == TConvOptMode::cmConvert) {
    // The Batch page and its button are not part of a single conversion.
    navButtons_[pgBatch]->hide();
    ShowPage(pgGeneral);
  } else {
    // The stored page is clamped to a valid index; ShowPage also falls back to General if that
    // page's button is hidden.
    ShowPage(std::clamp(data_.pageIndex, 0, pgCount - 1));
  }
}

TConvOpt::~TConvOpt() = default;

// Every read and write of the edited options goes through this cast of the settings' options
// object to the engine's option type.
TOpt& TConvOpt::Opt() const { return static_cast<TOpt&>(*data_.settings->Opt()); }

QCheckBox* TConvOpt::Check(QWidget* page, const char* name, const QString& caption) {
  auto* box = new QCheckBox(caption, page);
  box->setObjectName(QLatin1String(name));
  return box;
}

// Builds a label, an edit and a "..." button for one tag list, and records the edit with its TOpt
// member in lists_. Fill, WriteOptions and CheckReplacements then find it there. The button opens
// the list editor on the edit's text.
QWidget* TConvOpt::ListField(QWidget* page, const char* property, const QString& caption,
                             engine::TTagList TOpt::*option) {
  auto* field = new QWidget(page);
  auto* edit = new QLineEdit(field);
  edit->setObjectName(QStringLiteral("ed%1").arg(QLatin1String(property)));
  QToolButton* button = BrowseButton(field, QStringLiteral("btn%1").arg(QLatin1String(property)));
  auto* label = new QLabel(caption, field);
  label->setBuddy(edit);
  auto* layout = new QGridLayout(field);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(label, 0, 0, 1, 2);
  layout->addWidget(edit, 1, 0);
  layout->addWidget(button, 1, 1);
  lists_.push_back({edit, option, caption});
  connect(button, &QToolButton::clicked, this, [edit, caption] { EditTagList(edit, caption); });
  return field;
}

void TConvOpt::CreatePages() {
  // The navigation pane and its pages.
  auto* nav = new QWidget(this);
  nav->setObjectName(QStringLiteral("npNavigation"));
  auto* navLayout = new QVBoxLayout(nav);
  navigation_ = new QButtonGroup(this);
  navigation_->setExclusive(true);
  pcPages_ = new QStackedWidget(this);
  pcPages_->setObjectName(QStringLiteral("pcPages"));
  // Pages are built in index order. Each builder also registers its controls in the binding
  // tables, so the tables are complete before ConnectChanges and Fill run.
  QWidget* pages[] = {GeneralPage(), DeletionsPage(), ReplacementsPage(),
                      ActionsPage(), BatchPage(),     MSWordPage()};
  for (int i = 0; i < pgCount; ++i) {
    pages[i]->setObjectName(QLatin1String(kPageObjectNames[i]));
    pcPages_->addWidget(pages[i]);
    auto* b = new QToolButton(nav);
    b->setObjectName(QLatin1String(kNavNames[i]));
    b->setText(QLatin1String(kPageNames[i]));
    b->setCheckable(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setMinimumHeight(32);
    // The button id equals the page index, which idClicked passes straight to ShowPage.
    navigation_->addButton(b, i);
    navButtons_.push_back(b);
    navLayout->addWidget(b);
  }
  connect(navigation_, &QButtonGroup::idClicked, this, [this](int id) { ShowPage(id); });
  navLayout->addStretch();
  auto* help = new QPushButton(QStringLiteral("Help"), nav);
  help->setObjectName(QStringLiteral("btnHelp"));
  help->setAutoDefault(false);
  connect(help, &QPushButton::clicked, this,
          [this] { TCommonObjects::Instance().HelpRequest(HelpContext(CurrentPage()), this); });
  navLayout->addWidget(help);

  auto* about = new QPushButton(QStringLiteral("About"), this);
  about->setObjectName(QStringLiteral("btnAbout"));
  about->setAutoDefault(false);
  connect(about, &QPushButton::clicked, this, [this] {
    TCommonObjects& common = TCommonObjects::Instance();
    if (common.OnAbout) common.OnAbout(this);
    else NotAvailableYet(this, QStringLiteral("About"));
  });
  btnConvert_ = new QPushButton(QStringLiteral("Convert"), this);
  btnConvert_->setObjectName(QStringLiteral("btnConvert"));
  btnOK_ = new QPushButton(QStringLiteral("OK"), this);
  btnOK_->setObjectName(QStringLiteral("btnOK"));
  btnOKToAll_ = new QPushButton(QStringLiteral("OK"), this);
  btnOKToAll_->setObjectName(QStringLiteral("btnOKToAll"));
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  cancel->setAutoDefault(false);
  // Only the button whose position equals the mode's numeric value is shown and made default. All
  // three accept the dialog.
  QPushButton* defaults[] = {btnConvert_, btnOK_, btnOKToAll_};
  for (int i = 0; i < 3; ++i) {
    const bool mine = i == static_cast<int>(mode_);
    defaults[i]->setVisible(mine);
    defaults[i]->setDefault(mine);
    connect(defaults[i], &QPushButton::clicked, this, &TConvOpt::accept);
  }
  connect(cancel, &QPushButton::clicked, this, &TConvOpt::reject);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(about);
  bottom->addStretch();
  for (QPushButton* b : defaults) bottom->addWidget(b);
  bottom->addWidget(cancel);
  auto* top = new QHBoxLayout;
  top->addWidget(nav);
  top->addWidget(pcPages_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addLayout(bottom);
  resize(640, 470);

  // Ctrl+Tab and Ctrl+Shift+Tab page through the navigation buttons.
  auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
  connect(next, &QShortcut::activated, this, [this] { StepPage(1); });
  // Several sequences go to the previous page because Qt reports Shift+Tab as Backtab, with or
  // without the Shift modifier.
  for (QKeySequence seq : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                           QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                           QKeySequence(Qt::CTRL | Qt::Key_Backtab)}) {
    auto* previous = new QShortcut(seq, this);
    connect(previous, &QShortcut::activated, this, [this] { StepPage(-1); });
  }
  // Two extra shortcuts open the debug-log options when a handler is installed, otherwise a
  // not-available message.
  for (QKeySequence seq : {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D),
                           QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_L)}) {
    auto* debug = new QShortcut(seq, this);
    connect(debug, &QShortcut::activated, this, [this] {
      TCommonObjects& common = TCommonObjects::Instance();
      if (common.OnDebugLogOptions) common.OnDebugLogOptions(this);
      else NotAvailableYet(this, QStringLiteral("Debug Log Options"));
    });
  }
}

QWidget* TConvOpt::GeneralPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  cbBrowseResult_ =
      Check(page, "cbBrowseResult", QStringLiteral("&Open the resulted (X)HTML document in the default browser"));
  // Each bools_ entry ties a check box to a bool member of TOpt; Fill sets the box from it and
  // WriteOptions stores the box back.
  bools_.push_back({cbBrowseResult_, &TOpt::BrowseResult});
  layout->addWidget(cbBrowseResult_);

  auto* resultLabel = new QLabel(QStringLiteral("Save &Result to"), page);
  edResultName_ = new QLineEdit(page);
  edResultName_->setObjectName(QStringLiteral("edResultName"));
  resultLabel->setBuddy(edResultName_);
  btnResultName_ = BrowseButton(page, QStringLiteral("btnResultName"));
  connect(btnResultName_, &QToolButton::clicked, this, [this] { BrowseResult(); });
  auto* resultRow = new QHBoxLayout;
  resultRow->addWidget(edResultName_, 1);
  resultRow->addWidget(btnResultName_);
  layout->addWidget(resultLabel);
  layout->addLayout(resultRow);

  cbOverwriteWithoutPrompt_ = Check(page, "cbOverwriteWithoutPrompt", QStringLiteral("Overwrite without &prompt"));
  bools_.push_back({cbOverwriteWithoutPrompt_, &TOpt::OverwriteWithoutPrompt});
  layout->addWidget(cbOverwriteWithoutPrompt_);
  cbCreateBackup_ = Check(page, "cbCreateBackup", QStringLiteral("&Create backup (enter folder below)"));
  bools_.push_back({cbCreateBackup_, &TOpt::CreateBackup});
  layout->addWidget(cbCreateBackup_);
  edBackupFolder_ = new QLineEdit(page);
  edBackupFolder_->setObjectName(QStringLiteral("edBackupFolder"));
  btnBackupFolder_ = BrowseButton(page, QStringLiteral("btnBackupFolder"));
  connect(btnBackupFolder_, &QToolButton::clicked, this, [this] { BrowseBackupFolder(); });
  auto* backupRow = new QHBoxLayout;
  backupRow->addWidget(edBackupFolder_, 1);
  backupRow->addWidget(btnBackupFolder_);
  layout->addLayout(backupRow);

  seMaxIterCount_ = new QSpinBox(page);
  seMaxIterCount_->setObjectName(QStringLiteral("seMaxIterCount"));
  // With 0 as the top of the range meaning unlimited, the top value 100 also fits the 8-bit field
  // WriteOptions stores it in.
  seMaxIterCount_->setRange(0, 100);
  auto* passesLabel = new QLabel(QStringLiteral("&Max. number of optimization passes (0 - unlimited)"), page);
  passesLabel->setBuddy(seMaxIterCount_);
  auto* passesRow = new QHBoxLayout;
  passesRow->addWidget(passesLabel, 1);
  passesRow->addWidget(seMaxIterCount_);
  layout->addLayout(passesRow);

  auto* templates = new QGroupBox(page);
  templates->setObjectName(QStringLiteral("gbTemplate"));
  auto* templateLabel = new QLabel(QStringLiteral("Optimization &Template"), templates);
  cbTemplate_ = new QComboBox(templates);
  cbTemplate_->setObjectName(QStringLiteral("cbTemplate"));
  templateLabel->setBuddy(cbTemplate_);
  lbTemplateDescription_ = new QLabel(templates);
  lbTemplateDescription_->setObjectName(QStringLiteral("lbTemplateDescription"));
  lbTemplateDescription_->setWordWrap(true);
  lbTemplateDescription_->setMinimumHeight(36);
  lbTemplateDescription_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  btnDeleteTemplate_ = new QPushButton(QStringLiteral("&Delete this template"), templates);
  btnDeleteTemplate_->setObjectName(QStringLiteral("btnDeleteTemplate"));
  btnDeleteTemplate_->setAutoDefault(false);
  btnSaveTemplate_ = new QPushButton(QStringLiteral("Save &current settings as..."), templates);
  btnSaveTemplate_->setObjectName(QStringLiteral("btnSaveTemplate"));
  btnSaveTemplate_->setAutoDefault(false);
  connect(btnDeleteTemplate_, &QPushButton::clicked, this, [this] { DeleteTemplate(); });
  connect(btnSaveTemplate_, &QPushButton::clicked, this, [this] { SaveTemplate(); });
  // Every selection change, by the user or by code not blocked with a signal blocker, runs
  // TemplateSelected.
  connect(cbTemplate_, &QComboBox::currentIndexChanged, this, [this] { TemplateSelected(); });
  auto* tl = new QGridLayout(templates);
  tl->addWidget(templateLabel, 0, 0);
  tl->addWidget(cbTemplate_, 0, 1, 1, 2);
  tl->addWidget(lbTemplateDescription_, 1, 0, 1, 3);
  tl->addWidget(btnDeleteTemplate_, 2, 1);
  tl->addWidget(btnSaveTemplate_, 2, 2);
  tl->setColumnStretch(0, 1);
  layout->addWidget(templates);
  layout->addStretch();
  return page;
}

QWidget* TConvOpt::DeletionsPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(ListField(page, "DeleteEndTags", QStringLiteral("&Delete closing tags"), &TOpt::DeleteEndTags));
  layout->addWidget(ListField(page, "DeleteOuterHTML", QStringLiteral("Delete &outer HTML"), &TOpt::DeleteOuterHTML));
  layout->addWidget(ListField(page, "DeleteTags", QStringLiteral("Delete &both opening and closing tags"), &TOpt::DeleteTags));
  layout->addWidget(ListField(page, "DeleteEmptyTags", QStringLiteral("Delete &empty tags"), &TOpt::DeleteEmptyTags));
  layout->addStretch();
  return page;
}

QWidget* TConvOpt::ReplacementsPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(ListField(page, "Replacements", QStringLiteral("&Replace tags"), &TOpt::Replacements));
  layout->addWidget(ListField(page, "SingleTags", QStringLiteral("&Single tags"), &TOpt::SingleTags));
  layout->addWidget(ListField(page, "LeaveUnchanged", QStringLiteral("&Preformatted text markup tags"), &TOpt::LeaveUnchanged));
  layout->addWidget(ListField(page, "ThisIsNotHTML", QStringLiteral("&Non-HTML Content"), &TOpt::ThisIsNotHTML));
  layout->addWidget(ListField(page, "BlockTags", QStringLiteral("&Block tags"), &TOpt::BlockTags));
  layout->addStretch();
  return page;
}

QWidget* TConvOpt::ActionsPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* group = new QGroupBox(QStringLiteral("Additional actions"), page);
  group->setObjectName(QStringLiteral("gbAdditionalActions"));
  auto* gl = new QVBoxLayout(group);
  const std::pair<const char*, const char*> boxes[] = {
      {"cbDeleteHTMLComments", "Remove HTML comments"},
      {"cbDeleteSGMLComments", "Remove SGML comments and DOCTYPE declaration"},
      {"cbOptimizeNeighbouredWhiteSpace", "Remove unnecessary spaces in HTML"},
      {"cbDeleteUselessCRLF", "Remove also unnecessary CRLF in HTML"},
      {"cbDeleteWastedQuotations", "Remove unnecessary quotation marks within tags"},
      {"cbDeleteWastedSpacesInTags", "Remove unnecessary spaces within tags"}};
  // The box order must match kShownUserOptions index by index. Indices 2 and 3 below are the
  // white-space and CRLF boxes.
  for (size_t i = 0; i < std::size(boxes); ++i) {
    QCheckBox* box = Check(group, boxes[i].first, QLatin1String(boxes[i].second));
    userOptions_.push_back({box, kShownUserOptions[i]});
    gl->addWidget(box);
  }
  cbOptimizeWhiteSpace_ = userOptions_[2].box;
  cbDeleteUselessCRLF_ = userOptions_[3].box;
  // The CRLF option belongs under the white-space one that enables it.
  gl->itemAt(3)->widget()->setContentsMargins(20, 0, 0, 0);
  layout->addWidget(group);

  // Server pages and templates: code and template regions stay as they are.
  auto* keep = Check(page, "cbKeepServerCode", QStringLiteral("Keep server code (PHP, ASP) untouched"));
  bools_.push_back({keep, &TOpt::KeepServerCode});
  layout->addWidget(keep);
  auto* keepField = new QWidget(page);
  edKeepDelimiters_ = new QLineEdit(keepField);
  edKeepDelimiters_->setObjectName(QStringLiteral("edKeepDelimiters"));
  edKeepDelimiters_->setPlaceholderText(QStringLiteral("{{ }};{% %}"));
  edKeepDelimiters_->setToolTip(
      QStringLiteral("Pairs of opening and closing marks, separated by \";\"; the two marks of a "
                     "pair separated by a blank. Everything from an opening mark to its closing "
                     "mark is kept byte for byte."));
  // texts_ ties a line edit to a string member of TOpt, copied both ways like bools_.
  texts_.push_back({edKeepDelimiters_, &TOpt::KeepDelimiters});
  const QString keepCaption = QStringLiteral("Keep template regions");
  auto* keepLabel = new QLabel(keepCaption, keepField);
  keepLabel->setBuddy(edKeepDelimiters_);
  QToolButton* keepButton = BrowseButton(keepField, QStringLiteral("btnKeepDelimiters"));
  connect(keepButton, &QToolButton::clicked, this,
          [this, keepCaption] { EditDelimiterPairs(edKeepDelimiters_, keepCaption); });
  auto* keepLayout = new QGridLayout(keepField);
  keepLayout->setContentsMargins(0, 0, 0, 0);
  keepLayout->addWidget(keepLabel, 0, 0, 1, 2);
  keepLayout->addWidget(edKeepDelimiters_, 1, 0);
  keepLayout->addWidget(keepButton, 1, 1);
  layout->addWidget(keepField);

  // The command's check box and edit are bound like any other. accept also reports a command the
  // user changed here to the command question.
  cbExecuteCommand_ = Check(page, "cbExecuteCommand", QStringLiteral("&Execute command when done (!.! - result doc)"));
  bools_.push_back({cbExecuteCommand_, &TOpt::ExecuteCommand});
  layout->addWidget(cbExecuteCommand_);
  edCommandToExecute_ = new QLineEdit(page);
  edCommandToExecute_->setObjectName(QStringLiteral("edCommandToExecute"));
  texts_.push_back({edCommandToExecute_, &TOpt::CommandToExecute});
  layout->addWidget(edCommandToExecute_);
  cbExecuteMode_ = new QComboBox(page);
  cbExecuteMode_->setObjectName(QStringLiteral("cbExecuteMode"));
  cbExecuteMode_->addItems({QStringLiteral("Normal"), QStringLiteral("Minimized"), QStringLiteral("Maximized")});
  auto* modeLabel = new QLabel(QStringLiteral("&Run mode"), page);
  modeLabel->setBuddy(cbExecuteMode_);
  auto* modeRow = new QHBoxLayout;
  modeRow->addWidget(modeLabel);
  modeRow->addWidget(cbExecuteMode_);
  modeRow->addStretch();
  layout->addLayout(modeRow);
  layout->addStretch();
  return page;
}

QWidget* TConvOpt::BatchPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  rgConfirmationLevel_ = new QGroupBox(
      QStringLiteral("&Confirmation settings - what if output files already exist?"), page);
  rgConfirmationLevel_->setObjectName(QStringLiteral("rgConfirmationLevel"));
  auto* rl = new QVBoxLayout(rgConfirmationLevel_);
  // The radio button's index is the confirmation level: Fill checks the button at the stored level
  // (capped at 2), and WriteOptions stores the index of the checked one.
  const char* items[] = {"Overwite old files without prompting", "Ask me what to do",
                         "Don't overwrite, don't optimize such documents"};
  for (int i = 0; i < 3; ++i) {
    auto* r = new QRadioButton(QLatin1String(items[i]), rgConfirmationLevel_);
    r->setObjectName(QStringLiteral("rbConfirmation%1").arg(i));
    confirmation_.push_back(r);
    rl->addWidget(r);
  }
  layout->addWidget(rgConfirmationLevel_);
  QCheckBox* relative = Check(page, "cbUseRelativePaths", QStringLiteral("Use &relative paths for files and folders"));
  bools_.push_back({relative, &TOpt::UseRelativePaths});
  layout->addWidget(relative);
  QCheckBox* noStat = Check(page, "cbNoStatAnalysis", QStringLiteral("Don't try statistical analysis to detect Unicode encoding"));
  bools_.push_back({noStat, &TOpt::NoStatAnalysis});
  layout->addWidget(noStat);

  gbDirectoryOptions_ = new QGroupBox(QStringLiteral("&Directory processing options"), page);
  gbDirectoryOptions_->setObjectName(QStringLiteral("gbDirectoryOptions"));
  auto* gl = new QGridLayout(gbDirectoryOptions_);
  cbProcessSubFolders_ = Check(gbDirectoryOptions_, "cbProcessSubFolders", QStringLiteral("&Include subfolders"));
  cbPreserveDirStructure_ = Check(gbDirectoryOptions_, "cbPreserveDirStructure", QStringLiteral("&Preserve folder structure"));
  edFileMask_ = new QLineEdit(gbDirectoryOptions_);
  edFileMask_->setObjectName(QStringLiteral("edFileMask"));
  edExcludeFiles_ = new QLineEdit(gbDirectoryOptions_);
  edExcludeFiles_->setObjectName(QStringLiteral("edExcludeFiles"));
  cbOutputExtension_ = new QComboBox(gbDirectoryOptions_);
  cbOutputExtension_->setObjectName(QStringLiteral("cbOutputExtension"));
  // Editable so any extension can be typed; WriteOptions reads the current text, not the index.
  cbOutputExtension_->setEditable(true);
  cbOutputExtension_->addItems({QLatin1String(kAsInput), QStringLiteral("html"), QStringLiteral("htm"),
                                QStringLiteral("xhtml"), QStringLiteral("cfm"), QStringLiteral("php"),
                                QStringLiteral("php3"), QStringLiteral("asp"), QStringLiteral("aspx")});
  auto label = [this](const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text, gbDirectoryOptions_);
    l->setBuddy(buddy);
    return l;
  };
  gl->addWidget(cbProcessSubFolders_, 0, 0, 1, 2);
  gl->addWidget(cbPreserveDirStructure_, 1, 0, 1, 2);
  gl->addWidget(label(QStringLiteral("File &mask"), edFileMask_), 2, 0);
  gl->addWidget(edFileMask_, 2, 1);
  gl->addWidget(label(QStringLiteral("&Exclude files"), edExcludeFiles_), 3, 0);
  gl->addWidget(edExcludeFiles_, 3, 1);
  gl->addWidget(label(QStringLiteral("&Output ext."), cbOutputExtension_), 4, 0);
  gl->addWidget(cbOutputExtension_, 4, 1);
  layout->addWidget(gbDirectoryOptions_);
  layout->addStretch();
  return page;
}

QWidget* TConvOpt::MSWordPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* title = new QLabel(QStringLiteral("<h3>Quireform: clean HTML from word processors</h3>"), page);
  title->setObjectName(QStringLiteral("lbQuireformTitle"));
  auto* text = new QLabel(
      QStringLiteral("<p>Documents saved as HTML by word processors carry much more than their "
                     "text: style sheets for every paragraph, conditional comments, XML islands "
                     "and vendor attributes. Quireform, a sibling of this program, is made for "
                     "them:</p><ul><li>removes word-processor markup and namespaces</li>"
                     "<li>turns inline styles into a small shared style sheet</li>"
                     "<li>keeps tables, lists and pictures intact</li>"
                     "<li>cleans whole folders in one run</li></ul>"),
      page);
  text->setObjectName(QStringLiteral("lbQuireformFeatures"));
  text->setWordWrap(true);
  // The link goes to a page under the common homepage URL and is opened through the shared
  // shell-open helper.
  auto* link = new QLabel(QStringLiteral("<a href=\"%1\">Quireform's web page</a>")
                              .arg(TCommonObjects::HomepageUrl() + QStringLiteral("quireform/")),
                          page);
  link->setObjectName(QStringLiteral("lbQuireformLink"));
  link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  connect(link, &QLabel::linkActivated, this,
          [this](const QString& url) { TCommonObjects::Instance().ShellOpen(url, true, this); });
  auto* picture = new QLabel(page);
  picture->setPixmap(TCommonObjects::Instance().Image(img::Document).pixmap(48, 48));
  layout->addWidget(picture);
  layout->addWidget(title);
  layout->addWidget(text);
  layout->addWidget(link);
  layout->addStretch();
  return page;
}

void TConvOpt::ConnectChanges() {
  // Shared handler for controls whose change needs nothing but the change mark.
  auto mark = [this] { MarkChanged(nullptr); };
  // Every check box in the dialog: a toggle first updates which dependent controls are enabled,
  // then marks the change.
  for (QCheckBox* b : findChildren<QCheckBox*>())
    connect(b, &QCheckBox::toggled, this, [this, b] {
      UpdateEnabling();
      MarkChanged(b);
    });
  for (QLineEdit* e : findChildren<QLineEdit*>()) {
    // The result name is wired below to textEdited instead, so setting its text from code never
    // counts as the user's edit.
    if (e == edResultName_) continue;
    // Line edits inside combo boxes and spin boxes are skipped; those controls' own change signals
    // are connected below.
    if (qobject_cast<QComboBox*>(e->parentWidget()) || qobject_cast<QSpinBox*>(e->parentWidget()))
      continue;
    connect(e, &QLineEdit::textChanged, this, mark);
  }
  connect(edResultName_, &QLineEdit::textEdited, this, [this] {
    resultNameEdited_ = true;
    MarkChanged(edResultName_);
  });
  connect(seMaxIterCount_, &QSpinBox::valueChanged, this, mark);
  // commandTouched_ only notes that the user typed the command or clicked its box. It does not
  // mark a change, since the toggle and text signals above already do.
  connect(edCommandToExecute_, &QLineEdit::textEdited, this, [this] { commandTouched_ = true; });
  connect(cbExecuteCommand_, &QCheckBox::clicked, this, [this] { commandTouched_ = true; });
  connect(cbExecuteMode_, &QComboBox::currentIndexChanged, this, mark);
  connect(cbOutputExtension_, &QComboBox::editTextChanged, this, mark);
  for (QRadioButton* r : confirmation_) connect(r, &QRadioButton::toggled, this, mark);

  // The long hints: the mouse over the two controls shows them.
  for (QWidget* w : std::initializer_list<QWidget*>{pcPages_->widget(pgGeneral), pcPages_->widget(pgBatch),
                                                    cbBrowseResult_, rgConfirmationLevel_}) {
    // Mouse tracking sends move events without a button held, which eventFilter turns into hint
    // updates.
    w->setMouseTracking(true);
    w->installEventFilter(this);
  }
  for (QRadioButton* r : confirmation_) {
    r->setMouseTracking(true);
    r->installEventFilter(this);
  }
}

// Sets the change mark and drops the template choice when the user edits a control.
void TConvOpt::MarkChanged(QObject* sender) {
  // Nothing counts as a change while controls are filled from code.
  if (loading_) return;
  // With one result the title gets its mark on the first change; with several items the
  // constructor already set it.
  if (!changed_ && data_.resultInfo) setWindowTitle(caption_ + QStringLiteral(" *"));
  changed_ = true;
  // The settings no longer match a template.
  if (sender != cbTemplate_ && cbTemplate_->currentIndex() >= 0) cbTemplate_->setCurrentIndex(-1);
}

// Fill and WriteOptions both use this text. An empty stored extension shows as "html", and an
// unedited "html" is not written back as a real value.
QString TConvOpt::ExtensionText(const std::string& extension) const {
  // An empty extension gives results ending in ".html": the field says so.
  return extension.empty() ? QStringLiteral("html") : ToQ(extension);
}

// opening also sets up the result-name field and the directory group; a fill from a template
// passes false and leaves them alone. loading_ is saved and restored so a nested call keeps the
// caller's state.
void TConvOpt::Fill(const TOpt& opt, bool opening) {
  const bool wasLoading = loading_;
  loading_ = true;
  for (const ListBinding& b : lists_) b.edit->setText(ToQ((opt.*b.option).Text()));
  for (const UserOptionBinding& b : userOptions_) b.box->setChecked(opt.GlobalUserOptions.Contains(b.option));
  // A stored mode beyond the list shows as the last entry: with three entries, 5 gives index 2.
  cbExecuteMode_->setCurrentIndex(std::min<int>(opt.ExecuteMode, cbExecuteMode_->count() - 1));
  if (opening) {
    // No result info means several items are edited, so the name field is read-only and shows a
    // summary text.
    const bool one = data_.resultInfo != nullptr;
    edResultName_->setText(one ? ToQ(data_.resultInfo->ResultFileName()) : MultipleItemsText());
    edResultName_->setReadOnly(!one);
    edResultName_->setEnabled(one);
    btnResultName_->setEnabled(one);
    SetFieldColour(edResultName_, one);
    for (QWidget* w : gbDirectoryOptions_->findChildren<QWidget*>()) w->setEnabled(dirOptions_);
    gbDirectoryOptions_->setEnabled(dirOptions_);
    SetFieldColour(edFileMask_, dirOptions_);
    SetFieldColour(edExcludeFiles_, dirOptions_);
  }
  // Directory fields are filled only for a folder or several items. WriteOptions writes them only
  // then, so a single file keeps its stored values.
  if (dirOptions_) {
    cbProcessSubFolders_->setChecked(opt.ProcessSubFolders);
    cbPreserveDirStructure_->setChecked(opt.PreserveDirStructure);
    edFileMask_->setText(ToQ(opt.FileMask));
    edExcludeFiles_->setText(ToQ(opt.ExcludeFiles));
    cbOutputExtension_->setEditText(ExtensionText(opt.OutputExtension));
    // Remembered so WriteOptions can tell whether the user changed the extension text.
    shownExtension_ = opt.OutputExtension;
  }
  for (const BoolBinding& b : bools_) b.box->setChecked(opt.*(b.option));
  for (const TextBinding& b : texts_) b.edit->setText(ToQ(opt.*(b.option)));
  edBackupFolder_->setText(ToQ(opt.BackupFolder));
  seMaxIterCount_->setValue(opt.MaxIterCount);
  // Levels above 2 select the third button; a stored 5 checks button 2.
  const int level = std::min<int>(opt.ConfirmationLevel, 2);
  confirmation_[static_cast<size_t>(level)]->setChecked(true);
  UpdateEnabling();
  loading_ = wasLoading;
}

void TConvOpt::UpdateEnabling() {
  edBackupFolder_->setEnabled(cbCreateBackup_->isChecked());
  btnBackupFolder_->setEnabled(cbCreateBackup_->isChecked());
  cbDeleteUselessCRLF_->setEnabled(cbOptimizeWhiteSpace_->isChecked());
  edCommandToExecute_->setEnabled(cbExecuteCommand_->isChecked());
  cbExecuteMode_->setEnabled(cbExecuteCommand_->isChecked());
  // The overwrite rule: the question is moot when results are overwritten.
  rgConfirmationLevel_->setEnabled(!cbOverwriteWithoutPrompt_->isChecked());
  // Preserving the folder structure applies only to folder runs that include subfolders.
  cbPreserveDirStructure_->setEnabled(dirOptions_ && cbProcessSubFolders_->isChecked());
}

// The reverse of Fill: copies every bound control and the other shown fields into opt, leaving
// fields not shown as they were.
void TConvOpt::WriteOptions(TOpt& opt) const {
  for (const BoolBinding& b : bools_) opt.*(b.option) = b.box->isChecked();
  for (const TextBinding& b : texts_) opt.*(b.option) = FromQ(b.edit->text());
  for (const ListBinding& b : lists_) (opt.*b.option).SetText(FromQ(b.edit->text()));
  opt.MaxIterCount = static_cast<uint8_t>(seMaxIterCount_->value());
  // These four deletions are always cleared and neighboured-white-space deletion always set in the
  // default action, whatever opt held. Other actions keep their state.
  for (engine::TTagAction a : {engine::taDeleteTag, engine::taDeleteEndTag, engine::taDeleteOuterHTML,
                               engine::taDeleteIfEmpty})
    opt.DefaultAction.Exclude(a);
  opt.DefaultAction.Include(engine::taDeleteNeighbouredWhiteSpace);
  for (const UserOptionBinding& b : userOptions_) {
    if (b.box->isChecked()) opt.GlobalUserOptions.Include(b.option);
    else opt.GlobalUserOptions.Exclude(b.option);
  }
  // Numeric-entity replacement is always switched off in options written here, since no box on the
  // Actions page controls it.
  opt.GlobalUserOptions.Exclude(engine::uoReplaceNumericEntities);
  // currentIndex is -1 when nothing is selected; max keeps the stored mode at 0.
  opt.ExecuteMode = static_cast<engine::TExecuteMode>(std::max(cbExecuteMode_->currentIndex(), 0));
  // If no radio button is checked, the level keeps its old value.
  for (size_t i = 0; i < confirmation_.size(); ++i)
    if (confirmation_[i]->isChecked()) opt.ConfirmationLevel = static_cast<engine::TConfirmationLevel>(i);
  if (dirOptions_) {
    opt.ProcessSubFolders = cbProcessSubFolders_->isChecked();
    opt.PreserveDirStructure = cbPreserveDirStructure_->isChecked();
    opt.FileMask = FromQ(edFileMask_->text());
    opt.ExcludeFiles = FromQ(edExcludeFiles_->text());
    const QString ext = cbOutputExtension_->currentText();
    // An extension left as shown keeps what was stored (empty shows as html).
    if (ext != ExtensionText(shownExtension_)) opt.OutputExtension = FromQ(ext);
  }
  // The backup folder is stored trimmed, unlike the other text fields.
  opt.BackupFolder = FromQ(edBackupFolder_->text().trimmed());
  const int t = cbTemplate_->currentIndex();
  // No selection (-1) clears the template name. The index maps to the settings' list because
  // FillTemplateList adds the templates in that order.
  opt.TemplateName = t >= 0 ? data_.settings->Template(t)->Name() : std::string();
}

// Rebuilds the template combo from the settings and selects the template named select, if any.
void TConvOpt::FillTemplateList(const QString& select) {
  const bool wasLoading = loading_;
  loading_ = true;
  {
    // The first item added would be picked on its own and fill the controls
    // from its template.
    const QSignalBlocker quiet(cbTemplate_);
    cbTemplate_->clear();
    const options::TCommonSettings& s = *data_.settings;
    for (int i = 0; i < s.Templates().Count(); ++i) cbTemplate_->addItem(ToQ(s.Template(i)->Name()));
    // An empty name selects nothing (-1).
    const int found = select.isEmpty() ? -1 : options::FindTemplate(s, FromQ(select));
    // Keeping lastTemplate_ equal to the selection stops TemplateSelected from refilling the
    // controls from that template.
    lastTemplate_ = found;
    cbTemplate_->setCurrentIndex(found);
  }
  loading_ = wasLoading;
  // Called after the blocker ends so the description and the delete button follow the new
  // selection.
  TemplateSelected();
}

void TConvOpt::TemplateSelected() {
  const int index = cbTemplate_->currentIndex();
  const options::TOptTemplate* t = index >= 0 ? data_.settings->Template(index) : nullptr;
  btnDeleteTemplate_->setEnabled(t && !t->BuiltIn());
  lbTemplateDescription_->setText(t ? ToQ(t->Description) : QString());
  // Controls are refilled only when the selection moves to a different template, not when the list
  // is rebuilt or the same template is reselected.
  if (t && index != lastTemplate_) {
    if (const auto* opt = dynamic_cast<const TOpt*>(t->Opt())) Fill(*opt, false);
  }
  lastTemplate_ = index;
  // cbTemplate_ as sender keeps the selection. During loading MarkChanged does nothing.
  if (t) MarkChanged(cbTemplate_);
}

bool TConvOpt::SaveTemplates() {
  // An empty file name means the default options file.
  const std::string file =
      data_.optionsFileName.empty() ? options::DefaultOptionsFileName() : data_.optionsFileName;
  return options::SaveOptionsFile(*data_.settings, file, options::kOptionsSection, true,
                                  [](const std::string& message) { Boxes().ShowError(message); });
}

void TConvOpt::DeleteTemplate() {
  const int index = cbTemplate_->currentIndex();
  if (index < 0) return;
  options::TOptTemplate* t = data_.settings->Template(index);
  // Built-in templates are never deleted; TemplateSelected also disables the button for them.
  if (t->BuiltIn()) return;
  const QString text =
      ToQ(core::Format("Are you sure you want to delete template \"%s\" ?", {t->Name()}));
  // Only Yes deletes; No and Cancel both keep the template.
  if (Boxes().MessageBox(this, text, TMsgDlgType::mtConfirmation, mbYesNoCancel) != TModalResult::mrYes)
    return;
  data_.settings->Templates().Delete(index);
  SaveTemplates();
  // The rebuilt list selects nothing, which leaves the controls showing what they held.
  FillTemplateList({});
}

void TConvOpt::SaveTemplate() {
  int index = cbTemplate_->currentIndex();
  QString name;
  QString description;
  // A negative index after the editor means a new template is created; otherwise the template at
  // index is overwritten.
  if (!EditTemplateData(*data_.settings, index, name, description, this)) return;
  options::TOptTemplate* t = nullptr;
  if (index < 0) {
    t = new options::TOptTemplate();
    data_.settings->Templates().Add(t);
  } else {
    t = data_.settings->Template(index);
  }
  t->Description = FromQ(description);
  auto& opt = static_cast<TOpt&>(*t->Opt());
  // What the dialog does not show comes from the options being edited.
  opt.Assign(Opt());
  // The shown controls then overwrite their part, so the template holds a complete option set.
  WriteOptions(opt);
  opt.TemplateName = FromQ(name);
  SaveTemplates();
  FillTemplateList({});
  // Picking the stored template counts as a change, so that OK names it.
  lastTemplate_ = options::FindTemplate(*data_.settings, FromQ(name));
  // With lastTemplate_ already at this index, TemplateSelected does not refill the controls; it
  // only marks the change.
  cbTemplate_->setCurrentIndex(lastTemplate_);
}

// Opens the chooser in the folder of the current name, or with no start folder if that folder does
// not exist. For "out/a.html" it starts in "out" and proposes "out/a.html".
void TConvOpt::BrowseResult() {
  const QString field = edResultName_->text().trimmed();
  QString start = QFileInfo(field).isDir() ? field : QFileInfo(field).path();
  const bool startsInFolder = QFileInfo(start).isDir();
  if (!startsInFolder) start.clear();
  // A folder result needs a folder chooser; a single file gets a save dialog with an html default
  // suffix.
  if (data_.resultInfo && data_.resultInfo->IsFolder) {
    const QString folder = Boxes().ExistingDirectory(this, QStringLiteral("Select destination folder"), start);
    if (!folder.isEmpty()) edResultName_->setText(folder);
  } else {
    TFileDialogRequest request;
    request.title = QStringLiteral("Save resulted HTML document to");
    request.filter = QtFilter(QStringLiteral("HTML - files (*.html;*.htm)|*.html;*.htm|All files (*.*)|*.*"));
    request.defaultSuffix = QStringLiteral("html");
    request.directory = start;
    if (startsInFolder) request.fileName = field;
    const QString chosen = Boxes().SaveFileName(this, request).trimmed();
    if (!chosen.isEmpty()) edResultName_->setText(chosen);
  }
  // Even a cancelled chooser counts as an edit of the result name.
  resultNameEdited_ = true;
  MarkChanged(edResultName_);
}

// If the backup field holds no existing folder, suggests a "Backup" folder beside the result:
// "out/a.html" gives "out/Backup".
void TConvOpt::BrowseBackupFolder() {
  QString start = edBackupFolder_->text().trimmed();
  if (!QFileInfo(start).isDir()) {
    QString result = edResultName_->text().trimmed();
    if (!QFileInfo(result).isDir()) result = QFileInfo(result).path();
    start = result + QStringLiteral("/Backup");
  }
  const QString folder =
      Boxes().ExistingDirectory(this, QStringLiteral("Select destination folder for backup"), start);
  if (!folder.isEmpty()) edBackupFolder_->setText(folder);
}

// Only a single-file result needs a name: non-empty, with a file part, and not an existing folder.
// For example "out/" fails because its file name part is empty.
bool TConvOpt::CheckResultName() {
  if (!data_.resultInfo || data_.resultInfo->IsFolder) return true;
  const QString name = edResultName_->text().trimmed();
  const QFileInfo info(name);
  if (!name.isEmpty() && !info.fileName().isEmpty() && !info.isDir()) return true;
  Boxes().Error(this, QStringLiteral("Please enter name for output file"));
  ShowPage(pgGeneral);
  edResultName_->setFocus();
  return false;
}

// Each "name=replacement" pair whose replacement is longer than its name stops OK, and the first
// such pair is reported, counting from 1. "b=strong" fails (6 > 1), "strong=b" passes, and a pair
// without "=" has an empty replacement and passes.
bool TConvOpt::CheckReplacements() {
  QLineEdit* edit = nullptr;
  for (const ListBinding& b : lists_)
    if (b.option == &TOpt::Replacements) edit = b.edit;
  const QStringList pairs = SplitTagListText(edit->text());
  for (int i = 0; i < pairs.size(); ++i) {
    const int eq = pairs[i].indexOf(QLatin1Char('='));
    const QString name = (eq < 0 ? pairs[i] : pairs[i].left(eq)).trimmed();
    const QString replacement = (eq < 0 ? QString() : pairs[i].mid(eq + 1)).trimmed();
    if (replacement.size() <= name.size()) continue;
    Boxes().Error(this, DisplayText(core::Format(kReplacementTooLong,
                                                 {i + 1, FromQ(replacement), FromQ(name)})));
    ShowPage(pgReplacements);
    edit->setFocus();
    return false;
  }
  return true;
}

// The keep delimiters must parse. The first parse error is shown and focus goes to the field.
bool TConvOpt::CheckKeepDelimiters() {
  std::vector<std::string> errors;
  if (engine::ParseKeepDelimiters(FromQ(edKeepDelimiters_->text()), nullptr, &errors)) return true;
  Boxes().Error(this, QStringLiteral("Keep template regions: %1.\nPlease correct this before proceeding.")
                          .arg(ToQ(errors.front())));
  ShowPage(pgActions);
  edKeepDelimiters_->setFocus();
  return false;
}

void TConvOpt::accept() {
  // On any failed check the dialog stays open on the page of the failing field.
  if (!CheckResultName() || !CheckReplacements() || !CheckKeepDelimiters()) return;
  data_.changed = changed_;
  data_.resultNameEdited = resultNameEdited_;
  data_.pageIndex = CurrentPage();
  // A single-file name without a suffix gets ".html": "out/page" becomes "out/page.html". Folder
  // names are stored as typed.
  if (engine::TResultInfo* ri = data_.resultInfo) {
    QString name = edResultName_->text().trimmed();
    if (!ri->IsFolder && QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".html");
    ri->SetResultFileName(FromQ(name));
  }
  // An unchanged dialog leaves the options exactly as they were.
  if (changed_) WriteOptions(Opt());
  // A command typed or switched on here is the user's own.
  if (commandTouched_ && cbExecuteCommand_->isChecked())
    TCommandQuestion::Instance().CommandEntered(FromQ(edCommandToExecute_->text()));
  // The hint popup is hidden before closing on both OK and Cancel.
  popup_->HidePopup();
  QDialog::accept();
}

void TConvOpt::reject() {
  popup_->HidePopup();
  QDialog::reject();
}

int TConvOpt::CurrentPage() const { return pcPages_->currentIndex(); }

void TConvOpt::ShowPage(int page) {
  // An out-of-range or hidden page falls back to General, so a request for Batch in convert mode
  // lands there.
  if (page < 0 || page >= pgCount || navButtons_[static_cast<size_t>(page)]->isHidden()) page = pgGeneral;
  pcPages_->setCurrentIndex(page);
  navButtons_[static_cast<size_t>(page)]->setChecked(true);
  if (!HintsOn()) popup_->HidePopup();
}

// Steps with wrap-around and skips hidden buttons. From page 0 with delta -1, (0 - 1 + 6) % 6
// gives 5, the last page.
void TConvOpt::StepPage(int delta) {
  int page = CurrentPage();
  for (int i = 0; i < pgCount; ++i) {
    page = (page + delta + pgCount) % pgCount;
    if (!navButtons_[static_cast<size_t>(page)]->isHidden()) break;
  }
  ShowPage(page);
}

// Hints exist only on the General and Batch pages; elsewhere the popup stays hidden.
bool TConvOpt::HintsOn() const {
  const int page = CurrentPage();
  return page == pgGeneral || page == pgBatch;
}

// Shows the hint of the control under the global cursor position, if it has one.
void TConvOpt::UpdateHint(const QPoint& global) {
  if (!HintsOn()) return;
  auto over = [&global](QWidget* w) {
    return w->isVisible() && w->rect().contains(w->mapFromGlobal(global));
  };
  QWidget* owner = nullptr;
  QString text;
  // The browse hint appears only for a folder or several items. The confirmation hint appears only
  // while that group is disabled, that is while overwrite without prompt is on.
  if (dirOptions_ && over(cbBrowseResult_)) {
    owner = cbBrowseResult_;
    text = QLatin1String(kBrowseResultHint);
  } else if (!rgConfirmationLevel_->isEnabled() && over(rgConfirmationLevel_)) {
    owner = rgConfirmationLevel_;
    text = QLatin1String(kConfirmationHint);
  }
  if (!owner) return;
  hintOwner_ = owner;
  popup_->ShowAt(global.x(), global.y(), text);
  // The timer checks every 200 ms and hides the popup once the cursor leaves the owning control.
  hintTimer_->start();
}

void TConvOpt::HideHintIfLeft() {
  if (!popup_->IsPopupVisible()) {
    hintTimer_->stop();
    return;
  }
  // A missing owner or a cursor outside it hides the popup and stops polling.
  if (!hintOwner_ || !hintOwner_->rect().contains(hintOwner_->mapFromGlobal(QCursor::pos()))) {
    popup_->HidePopup();
    hintTimer_->stop();
  }
}

// Every mouse move over a watched widget updates the hint; a click on the General or Batch page
// background hides it.
bool TConvOpt::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove) {
    UpdateHint(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
  } else if (event->type() == QEvent::MouseButtonPress &&
             (watched == pcPages_->widget(pgGeneral) || watched == pcPages_->widget(pgBatch))) {
    popup_->HidePopup();
  }
  // Events are always passed on, so the watched widgets still receive them.
  return QDialog::eventFilter(watched, event);
}

void TConvOpt::keyPressEvent(QKeyEvent* event) {
  // With a hint showing, Escape closes only the hint, not the dialog.
  if (event->key() == Qt::Key_Escape && popup_->IsPopupVisible()) {
    popup_->HidePopup();
    return;
  }
  if (event->key() == Qt::Key_F1) {
    TCommonObjects::Instance().HelpRequest(HelpContext(CurrentPage()), this);
    return;
  }
  QDialog::keyPressEvent(event);
}

void TConvOpt::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The checked navigation button is synced to the current page, and enabling is refreshed from
  // the boxes' current state.
  navButtons_[static_cast<size_t>(CurrentPage())]->setChecked(true);
  UpdateEnabling();
}

void TConvOpt::hideEvent(QHideEvent* event) {
  popup_->HidePopup();
  hintTimer_->stop();
  QDialog::hideEvent(event);
}

// Runs the dialog modally through the shared message-box service and reports whether it was
// accepted; accept has already written back into data by then.
bool EditCleaningOptions(TConvOptData& data, batch::TBatchConvOpt* /*project*/, TConvOptMode mode,
                         QWidget* parent) {
  TConvOpt dialog(data, mode, parent);
  return Boxes().Exec(&dialog) == QDialog::Accepted;
}

}  // namespace pellucid::ui
