/*
 * Describes the editors' look and behaviour as persistent property classes, applies that look to a
 * QScintilla control and loads and saves it together with the highlighters and search settings.
 * Each class's property table is built once and drives both the copying in Assign and the transfer
 * to the INI files. ApplyEditorLook turns the stored values into control settings and has to
 * finish by restoring the selection and margin colours after the highlighter's lexer is set.
 * Loading first reads the common-settings flag from the options file, because that flag decides
 * which file holds the rest.
 */
#include "ui/editor/EditorLook.h"

#include "ui/editor/Qsci.h"

#include <QFileInfo>
#include <QFont>
#include <cmath>

#include "core/Messages.h"
#include "options/IniSerializer.h"
#include "platform/FileSystem.h"
#include "ui/editor/SearchReplaceSettings.h"

namespace pellucid::ui {

// Built once, on the first call, as a function-local static; DigitCount is limited to 1 through
// 12.
const core::ClassInfo& TEditorGutter::StaticClassInfo() {
  using T = TEditorGutter;
  static const core::ClassInfo info = core::ClassBuilder<T>("TSynGutter")
                                          .Prop("Visible", &T::Visible)
                                          .Prop("LeadingZeros", &T::LeadingZeros)
                                          .Prop("ZeroStart", &T::ZeroStart)
                                          .Prop("DigitCount", &T::DigitCount, core::Range(1, 12))
                                          .Prop("Color", &T::Color)
                                          .Build();
  return info;
}

const core::ClassInfo& TEditorSelectedColor::StaticClassInfo() {
  using T = TEditorSelectedColor;
  static const core::ClassInfo info = core::ClassBuilder<T>("TSynSelectedColor")
                                          .Prop("Background", &T::Background)
                                          .Prop("Foreground", &T::Foreground)
                                          .Build();
  return info;
}

const core::ClassInfo& TEditorLook::StaticClassInfo() {
  using T = TEditorLook;
  // Font, Gutter and SelectedColor are registered as nested objects rather than plain values, and
  // RightEdge and TabWidth carry ranges.
  static const core::ClassInfo info = core::ClassBuilder<T>("TSynEdit")
                                          .Prop("WordWrap", &T::WordWrap)
                                          .Prop("HideSelection", &T::HideSelection)
                                          .Prop("ScrollPastEol", &T::ScrollPastEol)
                                          .Prop("ScrollBars", &T::ScrollBars)
                                          .Prop("RightEdge", &T::RightEdge, core::Range(0, 1000))
                                          .Prop("RightEdgeColor", &T::RightEdgeColor)
                                          .Prop("Color", &T::Color)
                                          .Object("Font", &T::Font)
                                          .Object("Gutter", &T::Gutter)
                                          .Object("SelectedColor", &T::SelectedColor)
                                          .Prop("AutoIndent", &T::AutoIndent)
                                          .Prop("WantTabs", &T::WantTabs)
                                          .Prop("TabWidth", &T::TabWidth, core::Range(1, 100))
                                          .Prop("DragDropEditing", &T::DragDropEditing)
                                          .Build();
  return info;
}

TEditorLook::TEditorLook() {
  Font.Name = "Courier New";
  Font.Height = -15;
  Font.Color = 0;
  Font.Pitch = core::fpFixed;
}

// Each nested object is copied with its own call, so the copy covers the font, gutter and selected
// colour as well as the top-level properties.
void TEditorLook::Assign(const TEditorLook& s) {
  core::AssignPublishedProperties(*this, s);
  core::AssignPublishedProperties(Font, s.Font);
  core::AssignPublishedProperties(Gutter, s.Gutter);
  core::AssignPublishedProperties(SelectedColor, s.SelectedColor);
}

// A function-local static, created on the first call; every caller changes the same instance.
TEditorLook& TEditorLook::Shared() {
  static TEditorLook look;
  return look;
}

void ApplyEditorLook(const TEditorLook& look, QsciScintilla& e, THighlighter* highlighter,
                     bool preview) {
  using Sci = QsciScintillaBase;
  const QFont font = ToQFont(look.Font);
  const QColor text = ToQColor(look.Font.Color, Qt::black);
  const QColor paper = ToQColor(look.Color, Qt::white);
  // The control's settings are set in order first; the highlighter comes later because it can
  // override some of them.
  e.setWrapMode(look.WordWrap ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
  // Always sends 0, whatever HideSelection holds.
  e.SendScintilla(Sci::SCI_HIDESELECTION, 0UL);
  e.setEdgeMode(look.RightEdge > 0 ? QsciScintilla::EdgeLine : QsciScintilla::EdgeNone);
  e.setEdgeColumn(look.RightEdge);
  e.setEdgeColor(ToQColor(look.RightEdgeColor, Qt::lightGray));
  e.setHorizontalScrollBarPolicy(look.ScrollBars == ssHorizontal || look.ScrollBars == ssBoth
                                     ? Qt::ScrollBarAsNeeded
                                     : Qt::ScrollBarAlwaysOff);
  e.setVerticalScrollBarPolicy(look.ScrollBars == ssVertical || look.ScrollBars == ssBoth
                                   ? Qt::ScrollBarAsNeeded
                                   : Qt::ScrollBarAlwaysOff);
  // Scintilla's end-at-last-line flag works the opposite way to ScrollPastEol: true sends 0, which
  // lets the view scroll past the last line.
  e.SendScintilla(Sci::SCI_SETENDATLASTLINE, look.ScrollPastEol ? 0UL : 1UL);
  e.setFont(font);
  e.setColor(text);
  e.setPaper(paper);
  e.setSelectionBackgroundColor(ToQColor(look.SelectedColor.Background, Qt::blue));
  e.setSelectionForegroundColor(ToQColor(look.SelectedColor.Foreground, Qt::white));
  e.setMarginsBackgroundColor(ToQColor(look.Gutter.Color, Qt::lightGray));
  e.setMarginsFont(font);
  if (look.Gutter.Visible) {
    e.setMarginType(0, QsciScintilla::NumberMargin);
    e.setMarginLineNumbers(0, true);
    // The gutter is sized from a string of nines one digit longer than DigitCount, with at least
    // two digits counted: DigitCount 4 gives "99999", and DigitCount 1 gives "999".
    e.setMarginWidth(0, QString(std::max(look.Gutter.DigitCount, 2) + 1, QLatin1Char('9')));
  } else {
    e.setMarginWidth(0, 0);
  }
  e.setAutoIndent(look.AutoIndent);
  e.setTabWidth(look.TabWidth);
  e.setIndentationsUseTabs(false);
  e.SendScintilla(Sci::SCI_SETMOUSEDOWNCAPTURES, 1UL);
  // Drops are refused in a preview even when DragDropEditing is on.
  e.setAcceptDrops(look.DragDropEditing && !preview);
  if (highlighter) {
    highlighter->ApplyToLexer(font, text, paper);
    // The lexer is set again only when the control already uses this highlighter's lexer, so the
    // new colours reach it; a control with another lexer is not switched over.
    if (e.lexer() == highlighter->Lexer()) e.setLexer(highlighter->Lexer());
  }
  // The lexer's defaults replace the control's; give the look back.
  e.setSelectionBackgroundColor(ToQColor(look.SelectedColor.Background, Qt::blue));
  e.setSelectionForegroundColor(ToQColor(look.SelectedColor.Foreground, Qt::white));
  e.setMarginsBackgroundColor(ToQColor(look.Gutter.Color, Qt::lightGray));
  e.setMarginsFont(font);
}

namespace {

// Used for every section: all properties are transferred except "pmEditor" and "Name".
options::PropertyFilter EditorFilter() {
  return [](const std::string&, const std::string& property) {
    return property != "pmEditor" && property != "Name";
  };
}

void TransferEditorSettings(const std::string& file, options::TTransferDirection direction,
                            TEditorLook& look, TSearchReplaceSettings& search) {
  TSynEditObjects& objects = TSynEditObjects::Instance();
  // The three highlighters and the search settings each go to their own section of the same file;
  // the look goes to "edSourceCode" in a separate call.
  options::TransferProperties({&objects.SynHTML, &objects.SynCSS, &objects.SynJS, &search},
                              {"SynHTML", "SynCSS", "SynJS", "SearchReplaceSettings"}, file,
                              direction, true, EditorFilter());
  options::TransferProperties({&look}, {"edSourceCode"}, file, direction, true, EditorFilter());
}

void TransferCommonFlag(const std::string& optionsFile, options::TTransferDirection direction,
                        TSearchReplaceSettings& search) {
  // The filter lets through only UseCommonSettingsForGUIandWord, so this call reads or writes just
  // that one key of the options file.
  options::TransferProperties({&search}, {"SearchReplaceSettings"}, optionsFile, direction, false,
                              [](const std::string&, const std::string& property) {
                                return property == "UseCommonSettingsForGUIandWord";
                              });
}

}  // namespace

bool LoadEditorSettings(const std::string& settingsFile, const std::string& optionsFile,
                        TEditorLook& look, TSearchReplaceSettings& search) {
  // Returns false only when the settings folder cannot be created; a missing or unreadable file
  // still returns true.
  if (!platform::ForceDirectories(QFileInfo(QString::fromStdString(settingsFile)).path().toStdString()))
    return false;
  try {
    // The flag must be loaded before the file is chosen; with no options file, the flag keeps its
    // current value.
    if (QFileInfo::exists(QString::fromStdString(optionsFile)))
      TransferCommonFlag(optionsFile, options::tdLoad, search);
    // With the flag set, the options file supplies all the editor settings and settings.ini is not
    // read.
    const std::string& file = search.UseCommonSettingsForGUIandWord ? optionsFile : settingsFile;
    if (QFileInfo::exists(QString::fromStdString(file)))
      TransferEditorSettings(file, options::tdLoad, look, search);
  } catch (const std::exception&) {
    // A damaged file leaves the defaults where it could not be read.
  }
  return true;
}

bool SaveEditorSettings(const std::string& settingsFile, const std::string& optionsFile,
                        TEditorLook& look, TSearchReplaceSettings& search, std::string* error) {
  // current names the file being written when a step throws, so the error message names that file.
  std::string current = settingsFile;
  try {
    if (!platform::ForceDirectories(
            QFileInfo(QString::fromStdString(settingsFile)).path().toStdString()))
      throw std::runtime_error("The settings folder could not be created.");
    current = optionsFile;
    TransferCommonFlag(optionsFile, options::tdSave, search);
    // With the flag set, the options file gets a full copy; settings.ini is written in either
    // case.
    if (search.UseCommonSettingsForGUIandWord) TransferEditorSettings(optionsFile, options::tdSave, look, search);
    current = settingsFile;
    TransferEditorSettings(settingsFile, options::tdSave, look, search);
  } catch (const std::exception& e) {
    if (error)
      *error = core::FormatMessage(core::msg::sErrorSavingEditorSettings, {current, e.what(), ""});
    return false;
  }
  return true;
}

}  // namespace pellucid::ui
