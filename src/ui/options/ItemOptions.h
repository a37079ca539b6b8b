#pragma once

// The cleaning options of a project's items and of its defaults, edited
// with the options dialog as the main window's Options menu asks.

#include <QList>

class QWidget;

namespace pellucid::batch {
class TBatchConvOpt;
}
namespace pellucid::options {
class TCommandLineOptions;
class TSettings;
}  // namespace pellucid::options

namespace pellucid::ui {

// Edits the options of the items at `rows` (the focused one's are shown;
// one row also shows its result name). True when the project changed.
bool EditItemsOptions(batch::TBatchConvOpt& project, options::TSettings& settings,
                      const QList<int>& rows, int focusedRow, options::TCommandLineOptions& stOpt,
                      QWidget* parent);

// Edits the project's default options in place. True on OK.
bool EditProjectDefaults(batch::TBatchConvOpt& project, options::TSettings& settings,
                         options::TCommandLineOptions& stOpt, QWidget* parent);

}  // namespace pellucid::ui
