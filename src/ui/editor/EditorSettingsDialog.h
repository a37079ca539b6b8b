#pragma once

// The editor settings dialog: Display, Edit and Highlight pages over copies
// of the look and the highlighters, with a live preview.

#include <QDialog>
#include <memory>
#include <vector>

#include "ui/editor/EditorLook.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QsciScintilla;

namespace pellucid::ui {

class TSearchReplaceSettings;

// A colour box: the 16 basic colours and a few more by name, "(default)"
// (clNone) first when asked for, and "Custom..." for any other.
class TColorBox : public QComboBox {
  Q_OBJECT

 public:
  TColorBox(bool withDefault, QWidget* parent = nullptr);
  int32_t Value() const;
  void SetValue(int32_t color);
  // The colour the "(default)" entry shows.
  void SetDefaultSwatch(const QColor& color);

 Q_SIGNALS:
  void ValueChanged();

 private:
  void AddColor(const QString& name, int32_t value);
  bool withDefault_;
};

class TfmEditorSettings : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kSample = "The quick brown fox jumps over the lazy dog.";
  TfmEditorSettings(TEditorLook& look, const std::vector<THighlighter*>& highlighters,
                    TSearchReplaceSettings* search, THighlighter* current, QWidget* parent = nullptr);
  ~TfmEditorSettings() override;

  void OpenPage(int index);
  int PageIndex() const;
  bool IsModified() const { return modified_; }
  bool WasApplied() const { return applied_; }
  // Writes the dialog's values into the look, the highlighters and the
  // search settings.
  void Apply();
  void ApplyClicked();
  void SelectHighlighter(int index);
  void SelectAttribute(int index);
  QsciScintilla* Preview() const { return synPreview_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QWidget* DisplayPage();
  QWidget* EditPage();
  QWidget* HighlightPage();
  void LoadControls();
  void ReadControls(TEditorLook& into) const;
  void MarkModified();
  // A check box or spin box of a page that marks the dialog changed.
  QCheckBox* NewCheck(const char* name, const char* caption);
  QSpinBox* NewSpin(const char* name, int lo, int hi);
  void AttributeChanged();
  void RefreshPreview();
  void ChangeFont();
  void ShowFontText();

  TEditorLook& look_;
  TEditorLook edited_;
  std::vector<THighlighter*> sources_;
  std::vector<std::unique_ptr<THighlighter>> copies_;
  TSearchReplaceSettings* search_;
  QStackedWidget* pages_ = nullptr;
  QPushButton* btnApply_ = nullptr;
  bool loading_ = true;
  bool modified_ = false;
  bool applied_ = false;
  QString caption_;
  // Display.
  QCheckBox *cbWrapLines_, *cbHideSelection_, *cbScrollPastEOL_, *cbLeadingZeros_, *cbZeroStart_;
  QComboBox* cbxScrollBars_;
  QSpinBox *edRightEdge_, *edDigits_;
  QGroupBox* gbShowGutter_;
  TColorBox *ccbxGutterColor_, *ccbxWindowColor_, *ccbxSelectionBackground_,
      *ccbxSelectionForeground_, *ccbxRightEdgeColor_, *ccbxFontColor_;
  QLabel* lbFont_;
  QsciScintilla* sample_;
  // Edit.
  QCheckBox *cbAutoIndent_, *cbInputTabCharacters_, *cbDragAndDropEditing_, *cbUseCommonSettings_;
  QSpinBox *seTabWidth_, *seUndoRedoDepth_, *seSearchReplaceDepth_;
  // Highlight.
  QComboBox *cbxHighlightScheme_, *cbxAttribute_;
  QCheckBox *cbBold_, *cbItalic_, *cbUnderline_, *cbStrikeOut_;
  TColorBox *ccbxAttrBackgroundColor_, *ccbxAttrForegroundColor_;
  QsciScintilla* synPreview_;
  QFont font_;
};

// Shows the dialog; true when settings were applied (OK after changes or
// "&Apply"). `page` is opened and receives the page shown last.
bool ShowEditorSettings(QWidget* parent, TEditorLook& look,
                        const std::vector<THighlighter*>& highlighters, TSearchReplaceSettings* search,
                        THighlighter* current, int& page);

// The sample text of a highlighter's preview: a file named after it next to
// the program, else the built-in one.
QString HighlighterSample(const THighlighter& highlighter);

}  // namespace pellucid::ui
