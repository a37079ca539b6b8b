#pragma once

// The cleaning options dialog: one TOpt (of the selected items or of the
// project's defaults) on six pages, the result name of a single item, and
// the option templates.

#include <QDialog>
#include <QString>
#include <string>
#include <vector>

#include "engine/Options.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace pellucid::batch {
class TBatchConvOpt;
}
namespace pellucid::engine {
class TResultInfo;
}
namespace pellucid::options {
class TCommonSettings;
}

namespace pellucid::ui {

class TPopupWindow;

enum class TConvOptMode { cmConvert = 0, cmOK = 1, cmOKToAll = 2 };

// What the caller hands in and gets back.
struct TConvOptData {
  // Opt: the TOpt edited; Templates: the program's templates.
  options::TCommonSettings* settings = nullptr;
  // The one selected item's result record, or none for several items or
  // the defaults.
  engine::TResultInfo* resultInfo = nullptr;
  int pageIndex = 0;  // in: the page shown first; out: the page shown last
  bool changed = false;
  bool resultNameEdited = false;
  // Where templates are stored; empty: options.ini in the settings folder.
  std::string optionsFileName;
};

class TConvOpt : public QDialog {
  Q_OBJECT

 public:
  enum Page { pgGeneral, pgDeletions, pgReplacements, pgActions, pgBatch, pgMSWord, pgCount };

  TConvOpt(TConvOptData& data, TConvOptMode mode, QWidget* parent = nullptr);
  ~TConvOpt() override;

  void accept() override;
  void reject() override;

  int CurrentPage() const;
  void ShowPage(int page);
  // Help context of a page: its position from 1.
  static int HelpContext(int page) { return page + 1; }
  TPopupWindow* Popup() const { return popup_; }
  bool Changed() const { return changed_; }
  bool DirectoryOptionsEnabled() const { return dirOptions_; }

  static QString MultipleItemsText() { return QStringLiteral("(Multiple items selected)"); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  struct BoolBinding {
    QCheckBox* box;
    bool engine::TOpt::*option;
  };
  struct TextBinding {
    QLineEdit* edit;
    std::string engine::TOpt::*option;
  };
  struct ListBinding {
    QLineEdit* edit;
    engine::TTagList engine::TOpt::*option;
    QString caption;
  };
  struct UserOptionBinding {
    QCheckBox* box;
    engine::TUserOption option;
  };

  void CreatePages();
  QWidget* GeneralPage();
  QWidget* DeletionsPage();
  QWidget* ReplacementsPage();
  QWidget* ActionsPage();
  QWidget* BatchPage();
  QWidget* MSWordPage();
  QWidget* ListField(QWidget* page, const char* property, const QString& caption,
                     engine::TTagList engine::TOpt::*option);
  QCheckBox* Check(QWidget* page, const char* name, const QString& caption);
  void ConnectChanges();

  engine::TOpt& Opt() const;
  void Fill(const engine::TOpt& opt, bool opening);
  void WriteOptions(engine::TOpt& opt) const;
  void UpdateEnabling();
  void FillTemplateList(const QString& select);
  void TemplateSelected();
  void DeleteTemplate();
  void SaveTemplate();
  bool SaveTemplates();
  void MarkChanged(QObject* sender);
  void BrowseResult();
  void BrowseBackupFolder();
  bool CheckResultName();
  bool CheckReplacements();
  bool CheckKeepDelimiters();
  void StepPage(int delta);
  void UpdateHint(const QPoint& global);
  void HideHintIfLeft();
  bool HintsOn() const;
  QString ExtensionText(const std::string& extension) const;

  TConvOptData& data_;
  TConvOptMode mode_;
  bool loading_ = false;
  bool changed_ = false;
  bool resultNameEdited_ = false;
  bool commandTouched_ = false;
  bool dirOptions_ = true;
  int lastTemplate_ = -1;
  QString caption_;
  std::string shownExtension_;

  std::vector<BoolBinding> bools_;
  std::vector<TextBinding> texts_;
  std::vector<ListBinding> lists_;
  std::vector<UserOptionBinding> userOptions_;

  QButtonGroup* navigation_ = nullptr;
  std::vector<QToolButton*> navButtons_;
  QStackedWidget* pcPages_ = nullptr;
  QPushButton* btnConvert_ = nullptr;
  QPushButton* btnOK_ = nullptr;
  QPushButton* btnOKToAll_ = nullptr;

  QCheckBox* cbBrowseResult_ = nullptr;
  QLineEdit* edResultName_ = nullptr;
  QToolButton* btnResultName_ = nullptr;
  QCheckBox* cbOverwriteWithoutPrompt_ = nullptr;
  QCheckBox* cbCreateBackup_ = nullptr;
  QLineEdit* edBackupFolder_ = nullptr;
  QToolButton* btnBackupFolder_ = nullptr;
  QSpinBox* seMaxIterCount_ = nullptr;
  QComboBox* cbTemplate_ = nullptr;
  QLabel* lbTemplateDescription_ = nullptr;
  QPushButton* btnDeleteTemplate_ = nullptr;
  QPushButton* btnSaveTemplate_ = nullptr;

  QCheckBox* cbOptimizeWhiteSpace_ = nullptr;
  QCheckBox* cbDeleteUselessCRLF_ = nullptr;
  QCheckBox* cbExecuteCommand_ = nullptr;
  QLineEdit* edCommandToExecute_ = nullptr;
  QLineEdit* edKeepDelimiters_ = nullptr;
  QComboBox* cbExecuteMode_ = nullptr;

  QGroupBox* rgConfirmationLevel_ = nullptr;
  std::vector<QRadioButton*> confirmation_;
  QGroupBox* gbDirectoryOptions_ = nullptr;
  QCheckBox* cbProcessSubFolders_ = nullptr;
  QCheckBox* cbPreserveDirStructure_ = nullptr;
  QLineEdit* edFileMask_ = nullptr;
  QLineEdit* edExcludeFiles_ = nullptr;
  QComboBox* cbOutputExtension_ = nullptr;

  TPopupWindow* popup_ = nullptr;
  QWidget* hintOwner_ = nullptr;
  QTimer* hintTimer_ = nullptr;
};

// Opens the dialog; true when it was closed with OK (the data then holds
// what the dialog wrote back).
bool EditCleaningOptions(TConvOptData& data, batch::TBatchConvOpt* project, TConvOptMode mode,
                         QWidget* parent = nullptr);

}  // namespace pellucid::ui
