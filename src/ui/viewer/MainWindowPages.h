#pragma once

// Puts the source editor and the browser on the main window's pages and
// gives the window's commands that open results their work.

namespace pellucid::ui {

class TfmMain;
class TBrowseEditViewController;

// Returns the controller (owned by the window).
TBrowseEditViewController* InstallEditorAndBrowser(TfmMain& main);

}  // namespace pellucid::ui
