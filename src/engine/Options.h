#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/ClassInfo.h"
#include "core/ObjectList.h"
#include "core/StringList.h"

namespace pellucid::engine {

using core::TSet;

enum TConfirmationLevel : uint8_t { clOverwriteWithoutPrompting, clAskUser, clSkipExisting };
enum TExecuteMode : uint8_t { emNormal, emMinimized, emMaximized };

enum TTagAction : uint8_t {
  taNothingToDo,
  taDeleteTag,
  taDeleteEndTag,
  taDeleteOuterHTML,
  taDeleteNeighbouredWhiteSpace,
  taDeleteIfEmpty,
  taProduceError,
  taLeaveIntact,
};
using TTagActions = TSet<TTagAction>;

enum TUserOption : uint8_t {
  uoDeleteHTMLComments,
  uoDeleteSGMLComments,
  uoPreProcessStrings,
  uoOptimizeNeighbouredWhiteSpace,
  uoDeleteUselessCRLF,
  uoDeleteWastedQuotations,
  uoDeleteWastedSpacesInTags,
  uoReplaceNumericEntities,
};
using TUserOptions = TSet<TUserOption>;

// Raised by Assign from an object of another class.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A meta tag that produced documents get; kept and stored for the program
// family, not used by the cleaning.
class TMetaTag : public core::TPersistent {
  PELLUCID_PERSISTENT

 public:
  std::string OuterValue;
  bool Replace = false;
};

// A list of tag names: sorted, duplicate-free, compared without regard to
// case, written as one text with ";" between the names.
class TTagList : public core::TStringList {
  PELLUCID_PERSISTENT

 public:
  TTagList();
  explicit TTagList(std::string_view text) : TTagList() { SetDelimitedText(text); }
  std::string Text() const { return DelimitedText(); }
  void SetText(std::string_view text) { SetDelimitedText(text); }
};

// The common base of all option objects: folder scanning, output naming and
// a few slots that other members of the program family use.
class TProgramOptions : public core::TPersistent {
  PELLUCID_PERSISTENT

 public:
  TProgramOptions();
  ~TProgramOptions() override = default;

  // Copies every published scalar and string property by name.
  virtual void Assign(const core::TPersistent& source);

  core::TObjectList MetaTags{true};
  bool ProcessSubFolders = false;
  bool PreserveDirStructure = false;
  std::string FileMask = "*.doc;*.docx;*.rtf;*.txt;*.dot;*.xml";
  std::string ExcludeFiles = "~$*.*";
  bool UseRelativePaths = false;
  bool SkipFormatChecking = false;
  std::string Data1, Data2, Data3, Data4;
  std::string TempFileName;
  std::string TemplateName;
  std::string OutputExtension;
  bool OutputDebugString = false;
  bool UseDebugLogFile = false;
  bool RewriteDebugLog = false;
  std::string DebugLogFileName;
  std::string DebugLogFileName2;
  bool BrowseResult = false;
  // Hidden behind TOpt's own BackupFolder; only a plain TProgramOptions
  // publishes it.
  std::string BaseBackupFolder;
  std::string BackupFile;
};

// The options that drive the cleaning of one document.
class TOpt : public TProgramOptions {
  PELLUCID_PERSISTENT

 public:
  TOpt();

  // Source must be a TOpt: scalar properties by name, then the ten lists
  // item by item (replaced, not merged). MetaTags are not copied.
  void Assign(const core::TPersistent& source) override;

  bool OverwriteWithoutPrompt = false;
  TConfirmationLevel ConfirmationLevel = clOverwriteWithoutPrompting;
  bool ExecuteCommand = false;
  std::string CommandToExecute;
  TExecuteMode ExecuteMode = emNormal;
  uint8_t MaxIterCount = 0;  // 0..100; 0 = no limit
  TTagActions DefaultAction{taDeleteNeighbouredWhiteSpace};
  TUserOptions GlobalUserOptions{uoDeleteHTMLComments,       uoPreProcessStrings,
                                 uoOptimizeNeighbouredWhiteSpace, uoDeleteUselessCRLF,
                                 uoDeleteWastedQuotations,   uoDeleteWastedSpacesInTags};
  bool DeleteUnexpectedEndTags = false;
  std::string SafeChars;  // 8-bit; every character counts
  TTagList DeleteOuterHTML;
  TTagList LeaveIntact;
  TTagList DeleteTags;
  TTagList DeleteEmptyTags;
  TTagList DeleteEndTags;
  TTagList SingleTags;
  TTagList LeaveUnchanged;
  TTagList ThisIsNotHTML;
  TTagList BlockTags;
  TTagList Replacements;
  bool CreateBackup = true;
  std::string BackupFolder = "BACKUP";
  bool NoStatAnalysis = false;
  // Server code between "<?" and "?>" or "<%" and "%>" is copied byte for
  // byte. Older files do not hold the key and so keep it on.
  bool KeepServerCode = true;
  // Pairs of template marks whose regions are copied byte for byte:
  // "{{ }};{% %}" (pairs separated by ";", the two marks by a blank).
  std::string KeepDelimiters;

  // The ten lists, in declaration order.
  TTagList* TagList(int index);
  static constexpr int kTagListCount = 10;
};

// Default list texts given at construction.
inline constexpr const char* kDefaultDeleteEmptyTags =
    "TT; I; B; U; S; STRIKE; BIG; SMALL; STRONG; SPAN; FONT; EM; DFN; CODE; SAMP; KBD; VAR; "
    "CITE; ABBR; ACRONYM; SUB; SUP";
inline constexpr const char* kDefaultDeleteEndTags = "TR; TD; TH; THEAD; TBODY; LI; P";
inline constexpr const char* kDefaultSingleTags =
    "AREA; BASE; BASEFONT; BR; HR; IMG; COL; FRAME; INPUT; ISINDEX; LINK; META; PARAM";
inline constexpr const char* kDefaultLeaveUnchanged = "PRE; TEXTAREA";
// TEXTAREA, TITLE and XMP hold text, not markup, as far as a browser is
// concerned, and it reads IFRAME, NOEMBED and NOFRAMES as raw text up to
// their own end tags, so cleaning them as markup would change what a reader
// sees.
inline constexpr const char* kDefaultThisIsNotHTML =
    "SCRIPT; STYLE; PLAINTEXT; TEXTAREA; TITLE; XMP; IFRAME; NOEMBED; NOFRAMES";
inline constexpr const char* kDefaultBlockTags =
    "HTML; HEAD; BODY; DIV; P; H1; H2; H3; H4; H5; H6; ADDRESS; BLOCKQUOTE; CENTER; DIR; DL; "
    "FIELDSET; FORM; HR; ISINDEX; MENU; NOFRAMES; NOSCRIPT; OL; PRE; TABLE; UL; DD; DT; "
    "FRAMESET; LI; TBODY; TD; TFOOT; TH; THEAD; TR; META; FRAME; COL";
inline constexpr const char* kDefaultReplacements =
    "STRONG=B;EM=I;STRIKE=S;BLOCKQUOTE=UL;VAR=I;CITE=I;ADDRESS=I;CODE=TT;KBD=TT;SAMP=TT";

// One pair of marks of KeepDelimiters: a region runs from `open` through the
// next `close`.
struct TKeepDelimiter {
  std::string open;
  std::string close;
};
inline constexpr size_t kMaxKeepMarkLength = 8;

// Splits a KeepDelimiters text into its pairs. Empty pairs (a ";" at the
// end, two in a row) are skipped. A pair that is not two marks of 1 to
// kMaxKeepMarkLength bytes is left out and described in `errors` (one text
// per pair). True when every pair was sound.
bool ParseKeepDelimiters(std::string_view text, std::vector<TKeepDelimiter>* pairs,
                         std::vector<std::string>* errors);

// The options of the built-in "FULL CLEANING" template.
void MakeFullCleaningOptions(TOpt& opt);
inline constexpr const char* kFullCleaningTemplateName = "FULL CLEANING";

void RegisterOptionClasses();

}  // namespace pellucid::engine

PELLUCID_ENUM_TYPE(pellucid::engine::TConfirmationLevel, "clOverwriteWithoutPrompting",
                   "clAskUser", "clSkipExisting")
PELLUCID_ENUM_TYPE(pellucid::engine::TExecuteMode, "emNormal", "emMinimized", "emMaximized")
PELLUCID_ENUM_TYPE(pellucid::engine::TTagAction, "taNothingToDo", "taDeleteTag", "taDeleteEndTag",
                   "taDeleteOuterHTML", "taDeleteNeighbouredWhiteSpace", "taDeleteIfEmpty",
                   "taProduceError", "taLeaveIntact")
PELLUCID_ENUM_TYPE(pellucid::engine::TUserOption, "uoDeleteHTMLComments", "uoDeleteSGMLComments",
                   "uoPreProcessStrings", "uoOptimizeNeighbouredWhiteSpace", "uoDeleteUselessCRLF",
                   "uoDeleteWastedQuotations", "uoDeleteWastedSpacesInTags",
                   "uoReplaceNumericEntities")
