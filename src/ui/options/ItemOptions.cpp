/*
 * Opens the options dialog on a project's items or on its defaults, with the edited options
 * swapped into a settings view while the dialog is open. For items, the dialog edits a copy of the
 * focused item's options. After OK, that copy goes to every selected row when it changed or when
 * the rows held different options holders.
 */
#include "ui/options/ItemOptions.h"

#include <memory>
#include <vector>

#include "batch/BatchConvOpt.h"
#include "options/CommandLineOptions.h"
#include "options/Settings.h"
#include "ui/options/ConvOptDialog.h"

namespace pellucid::ui {

namespace {

// The dialog's settings: the program's templates with `opt` as the options
// being edited.
class TEditedSettings {
 public:
  // Swaps `opt` into the view and keeps the options it replaced, which the destructor swaps back;
  // view_ is declared before previous_, so it exists when ExchangeOpt runs.
  TEditedSettings(options::TCommonSettings& program, engine::TProgramOptions* opt)
      : view_(program), previous_(view_.ExchangeOpt(opt)) {}
  ~TEditedSettings() { view_.ExchangeOpt(previous_); }
  options::TCommonSettings& Get() { return view_; }

 private:
  options::TCommonSettings view_;
  engine::TProgramOptions* previous_;
};

int FirstPage(const options::TCommandLineOptions& stOpt) {
  return stOpt.SaveLastUsedPage ? stOpt.LastUsedPage : 0;
}

void RememberPage(options::TCommandLineOptions& stOpt, int page) {
  if (stOpt.SaveLastUsedPage) stOpt.LastUsedPage = page;
}

}  // namespace

bool EditItemsOptions(batch::TBatchConvOpt& project, options::TSettings& settings,
                      const QList<int>& rows, int focusedRow, options::TCommandLineOptions& stOpt,
                      QWidget* parent) {
  if (rows.isEmpty()) return false;
  if (!rows.contains(focusedRow)) focusedRow = rows.first();
  batch::TAggrConvOpt* focused = project.Item(focusedRow);
  // A fresh options object from the project; it takes the focused item's options only when that
  // item has any.
  std::unique_ptr<engine::TProgramOptions> copy = project.CreateOptions();
  if (focused->Opt()) copy->Assign(*focused->Opt());

  TConvOptData data;
  // Declared after copy, so it is destroyed first and restores the view's options before copy is
  // released.
  TEditedSettings edited(settings, copy.get());
  data.settings = &edited.Get();
  data.resultInfo = rows.size() == 1 ? &focused->RI : nullptr;
  data.pageIndex = FirstPage(stOpt);
  if (!EditCleaningOptions(data, &project, TConvOptMode::cmOK, parent)) return false;
  RememberPage(stOpt, data.pageIndex);

  // Unchanged options still go to every row when the rows differ: rows 2 and 5 with different
  // holders and no edits both get the focused row's copy.
  bool share = data.changed;
  if (!share && rows.size() > 1)
    for (int row : rows)
      if (project.Item(row)->OptionsHolder() != focused->OptionsHolder()) share = true;
  if (share) {
    project.SetItemsOptions(std::vector<int>(rows.begin(), rows.end()),
                            batch::MakeOptionsHolder(std::move(copy)));
    return true;
  }
  return data.resultNameEdited;
}

bool EditProjectDefaults(batch::TBatchConvOpt& project, options::TSettings& settings,
                         options::TCommandLineOptions& stOpt, QWidget* parent) {
  TConvOptData data;
  // The defaults are handed to the dialog directly, with no copy.
  TEditedSettings edited(settings, project.DefaultOptions());
  data.settings = &edited.Get();
  data.pageIndex = FirstPage(stOpt);
  if (!EditCleaningOptions(data, &project, TConvOptMode::cmOKToAll, parent)) return false;
  RememberPage(stOpt, data.pageIndex);
  return true;
}

}  // namespace pellucid::ui
