/*
 * Checks TOpt's defaults, the text form of TTagList, the published property list, Assign between
 * option objects, setting options by property name, and the FULL CLEANING preset. The property
 * tests go through core's GetPropertyText and SetPropertyText, so they also pin down the names,
 * kinds and ranges TOpt publishes.
 */
#include "engine/Options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/PropertyText.h"

namespace pellucid::engine {
namespace {

TEST(Options, DefaultsAfterConstruction) {
  TOpt opt;
  EXPECT_EQ(opt.DeleteEmptyTags.Text(),
            "ABBR;ACRONYM;B;BIG;CITE;CODE;DFN;EM;FONT;I;KBD;S;SAMP;SMALL;SPAN;STRIKE;STRONG;SUB;"
            "SUP;TT;U;VAR");
  EXPECT_EQ(opt.DeleteEndTags.Text(), "LI;P;TBODY;TD;TH;THEAD;TR");
  EXPECT_EQ(opt.ThisIsNotHTML.Text(),
            "IFRAME;NOEMBED;NOFRAMES;PLAINTEXT;SCRIPT;STYLE;TEXTAREA;TITLE;XMP");
  EXPECT_EQ(opt.Replacements.Text(),
            "ADDRESS=I;BLOCKQUOTE=UL;CITE=I;CODE=TT;EM=I;KBD=TT;SAMP=TT;STRIKE=S;STRONG=B;VAR=I");
  EXPECT_EQ(opt.DeleteTags.Count(), 0);
  EXPECT_EQ(opt.GlobalUserOptions.Mask(), 125u);
  EXPECT_EQ(opt.DefaultAction, TTagActions{taDeleteNeighbouredWhiteSpace});
  EXPECT_EQ(opt.FileMask, "*.html;*.htm;*.xhtml;*.shtml;*.php");
  EXPECT_EQ(opt.ExcludeFiles, "~$*.*");
  EXPECT_TRUE(opt.CreateBackup);
  EXPECT_EQ(opt.BackupFolder, "BACKUP");
  EXPECT_EQ(opt.MaxIterCount, 0);
  EXPECT_EQ(opt.ConfirmationLevel, clOverwriteWithoutPrompting);
  // TProgramOptions starts from its own file mask, unlike TOpt's.
  EXPECT_EQ(TProgramOptions().FileMask, "*.doc;*.docx;*.rtf;*.txt;*.dot;*.xml");
}

TEST(Options, TagListText) {
  struct Case {
    const char* text;
    std::vector<std::string> items;
    const char* readBack;
  };
  // Items are split at ';' or blanks, duplicates are dropped without regard to case, and the rest
  // are sorted. Text joins them with ';', quotes items holding a blank or ';', and doubles inner
  // quotes. A trailing ';' yields an empty item that sorts first, so "B;" reads back as ";B".
  const std::vector<Case> cases = {
      {"B; b;I", {"B", "I"}, "B;I"},
      {"B I", {"B", "I"}, "B;I"},
      {"\"B I\"", {"B I"}, "\"B I\""},
      {"B;", {"", "B"}, ";B"},
      {"\"\"", {""}, "\"\""},
      {"  \t B ;  ; I", {"", "B", "I"}, ";B;I"},
      {"\"a\"\"b\";x", {"a\"b", "x"}, "\"a\"\"b\";x"},
      {"\"semi;colon\"", {"semi;colon"}, "\"semi;colon\""},
      {"", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TTagList list(c.text);
    std::vector<std::string> items;
    for (const auto& it : list.Items()) items.push_back(it.text);
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(list.Text(), c.readBack);
  }
}

TEST(Options, PublishedPropertiesInStoredOrder) {
  std::vector<std::string> names;
  // The whole list is compared, so adding, removing or reordering a published property fails here.
  for (const auto* p : TOpt::StaticClassInfo().Properties()) names.push_back(p->name);
  const std::vector<std::string> expected = {
      "MetaTags", "ProcessSubFolders", "PreserveDirStructure", "FileMask", "ExcludeFiles",
      "UseRelativePaths", "SkipFormatChecking", "Data1", "Data2", "Data3", "Data4",
      "TempFileName", "TemplateName", "OutputExtension", "OutputDebugString", "UseDebugLogFile",
      "RewriteDebugLog", "DebugLogFileName", "DebugLogFileName2", "BrowseResult",
      "BackupFolder", "BackupFile", "OverwriteWithoutPrompt", "ConfirmationLevel",
      "ExecuteCommand", "CommandToExecute", "ExecuteMode", "MaxIterCount", "DefaultAction",
      "GlobalUserOptions", "DeleteUnexpectedEndTags", "SafeChars", "DeleteOuterHTML",
      "LeaveIntact", "DeleteTags", "DeleteEmptyTags", "DeleteEndTags", "SingleTags",
      "LeaveUnchanged", "ThisIsNotHTML", "BlockTags", "Replacements", "CreateBackup",
      "NoStatAnalysis", "KeepServerCode", "KeepDelimiters"};
  EXPECT_EQ(names, expected);
  // The redeclared BackupFolder is TOpt's own field.
  TOpt opt;
  EXPECT_EQ(core::GetPropertyText(opt, "BackupFolder"), "BACKUP");
  const auto* maxIter = TOpt::StaticClassInfo().FindProperty("MaxIterCount");
  // MaxIterCount is bounded 0 to 100, which is why "101" is rejected in SetByPropertyName.
  EXPECT_EQ(maxIter->minValue, 0);
  EXPECT_EQ(maxIter->maxValue, 100);
}

TEST(Options, AssignCopiesEverythingButMetaTags) {
  TOpt src;
  src.SafeChars = "._-";
  src.MaxIterCount = 7;
  src.GlobalUserOptions = TUserOptions{uoDeleteSGMLComments};
  src.DefaultAction = TTagActions{taDeleteTag, taLeaveIntact};
  src.ConfirmationLevel = clSkipExisting;
  src.BackupFolder = "old";
  src.TemplateName = "mine";
  src.DeleteOuterHTML.SetText("TABLE;FORM");
  src.DeleteEmptyTags.SetText("X");
  // MetaTags is the property Assign leaves alone: dst ends with none although src holds one.
  src.MetaTags.Add(new TMetaTag);

  TOpt dst;
  dst.DeleteEmptyTags.SetText("Y;Z");
  dst.Assign(src);
  EXPECT_EQ(dst.SafeChars, "._-");
  EXPECT_EQ(dst.MaxIterCount, 7);
  EXPECT_EQ(dst.GlobalUserOptions, src.GlobalUserOptions);
  EXPECT_EQ(dst.DefaultAction, src.DefaultAction);
  EXPECT_EQ(dst.ConfirmationLevel, clSkipExisting);
  EXPECT_EQ(dst.BackupFolder, "old");
  EXPECT_EQ(dst.TemplateName, "mine");
  // Tag lists read back sorted, so "TABLE;FORM" becomes "FORM;TABLE".
  EXPECT_EQ(dst.DeleteOuterHTML.Text(), "FORM;TABLE");
  EXPECT_EQ(dst.DeleteEmptyTags.Text(), "X");  // replaced, not merged
  EXPECT_EQ(dst.BlockTags.Text(), src.BlockTags.Text());
  EXPECT_EQ(dst.MetaTags.Count(), 0);

  TProgramOptions other;
  try {
    // Assigning from another class throws EConvertError with this message, and dst keeps its
    // earlier values.
    dst.Assign(other);
    FAIL() << "Assign from another class must fail";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Could not assign to class other than TOpt");
  }
  EXPECT_EQ(dst.SafeChars, "._-");
}

TEST(Options, SetByPropertyName) {
  TOpt opt;
  core::SetPropertyText(opt, "DeleteOuterHTML", "TABLE");
  core::SetPropertyText(opt, "MaxIterCount", "1");
  // A set is given as enumerator names separated by commas.
  core::SetPropertyText(opt, "GlobalUserOptions", "uoDeleteHTMLComments,uoPreProcessStrings");
  // Property names are found without regard to case.
  core::SetPropertyText(opt, "confirmationlevel", "clAskUser");
  core::SetPropertyText(opt, "CreateBackup", "False");
  EXPECT_EQ(opt.DeleteOuterHTML.Text(), "TABLE");
  EXPECT_EQ(opt.MaxIterCount, 1);
  EXPECT_EQ(opt.GlobalUserOptions, (TUserOptions{uoDeleteHTMLComments, uoPreProcessStrings}));
  EXPECT_EQ(opt.ConfirmationLevel, clAskUser);
  EXPECT_FALSE(opt.CreateBackup);
  EXPECT_EQ(core::GetPropertyText(opt, "GlobalUserOptions"),
            "uoDeleteHTMLComments,uoPreProcessStrings");

  struct Bad {
    const char* name;
    const char* value;
  };
  // Each of these throws EPropertyError: an unknown name, a value over 100 or not a number, an
  // unknown enumerator, the boolean "yes", and MetaTags, which cannot be set from text.
  for (const Bad& b : {Bad{"NoSuchOption", "1"}, Bad{"MaxIterCount", "101"},
                       Bad{"MaxIterCount", "many"}, Bad{"GlobalUserOptions", "uoNothing"},
                       Bad{"ConfirmationLevel", "clMaybe"}, Bad{"CreateBackup", "yes"},
                       Bad{"MetaTags", "x"}}) {
    SCOPED_TRACE(b.name);
    EXPECT_THROW(core::SetPropertyText(opt, b.name, b.value), core::EPropertyError);
  }
  // The rejected values left the earlier setting of 1 untouched.
  EXPECT_EQ(opt.MaxIterCount, 1);
}

TEST(Options, FullCleaning) {
  TOpt opt;
  MakeFullCleaningOptions(opt);
  EXPECT_EQ(opt.TemplateName, "FULL CLEANING");
  // The preset sets TemplateName and its own option mask, but still leaves
  // uoReplaceNumericEntities out.
  EXPECT_EQ(opt.GlobalUserOptions.Mask(), 127u);
  EXPECT_FALSE(opt.GlobalUserOptions.Contains(uoReplaceNumericEntities));
}

}  // namespace
}  // namespace pellucid::engine
