#pragma once

// What every window shares: the one picture list (by index), the Help menu
// and help pages, opening addresses with the desktop, and the hooks through
// which the Help menu reaches the windows that other parts of the program
// provide (About, update check, debug log settings).

#include <QIcon>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "ui/common/BrowserList.h"

class QMenu;
class QMenuBar;
class QWidget;

namespace pellucid::batch {
class TBatchConvOpt;
}
namespace pellucid::options {
class TCommandLineOptions;
}

namespace pellucid::ui {

// Indexes of the picture list. The list's positions are what menus, trees
// and stored records use; a disabled command shows the picture after its own.
namespace img {
inline constexpr int About = 0;
inline constexpr int OpenProject = 2;
inline constexpr int Notice = 3;
inline constexpr int Error = 4;  // also "missing"
inline constexpr int Missing = 4;
inline constexpr int Information = 5;
inline constexpr int Unchecked = 7;
inline constexpr int NoImage = 8;
inline constexpr int Help = 9;
inline constexpr int SaveProject = 10;
inline constexpr int Homepage = 12;
inline constexpr int EMail = 13;
inline constexpr int Checked = 14;
inline constexpr int AddFiles = 16;
inline constexpr int AddFolder = 18;
inline constexpr int MoveUp = 20;
inline constexpr int MoveDown = 22;
inline constexpr int Delete = 24;
inline constexpr int OptimizeSelected = 26;
inline constexpr int EditSelected = 28;
inline constexpr int OptimizeAll = 30;
inline constexpr int EditDefault = 32;
inline constexpr int InProgress = 34;
inline constexpr int Converted = 36;
inline constexpr int Cancelled = 38;
inline constexpr int Skipped = 40;
inline constexpr int TimedOut = 42;
inline constexpr int NewProject = 44;
inline constexpr int Settings = 46;
inline constexpr int FatalError = 47;
inline constexpr int Tray = 48;
inline constexpr int Folder = 50;
inline constexpr int Document = 52;
inline constexpr int Browse = 54;
inline constexpr int EditSource = 56;
inline constexpr int CheckForUpdates = 103;
inline constexpr int Count = 106;
}  // namespace img

// The picture of an item's processing state (0 idle ... 10 skipped).
int ItemStateImage(int state);

// The program's own icon (window, tray, About) from the program's
// resources, in every size they hold.
QIcon ProgramIcon();

class TCommonObjects {
 public:
  static TCommonObjects& Instance();

  // The picture at `index` of the list: from the desktop's icon theme, or
  // drawn here when the theme has none, so that a bare system shows
  // pictures too. Out of range: an empty icon.
  QIcon Image(int index) const;
  int ImageCount() const { return img::Count; }

  // Adds a fresh copy of the Help menu to `menuBar` (after its menus) and
  // returns it; its items carry object names ("miHelpTopics", ...).
  QMenu* InsertSharedHelpMenu(QMenuBar* menuBar, QWidget* owner);
  // Copies the shared items' enabled and visible state onto a copy.
  void RefreshHelpMenu(QMenu* copy) const;
  void SetDebugMenuVisible(bool visible) { debugMenuVisible_ = visible; }
  bool DebugMenuVisible() const { return debugMenuVisible_; }

  // The help page of a context, and opening it. A missing page shows
  // "Unable to locate help file" with the page's path.
  QString HelpFolder() const;
  QString HelpPage(int context) const;
  void HelpRequest(int context, QWidget* parent);

  // Opens an address or file with the desktop; with `report`, a failure is
  // shown as "Unable to open %s.".
  bool ShellOpen(const QString& address, bool report, QWidget* parent = nullptr);
  // mailto: addresses; failure adds the mail-client hint.
  bool ShellOpenMail(const QString& address, QWidget* parent = nullptr);

  static QString HomepageUrl();
  static QString SupportEMail();

  // References the main window hands in, for the About window.
  batch::TBatchConvOpt* Project = nullptr;
  options::TCommandLineOptions* ProgramOptions = nullptr;

  // Windows provided elsewhere in the program; unset ones say that the
  // window is not available yet.
  std::function<void(QWidget* parent)> OnAbout;
  std::function<void(QWidget* parent)> OnCheckForUpdates;
  std::function<void(QWidget* parent)> OnDebugLogOptions;
  // The automatic update check at start-up.
  std::function<void(QWidget* parent)> OnStartupUpdateCheck;

  // The installed browsers, loaded at start and saved at the end.
  TBrowserList& Browsers() { return browsers_; }

  // Overrides the folder of the help pages (tests).
  void SetHelpFolder(const QString& folder) { helpFolder_ = folder; }

 private:
  TCommonObjects() = default;
  QIcon Drawn(int index) const;
  mutable std::vector<QIcon> cache_;
  bool debugMenuVisible_ = false;
  QString helpFolder_;
  TBrowserList browsers_;
};

// The box shown by commands whose window is still to come.
void NotAvailableYet(QWidget* parent, const QString& what);

}  // namespace pellucid::ui
