/*
 * Builds the default external edit command from the desktop's MIME settings and desktop entries,
 * registers the persistent options, and implements the statistics tree and its commands.
 * TStatisticsModel flattens nested TestRec rows into a node vector: each QModelIndex carries its
 * node number as its internal id, and each node caches its display text and icon on first use.
 * TStatisticsSaver binds a tree view to that model and builds the context menu in AttachTree.
 * UpdateMenu recomputes which commands apply to the current row, and the command methods act on
 * that row's file. UpdateMenu does nothing until AttachTree has created the menu.
 */
#include "ui/batch/StatisticsView.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>
#include <QStandardPaths>
#include <QTreeView>

#include "batch/AggrConvOpt.h"
#include "batch/StatisticsCheck.h"
#include "core/Messages.h"
#include "engine/Statistics.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "ui/common/IconList.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/QtText.h"

namespace pellucid::ui {

namespace msg = core::msg;

namespace {

// The program of a desktop entry's Exec line, without its field codes.
QString ProgramOfDesktopEntry(const QString& entry) {
  // locate returns the first matching file across the applications directories, or an empty string
  // when none has the entry.
  const QString path =
      QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entry);
  QFile file(path);
  // An empty path or an unreadable file yields an empty program, which DefaultEditCommand turns
  // into the xdg-open fallback.
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  bool inEntry = false;
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    // Every group header resets the flag, so only Exec lines inside [Desktop Entry] count; an Exec
    // line under a later action group is skipped.
    if (line.startsWith(QLatin1Char('['))) inEntry = line == QStringLiteral("[Desktop Entry]");
    if (!inEntry || !line.startsWith(QStringLiteral("Exec="))) continue;
    // mid(5) drops "Exec=". Only the first split argument is kept, so field codes that follow the
    // program, as in "Exec=gedit %U", never reach the result.
    const auto args = platform::SplitCommandLine(FromQ(line.mid(5)));
    if (!args.empty()) return ToQ(args.front());
  }
  return {};
}

// The desktop entry that the user's MIME settings name first for plain text.
QString DefaultTextEntry() {
  // The list order sets precedence: configuration directories first, then each applications
  // directory's mimeapps.list before its defaults.list. The first text/plain line found in any
  // file wins.
  QStringList lists;
  for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
    lists << dir + QStringLiteral("/mimeapps.list");
  for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
    lists << dir + QStringLiteral("/mimeapps.list") << dir + QStringLiteral("/defaults.list");
  for (const QString& list : lists) {
    QFile file(list);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
    bool inDefaults = false;
    while (!file.atEnd()) {
      const QString line = QString::fromUtf8(file.readLine()).trimmed();
      // Group tracking as in ProgramOfDesktopEntry: only lines under [Default Applications] are
      // read.
      if (line.startsWith(QLatin1Char('[')))
        inDefaults = line == QStringLiteral("[Default Applications]");
      else if (inDefaults && line.startsWith(QStringLiteral("text/plain=")))
        return line.mid(11).split(QLatin1Char(';'), Qt::SkipEmptyParts).value(0);
    }
  }
  return {};
}

// A program name as one argument of a command template.
QString QuotedProgram(const QString& program) {
  // A name without space, quote or tab goes into the template unchanged.
  if (!program.contains(QLatin1Char(' ')) && !program.contains(QLatin1Char('"')) &&
      !program.contains(QLatin1Char('\t')))
    return program;
  QString quoted = program;
  // Embedded quotes are doubled before wrapping, so my"ed becomes "my""ed".
  quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace

std::string DefaultEditCommand() {
  const QString entry = DefaultTextEntry();
  const QString program = entry.isEmpty() ? QString() : ProgramOfDesktopEntry(entry);
  // With no entry or no program found, the command falls back to xdg-open with the file
  // placeholder.
  if (program.isEmpty()) return "xdg-open !.!";
  return FromQ(QuotedProgram(program)) + " !.!";
}

const core::ClassInfo& TStatisticsSaverOptions::StaticClassInfo() {
  using T = TStatisticsSaverOptions;
  // Built once on the first call; it stores EditCommand under the class name TStatisticsSaver.
  static const core::ClassInfo info =
      core::ClassBuilder<T>("TStatisticsSaver").WideStr("EditCommand", &T::EditCommand).Build();
  return info;
}

// ---------------------------------------------------------------------------

void TStatisticsModel::SetRows(std::vector<batch::TestRec> rows) {
  // The reset brackets the rebuild so that views drop every index, because indexes hold node
  // numbers into nodes_, which is rebuilt.
  beginResetModel();
  rows_ = std::move(rows);
  nodes_.clear();
  top_.clear();
  // The rows are moved in before nodes are built, since each node points into rows_. rows_ must
  // not be reshaped later without another SetRows.
  AddNodes(rows_, -1);
  endResetModel();
}

void TStatisticsModel::DetachStatistics() {
  // An iterative depth-first walk clears statistics on rows at every depth. The vectors are not
  // resized, so the nodes' rec pointers stay valid.
  std::vector<batch::TestRec*> stack;
  for (batch::TestRec& row : rows_) stack.push_back(&row);
  while (!stack.empty()) {
    batch::TestRec* row = stack.back();
    stack.pop_back();
    row->statistics = nullptr;
    for (batch::TestRec& child : row->children) stack.push_back(&child);
  }
}

void TStatisticsModel::AddNodes(const std::vector<batch::TestRec>& rows, int parent) {
  for (size_t i = 0; i < rows.size(); ++i) {
    // Pre-order numbering: a node gets its number before its children. For rows A{A1,A2},B the
    // nodes are A=0, A1=1, A2=2, B=3.
    const int number = static_cast<int>(nodes_.size());
    // row is the position among siblings, which parent() hands to createIndex. The cache starts
    // empty.
    nodes_.push_back(Node{&rows[i], parent, static_cast<int>(i), {}, false, {}, -1});
    if (parent < 0)
      top_.push_back(number);
    else
      nodes_[static_cast<size_t>(parent)].children.push_back(number);
    AddNodes(rows[i].children, number);
  }
}

const batch::TestRec* TStatisticsModel::Row(const QModelIndex& index) const {
  if (!index.isValid()) return nullptr;
  // internalId is the node number that index() and parent() put into createIndex.
  return nodes_[index.internalId()].rec;
}

const engine::TStatistics* TStatisticsModel::TopStatistics() const {
  return rows_.empty() ? nullptr : rows_.front().statistics;
}

const engine::TStatistics* TStatisticsModel::RowStatistics(const QModelIndex& index) const {
  if (!index.isValid()) return nullptr;
  // Walks up the parent chain to the first node with statistics: a child without statistics under
  // node 0 gets node 0's.
  for (int n = static_cast<int>(index.internalId()); n >= 0; n = nodes_[static_cast<size_t>(n)].parent)
    if (const engine::TStatistics* s = nodes_[static_cast<size_t>(n)].rec->statistics) return s;
  // After DetachStatistics every row is cleared, so this also yields null.
  return TopStatistics();
}

QModelIndex TStatisticsModel::NewestIndex() const {
  if (top_.empty()) return {};
  // Only the first top row's children are searched, from last to first; without any child carrying
  // statistics, the first top row itself is returned.
  const int topNode = top_.front();
  const Node& node = nodes_[static_cast<size_t>(topNode)];
  for (auto it = node.children.rbegin(); it != node.children.rend(); ++it)
    if (nodes_[static_cast<size_t>(*it)].rec->statistics)
      return createIndex(nodes_[static_cast<size_t>(*it)].row, 0, static_cast<quintptr>(*it));
  return createIndex(0, 0, static_cast<quintptr>(topNode));
}

QModelIndex TStatisticsModel::index(int row, int column, const QModelIndex& parent) const {
  // The model has a single column; other columns and negative rows give an invalid index.
  if (column != 0 || row < 0) return {};
  const std::vector<int>& list =
      parent.isValid() ? nodes_[parent.internalId()].children : top_;
  // A row past the end of the sibling list gives an invalid index rather than reading out of
  // range.
  if (row >= static_cast<int>(list.size())) return {};
  return createIndex(row, 0, static_cast<quintptr>(list[static_cast<size_t>(row)]));
}

QModelIndex TStatisticsModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  const int p = nodes_[child.internalId()].parent;
  // Top-level nodes report an invalid parent, the model's root.
  if (p < 0) return {};
  return createIndex(nodes_[static_cast<size_t>(p)].row, 0, static_cast<quintptr>(p));
}

int TStatisticsModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return static_cast<int>(top_.size());
  return static_cast<int>(nodes_[parent.internalId()].children.size());
}

int TStatisticsModel::columnCount(const QModelIndex&) const { return 1; }

void TStatisticsModel::LookUp(const Node& node) const {
  // The fields are mutable so that the const data() can fill the cache once per node.
  if (node.looked) return;
  node.looked = true;
  QString text = ToQ(batch::RowDisplayText(*node.rec));
  // One trailing CRLF is dropped and the rest become LF, so "a\r\nb\r\n" displays as "a\nb".
  if (text.endsWith(QStringLiteral("\r\n"))) text.chop(2);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  node.text = text;
  const int icon = batch::RowDisplayIcon(*node.rec);
  // A shell icon is resolved from the row's file name; kRowIconNone maps to -1, for which data()
  // returns no decoration.
  if (icon == batch::kRowIconShell)
    node.icon = TIconList::Instance().IconIndexForFile(0, ToQ(node.rec->fileName));
  else
    node.icon = icon == batch::kRowIconNone ? -1 : icon;
}

QVariant TStatisticsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const Node& node = nodes_[index.internalId()];
  if (role == Qt::DisplayRole) {
    LookUp(node);
    return node.text;
  }
  if (role == Qt::DecorationRole) {
    LookUp(node);
    return node.icon >= 0 ? QVariant(TIconList::Instance().Icon(node.icon)) : QVariant();
  }
  return {};
}

// ---------------------------------------------------------------------------

TStatisticsSaver::TStatisticsSaver(TStatisticsSaverOptions& options, QObject* parent)
    : QObject(parent), options_(options), model_(new TStatisticsModel(this)) {}

void TStatisticsSaver::AttachTree(QTreeView* tree, bool showBrowseAndEdit, bool showRestore) {
  // A different tree gets a new menu parented to it, and menu_ then points to that menu.
  if (tree == tree_) return;
  tree_ = tree;
  showBrowseAndEdit_ = showBrowseAndEdit;
  showRestore_ = showRestore;
  tree_->setModel(model_);
  tree_->setHeaderHidden(true);
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  menu_ = new QMenu(tree_);
  menu_->setObjectName(QStringLiteral("pmItemInfo"));
  // The object name is what Action() looks up later. visible hides commands the caller does not
  // offer; UpdateMenu only changes the enabled state.
  auto add = [this](const char* name, const QString& caption, void (TStatisticsSaver::*command)(),
                    bool visible = true) {
    QAction* a = menu_->addAction(caption);
    a->setObjectName(QLatin1String(name));
    a->setVisible(visible);
    connect(a, &QAction::triggered, this, command);
    return a;
  };
  menu_->setDefaultAction(add("miOpen", QStringLiteral("Open"), &TStatisticsSaver::Open));
  add("miOpenInBrowser", QStringLiteral("Open in the Built-In Browser"),
      &TStatisticsSaver::OpenBuiltInBrowser, showBrowseAndEdit);
  add("miOpenFolder", QStringLiteral("Open Containing Folder"),
      &TStatisticsSaver::OpenContainingFolder);
  menu_->addSeparator();
  add("miEditExternal", QStringLiteral("Edit HTML in the External Editor"),
      &TStatisticsSaver::EditExternal, showBrowseAndEdit);
  add("miEditBuiltIn", QStringLiteral("Edit in the Built-In Editor"), &TStatisticsSaver::EditBuiltIn,
      showBrowseAndEdit);
  add("miCompareWithOriginal", QStringLiteral("Compare with Original"),
      &TStatisticsSaver::CompareWithOriginal, showBrowseAndEdit);
  add("miRestore", QStringLiteral("Restore"), &TStatisticsSaver::Restore, showRestore);
  // The menu is refreshed for the current row before each popup; pos is in viewport coordinates,
  // so it is mapped to global ones.
  connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    UpdateMenu();
    menu_->popup(tree_->viewport()->mapToGlobal(pos));
  });
  // Double-click and Enter open the row's file.
  connect(tree_, &QTreeView::activated, this, [this] {
    UpdateMenu();
    // Activation applies the same rule as the menu, so activating a row whose file does not exist
    // does nothing.
    if (Action("miOpen")->isEnabled()) Open();
  });
}

QAction* TStatisticsSaver::Action(const char* name) const {
  // Returns null before AttachTree has built the menu.
  return menu_ ? menu_->findChild<QAction*>(QLatin1String(name)) : nullptr;
}

void TStatisticsSaver::Expand(const QModelIndex& select) {
  if (!tree_) return;
  // The first top row is always expanded; with no selection, the view scrolls to that row.
  const QModelIndex top = model_->index(0, 0);
  tree_->expand(top);
  if (select.isValid()) {
    tree_->setCurrentIndex(select);
    tree_->scrollTo(select);
  } else {
    tree_->scrollTo(top);
  }
}

void TStatisticsSaver::ShowItem(const batch::TAggrConvOpt* item) {
  // Null always clears the tree; the same non-null item is skipped until Forget or another item
  // clears shown_.
  if (item && item == shown_) return;
  shown_ = item;
  if (!item) {
    model_->SetRows({});
    return;
  }
  model_->SetRows(rowsMaker_.ItemRows(item->RI.InputFileName, item->Statistics(), item->StatisticsDamage));
  Expand({});
}

void TStatisticsSaver::ShowStatistics(const engine::TStatistics* statistics) {
  // These rows belong to no item, so Compare with Original stays disabled.
  shown_ = nullptr;
  std::vector<batch::TestRec> rows;
  if (statistics) {
    // The damage text is computed from the statistics here, whereas ShowItem takes the item's
    // stored StatisticsDamage.
    const std::string damage = batch::StatisticsDamage(*statistics);
    rows = rowsMaker_.ItemRows(statistics->InputFileName, statistics, damage);
  }
  model_->SetRows(std::move(rows));
  Expand({});
}

void TStatisticsSaver::ShowText(const QString& text) {
  shown_ = nullptr;
  // A lone row with text and no file name, so every file command stays disabled; the tree is not
  // expanded.
  std::vector<batch::TestRec> rows(1);
  rows.front().text = FromQ(text);
  model_->SetRows(std::move(rows));
}

void TStatisticsSaver::Forget() { shown_ = nullptr; }

void TStatisticsSaver::DetachStatistics() {
  shown_ = nullptr;
  model_->DetachStatistics();
}

QModelIndex TStatisticsSaver::Current() const {
  return tree_ ? tree_->currentIndex() : QModelIndex();
}

void TStatisticsSaver::UpdateMenu() {
  if (!menu_) return;
  const QModelIndex current = Current();
  const batch::TestRec* row = model_->Row(current);
  const bool hasFile = row && !row->fileName.empty();
  const QString file = hasFile ? ToQ(row->fileName) : QString();
  const QFileInfo info(file);
  // For a deleted output file whose folder remains, Open Containing Folder is enabled and Open is
  // not.
  const bool folderExists = hasFile && info.absoluteDir().exists();
  const bool open = folderExists && info.isFile();
  const auto category = row ? row->category : engine::oftNone;
  Action("miOpen")->setEnabled(open);
  Action("miOpenFolder")->setEnabled(folderExists);
  // Browsing needs both a matching category and the matching handler set; other categories never
  // browse.
  const bool browsable = category == engine::oftHTML ? static_cast<bool>(OnBrowseFile)
                         : category == engine::oftImage ? static_cast<bool>(OnBrowseImage)
                                                         : false;
  Action("miOpenInBrowser")->setEnabled(open && browsable);
  Action("miEditExternal")->setEnabled(open && category == engine::oftHTML);
  Action("miEditBuiltIn")->setEnabled(open && OnEditFileIfNotAlready &&
                                      (category == engine::oftHTML || category == engine::oftCSS ||
                                       category == engine::oftJavaScript));
  const engine::TStatistics* statistics = model_->RowStatistics(current);
  // Restore applies only to the backup file of an HTML optimize run, that is, the row's file must
  // equal BackupFile.
  const bool restore = hasFile && statistics && category == engine::oftHTML &&
                       statistics->StatisticsType == engine::stHtmlOptimize &&
                       !statistics->BackupFile.empty() && row->fileName == statistics->BackupFile;
  Action("miRestore")->setEnabled(restore);
  Action("miCompareWithOriginal")
      ->setEnabled(OnCompareWithOriginal && shown_ && shown_->Statistics());
}

void TStatisticsSaver::Open() {
  const batch::TestRec* row = model_->Row(Current());
  if (!row || row->fileName.empty()) return;
  int error = 0;
  // The error code from ShellOpen is not shown in the message.
  if (!platform::ShellOpen(row->fileName, error))
    Boxes().Error(tree_, ToQ(core::FormatMessage(msg::sErrorOpening, {row->fileName})));
}

void TStatisticsSaver::OpenContainingFolder() {
  const batch::TestRec* row = model_->Row(Current());
  if (!row || row->fileName.empty()) return;
  const std::string folder = platform::ExtractFileDir(row->fileName);
  int error = 0;
  if (!platform::ShellOpen(folder, error))
    Boxes().Error(tree_, ToQ(core::FormatMessage(msg::sErrorOpening, {folder})));
}

void TStatisticsSaver::EditExternal() {
  const batch::TestRec* row = model_->Row(Current());
  if (!row || row->fileName.empty()) return;
  int showCode = 0;
  // The stored EditCommand template is run with the row's file name.
  if (!platform::RunCommandTemplate(0, options_.EditCommand, row->fileName, showCode))
    Boxes().Error(tree_, ToQ(core::FormatMessage(msg::sErrorEditing, {row->fileName})));
}

void TStatisticsSaver::OpenBuiltInBrowser() {
  const QModelIndex current = Current();
  const batch::TestRec* row = model_->Row(current);
  if (!row) return;
  // Image rows go to OnBrowseImage and every other category to OnBrowseFile.
  const TFileHandler& handler = row->category == engine::oftImage ? OnBrowseImage : OnBrowseFile;
  if (handler) handler(row->fileName, row->encoding, model_->RowStatistics(current), model_->TopStatistics());
}

void TStatisticsSaver::EditBuiltIn() {
  const QModelIndex current = Current();
  const batch::TestRec* row = model_->Row(current);
  if (row && OnEditFileIfNotAlready)
    OnEditFileIfNotAlready(row->fileName, row->encoding, model_->RowStatistics(current),
                           model_->TopStatistics());
}

void TStatisticsSaver::CompareWithOriginal() {
  if (shown_ && OnCompareWithOriginal) OnCompareWithOriginal(*shown_);
}

void TStatisticsSaver::Restore() {
  // The enabled rule is recomputed here, and the guard ensures that statistics below is not null,
  // since restore requires it.
  UpdateMenu();
  if (!Action("miRestore")->isEnabled()) return;
  const engine::TStatistics* statistics = model_->RowStatistics(Current());
  // An input edited since the run would be lost without a word.
  if (batch::InputChangedSinceRun(*statistics) &&
      !Boxes().Confirm(tree_, QStringLiteral("The file %1 was changed after it was processed.\n"
                                             "Replace it with the backup copy %2?")
                                  .arg(ToQ(statistics->InputFileName), ToQ(statistics->BackupFile))))
    return;
  int error = 0;
  // On failure, the error code filled in by RestoreFromBackup goes into the message.
  if (batch::RestoreFromBackup(*statistics, error))
    Boxes().Information(tree_, ToQ(core::FormatMessage(msg::sFileRestored, {statistics->InputFileName})));
  else
    Boxes().Error(tree_, ToQ(core::FormatMessage(msg::sErrorRestoringM,
                                                 {statistics->InputFileName, error})));
}

}  // namespace pellucid::ui
