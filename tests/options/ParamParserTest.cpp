/*
 * Tests the command-line parser. ParseCommandLine splits one command line, matches switches
 * against declared TParameter objects and returns a TParameters list; on error it throws
 * ECommandLineParser with the usage hint appended. Parse and Summary flatten either outcome into
 * one string, so each case is a single comparison. The tests cover switch styles and quoting,
 * declaration checks, Boolean words, file checks and their side effects, and list indexing. They
 * also cover cloning, help output and hints, console mode, help-text wrapping, the JoinCommandLine
 * round trip and version placeholders.
 */
#include "options/ParamParser.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <sstream>

#include "core/ProductInfo.h"
#include "support/TestFiles.h"

namespace pellucid::options {
namespace {

// Appended after ". " to most parse errors when no help name is declared as a parameter.
const std::string kHint = "Use /?, -h or --help to get more information.";

// One entry per result: "name=value", "~" before the name when it was not
// given, an empty name for a free-standing argument; joined by "|".
std::string Summary(const TParameters& results) {
  std::string s;
  // Results come in a fixed order: the program path first as a free argument, then what was given
  // in line order, then each declared parameter that was not given, with its default. For example,
  // "prog -pname" gives =prog|p=name|~tray=False|~project=.
  for (const auto& p : results.Items()) {
    if (!s.empty()) s += '|';
    s += (p->Specified ? "" : "~") + p->Name + "=" + p->Value;
  }
  return s;
}

// The result summary, or "error: " and the message.
std::string Parse(std::string_view line, TParameterArray declared,
                  const TParserSettings& settings = {}) {
  // A null list, which console mode returns in place of throwing, becomes "null"; any other
  // exception type is left to fail the test.
  try {
    auto results = ParseCommandLine(line, std::move(declared), "", settings);
    return results ? Summary(*results) : "null";
  } catch (const ECommandLineParser& e) {
    return std::string("error: ") + e.what();
  }
}

// tray (Boolean, off), project (file name, with a description), p (text).
TParameterArray Standard() {
  // The Boolean default false shows in summaries as the text False.
  TParameterArray d;
  d.push_back(CreateBooleanParameter("tray", "", false, false));
  d.push_back(CreateFileParameter("project", "project file", "", false, false, ecNone));
  d.push_back(std::make_unique<TStringParameter>("p", "", "", false));
  return d;
}

// Plain text parameters, used to declare names such as help.
TParameterArray Declare(const std::vector<std::string>& names) {
  TParameterArray d;
  for (const auto& n : names) d.push_back(std::make_unique<TStringParameter>(n, "", "", false));
  return d;
}

TEST(ParamParser, CommandLinesWithDeclaredParameters) {
  const std::string defaults = "~tray=False|~project=|~p=";
  struct Case {
    std::string line;
    std::string expected;
  };
  // In the cases below, "-p x" leaves p empty and x free, and a single dash reads only one letter,
  // so "-tray" looks for t. "/pfile" falls back to the declared one-letter prefix p. Doubled
  // quotes stand for one quote, a quote inside an unquoted word stays, and text after a closing
  // quote starts a new argument, so --project="a"b gives project=a and b.
  const Case cases[] = {
      // Program path alone, then every declared parameter with its default.
      {"prog", "=prog|" + defaults},
      {"\"/opt/my app/prog\"", "=/opt/my app/prog|" + defaults},
      // Boolean switches in every style; a value is kept as typed.
      {"prog /tray", "=prog|tray=True|~project=|~p="},
      {"prog --tray", "=prog|tray=True|~project=|~p="},
      {"prog\t/tray\r\n", "=prog|tray=True|~project=|~p="},
      {"prog /tray=off", "=prog|tray=off|~project=|~p="},
      {"prog /tray:No", "=prog|tray=No|~project=|~p="},
      {"prog --tray=0", "=prog|tray=0|~project=|~p="},
      {"prog --tray=\"\"", "=prog|tray=|~project=|~p="},
      {"prog /tray=maybe",
       "error: \"maybe\" is not a valid value for the \"tray\" parameter. " + kHint},
      // Names are case-sensitive.
      {"prog /Tray", "error: \"Tray\" is not a valid parameter name. " + kHint},
      {"prog /tray /tray", "error: Duplicate parameter name: tray. " + kHint},
      {"prog /tray --tray=off", "error: Duplicate parameter name: tray. " + kHint},
      // A one-letter switch takes its value attached, after "=" or ":".
      {"prog -pname", "=prog|p=name|~tray=False|~project="},
      {"prog -p=name", "=prog|p=name|~tray=False|~project="},
      {"prog -p:name", "=prog|p=name|~tray=False|~project="},
      {"prog -p\"a b\"", "=prog|p=a b|~tray=False|~project="},
      {"prog -p x", "=prog|p=|=x|~tray=False|~project="},
      // "-tray" is the one-letter switch t with the value "ray".
      {"prog -tray", "error: \"t\" is not a valid parameter name. " + kHint},
      // Long and slash switches take their value after "=" or ":" only.
      {"prog --project=a.pelcd", "=prog|project=a.pelcd|~tray=False|~p="},
      {"prog --project:a.pelcd", "=prog|project=a.pelcd|~tray=False|~p="},
      {"prog /project:a.pelcd", "=prog|project=a.pelcd|~tray=False|~p="},
      {"prog /project a.pelcd", "=prog|project=|=a.pelcd|~tray=False|~p="},
      // A slash switch that is no declared name but starts with one.
      {"prog /pfile", "=prog|p=file|~tray=False|~project="},
      {"prog /", "error: \"\" is not a valid parameter name. " + kHint},
      // Quoting.
      {"prog --project=\"my file.pelcd\"", "=prog|project=my file.pelcd|~tray=False|~p="},
      {"prog --project='it''s'", "=prog|project=it's|~tray=False|~p="},
      {"prog --project=\"a\"\"b\"", "=prog|project=a\"b|~tray=False|~p="},
      {"prog --project=\"a\"b", "=prog|project=a|=b|~tray=False|~p="},
      {"prog --project=\"abc", "error: Unexpected end of line in double-quoted WideString. " + kHint},
      {"prog 'abc", "error: Unexpected end of line in single-quoted WideString. " + kHint},
      {"prog a\"b 'c d' \"\"", "=prog|=a\"b|=c d|=|" + defaults},
      // A separator needs a value.
      {"prog --project=", "error: Unspecified value for option \"project\". " + kHint},
      {"prog --project= x", "error: Unspecified value for option \"project\". " + kHint},
      {"prog -p:", "error: Unspecified value for option \"p\". " + kHint},
      // A lone dash and a lone pair of dashes are arguments.
      {"prog - --", "=prog|=-|=--|" + defaults},
      {"prog -", "=prog|=-|" + defaults},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Each case gets a fresh declaration array, since Parse takes it by move.
    EXPECT_EQ(Parse(c.line, Standard()), c.expected);
  }
}

TEST(ParamParser, WithoutDeclarationsEverySwitchIsText) {
  // Every switch is accepted as text. One dash takes one letter and the rest as value, so -b2
  // gives b=2, and that letter is a whole UTF-8 character: the two-byte sequence after the last
  // dash is the name and x the value. --c x leaves c empty and x free.
  EXPECT_EQ(Parse("prog /a=1 -b2 --c x /de -\xC3\xA9x", {}), "=prog|a=1|b=2|c=|=x|de=|\xC3\xA9=x");
  EXPECT_EQ(Parse("prog /a /a", {}), "error: Duplicate parameter name: a. " + kHint);
}

TEST(ParamParser, Declarations) {
  TParameterArray blank;
  blank.push_back(CreateBooleanParameter("tray", "", false, false));
  blank.push_back(CreateBooleanParameter("  ", "", false, false));
  // Names are trimmed before checking, so a name of spaces is blank. Parameters are counted from
  // 1, and declaration errors carry no usage hint.
  EXPECT_EQ(Parse("prog", std::move(blank)), "error: Parameter names cannot be blank. (Parameter #2)");

  TParameterArray twice;
  twice.push_back(CreateBooleanParameter("tray", "", false, false));
  twice.push_back(CreateBooleanParameter(" tray", "", false, false));
  // " tray" trims to tray and clashes with the first declaration.
  EXPECT_EQ(Parse("prog", std::move(twice)), "error: Duplicate parameter name: tray");

  TParameterArray padded;
  padded.push_back(CreateBooleanParameter(" tray ", "", true, false));
  // The padded name answers as tray, and the value is kept as typed.
  EXPECT_EQ(Parse("prog --tray=no", std::move(padded)), "=prog|tray=no");

  TParameterArray required;
  required.push_back(CreateFileParameter("project", "", "x", true, false, ecNone));
  // A required parameter fails when not given, even with the default value x.
  EXPECT_EQ(Parse("prog", std::move(required)),
            "error: The \"project\" parameter is required. " + kHint);
  TParameterArray given;
  given.push_back(CreateFileParameter("project", "", "x", true, false, ecNone));
  EXPECT_EQ(Parse("prog /project=y", std::move(given)), "=prog|project=y");
}

TEST(ParamParser, BooleanWords) {
  // Words match regardless of case, and "-1" counts as true like "1".
  for (const char* word : {"True", "t", "+", "YES", "y", "On", "enable", "Enabled", "1", "-1"}) {
    TBooleanParameter p("tray", "", word, false);
    EXPECT_TRUE(p.AsBoolean()) << word;
  }
  for (const char* word : {"False", "F", "-", "no", "N", "OFF", "Disable", "disabled", "0"}) {
    TBooleanParameter p("tray", "", word, false);
    EXPECT_FALSE(p.AsBoolean()) << word;
  }

  TBooleanParameter empty("tray", "", "", false);
  EXPECT_FALSE(empty.AsBoolean());
  // An empty value is false until Specified is set, which matches a bare /tray switch.
  empty.Specified = true;
  EXPECT_TRUE(empty.AsBoolean());
  // A string parameter with an empty, unspecified value reads true, unlike the Boolean one above.
  EXPECT_TRUE(TStringParameter("x", "", "", false).AsBoolean());

  TStringParameter other("x", "", "2", false);
  try {
    other.AsBoolean();
    FAIL();
  } catch (const ECommandLineParser& e) {
    // Called directly, AsBoolean throws a message with no usage hint; only the parser adds one.
    EXPECT_STREQ(e.what(), "\"2\" is not a valid value for the \"x\" parameter");
  }

  auto results = ParseCommandLine("prog /tray=Off", Standard(), "");
  EXPECT_FALSE(results->ByName("tray").AsBoolean());
  // AsBoolean interprets the word, while TypedValue keeps it as written.
  EXPECT_EQ(results->ByName("tray").TypedValue, "Off");
  results = ParseCommandLine("prog /tray", Standard(), "");
  EXPECT_TRUE(results->ByName("tray").AsBoolean());
}

bool Same(const std::string& got, const std::string& expected) {
  // Inside the EXPECT_EXIT child only the exit code reaches the test, so a mismatch is printed to
  // stderr with both strings.
  if (got != expected) fprintf(stderr, "got:      %s\nexpected: %s\n", got.c_str(), expected.c_str());
  return got == expected;
}

// Root may write and delete any file, so as root the checks run in a child
// process that has given its privileges up.
void ExpectAsUnprivileged(const std::function<bool()>& check) {
  if (geteuid() != 0) {
    EXPECT_TRUE(check());
    return;
  }
  // The group is dropped before the user, because after setuid the process could no longer change
  // its group. Exit code 2 means the drop failed, and 1 means the check failed.
  EXPECT_EXIT(
      {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        _exit(check() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ParamParser, FileChecks) {
  test::TempDir dir;
  const std::string existing = dir.Path("existing.txt");
  const std::string missing = dir.Path("missing.txt");
  test::WriteFile(existing, "x");

  // Builds a one-parameter declaration per call, so each check starts fresh.
  auto parse = [](const std::string& value, TExistenceCheck check, bool writeCheck) {
    TParameterArray d;
    d.push_back(CreateFileParameter("file", "", "", false, writeCheck, check));
    return Parse("prog --file=" + value, std::move(d));
  };
  EXPECT_EQ(parse(existing, ecMustExist, false), "=prog|file=" + existing);
  EXPECT_EQ(parse(missing, ecMustExist, false), "error: File does not exist: " + missing + ". " + kHint);
  // A directory does not count as an existing file.
  EXPECT_EQ(parse(dir.Path(), ecMustExist, false), "error: File does not exist: " + dir.Path() + ". " + kHint);
  EXPECT_EQ(parse(missing, ecMustNotExist, false), "=prog|file=" + missing);
  EXPECT_EQ(parse(existing, ecMustNotExist, false), "error: File already exists: " + existing + ". " + kHint);

  // ecDeleteExisting deletes the file during parsing and still accepts the name.
  EXPECT_EQ(parse(existing, ecDeleteExisting, false), "=prog|file=" + existing);
  EXPECT_FALSE(std::filesystem::exists(existing));

  test::WriteFile(existing, "x");
  // The write check passes both for a writable existing file and for a missing one.
  EXPECT_EQ(parse(existing, ecNone, true), "=prog|file=" + existing);
  EXPECT_EQ(parse(missing, ecNone, true), "=prog|file=" + missing);

  namespace fs = std::filesystem;
  const auto readable = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  const auto traversable = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  const std::string readOnly = dir.Path("read-only.txt");
  const std::string locked = dir.Path("locked");
  test::WriteFile(readOnly, "x");
  test::WriteFile(locked + "/f.txt", "x");
  // No write bit for anyone, so the unprivileged check cannot open this file for writing.
  fs::permissions(readOnly, readable);
  // Without write permission on locked, the f.txt inside it cannot be deleted.
  fs::permissions(locked, readable | traversable);
  // Others need read and search rights on the temp folder so a child running as another user can
  // reach the files.
  fs::permissions(dir.Path(), fs::perms::owner_all | readable | traversable);
  ExpectAsUnprivileged([&] {
    return Same(parse(readOnly, ecNone, true),
                "error: Cannot write to file: " + readOnly + ". " + kHint) &&
           Same(parse(locked + "/f.txt", ecDeleteExisting, false),
                "error: Unable to delete file: " + locked + "/f.txt. " + kHint);
  });
  // Gives the owner write access back so the locked folder's contents can be removed afterwards.
  fs::permissions(locked, fs::perms::owner_all);
}

TEST(ParamParser, ParameterListAccess) {
  TParameters list;
  list.Add(std::make_unique<TStringParameter>("a", "", "1", false));
  // Empty names may repeat; only a named duplicate is refused, as the next Add shows.
  list.Add(std::make_unique<TStringParameter>("", "", "2", false));
  list.Add(std::make_unique<TStringParameter>("", "", "3", false));
  list.Add(std::make_unique<TStringParameter>("B", "", "4", false));
  try {
    list.Add(std::make_unique<TStringParameter>("a", "", "5", false));
    FAIL();
  } catch (const ECommandLineParser& e) {
    EXPECT_STREQ(e.what(), "Duplicate parameter name: a");
  }
  EXPECT_EQ(list.Count(), 4);

  // A string looks up by name, case-sensitively, and the int8_t, uint16_t, int and uint32_t
  // indexes here look up by position. A missing name or position throws std::out_of_range, for
  // example index 4 with four entries.
  EXPECT_EQ(list["a"].Value, "1");
  EXPECT_EQ(list[std::string("B")].Value, "4");
  EXPECT_EQ(list[int8_t{2}].Value, "3");
  EXPECT_EQ(list[uint16_t{1}].Value, "2");
  EXPECT_EQ(list[3].Value, "4");
  EXPECT_THROW(list["b"], std::out_of_range);
  EXPECT_THROW(list[4], std::out_of_range);
  EXPECT_THROW(list[uint32_t{0xFFFFFFFF}], std::out_of_range);
  // Unary + turns each captureless lambda into a function pointer, so the three share one type in
  // the list. int64_t, double and bool indexes are refused with ECommandLineParser, not
  // out_of_range.
  for (auto access : {+[](const TParameters& l) { l[int64_t{0}]; },
                      +[](const TParameters& l) { l[1.0]; },
                      +[](const TParameters& l) { l[true]; }}) {
    try {
      access(list);
      FAIL();
    } catch (const ECommandLineParser& e) {
      EXPECT_STREQ(e.what(), "Illegal type for accessing parameters");
    }
  }
}

TEST(ParamParser, CloneKeepsKindAndChecks) {
  auto file = CreateFileParameter("f", "d", "v", true, true, ecMustNotExist);
  file->Specified = true;
  // Clone returns the derived kind with every field, including Specified and the file checks.
  auto copy = file->Clone();
  auto* fileCopy = dynamic_cast<TFileParameter*>(copy.get());
  ASSERT_NE(fileCopy, nullptr);
  EXPECT_EQ(fileCopy->Name, "f");
  EXPECT_EQ(fileCopy->Description, "d");
  EXPECT_EQ(fileCopy->Value, "v");
  EXPECT_TRUE(fileCopy->Required);
  EXPECT_TRUE(fileCopy->Specified);
  EXPECT_TRUE(fileCopy->WriteCheck);
  EXPECT_EQ(fileCopy->ExistenceCheck, ecMustNotExist);
  EXPECT_NE(dynamic_cast<TBooleanParameter*>(CreateBooleanParameter("b", "", true, false)->Clone().get()),
            nullptr);
}

TEST(ParamParser, HelpNamesShowHelpAndScanningGoesOn) {
  // Each help form prints the help to output and parsing carries on, so /tray is still read.
  for (const char* line : {"prog -h /tray", "prog --help /tray", "prog /? /tray", "prog /help /tray",
                           "prog -H /tray", "prog -help /tray"}) {
    SCOPED_TRACE(line);
    std::ostringstream out;
    TParserSettings settings;
    settings.output = &out;
    EXPECT_EQ(Parse(line, Standard(), settings), "=prog|tray=True|~project=|~p=");
    EXPECT_NE(out.str().find("--project"), std::string::npos);
  }
  std::ostringstream out;
  TParserSettings settings;
  settings.output = &out;
  // A help name with an empty value is an error, like any other switch.
  EXPECT_EQ(Parse("prog --help=", Standard(), settings),
            "error: Unspecified value for option \"help\". " + kHint);
}

TEST(ParamParser, DeclaredHelpNamesAreParametersAndLeaveTheHint) {
  std::ostringstream out;
  TParserSettings settings;
  settings.output = &out;
  // Once help is declared, --help=x is an ordinary parameter and the hint leaves out --help.
  EXPECT_EQ(Parse("prog --help=x /x", Declare({"help"}), settings),
            "error: \"x\" is not a valid parameter name. Use /? or -h to get more information.");
  EXPECT_EQ(Parse("prog --help=x", Declare({"help"}), settings), "=prog|help=x");
  // Nothing was printed, since no help switch was recognised.
  EXPECT_TRUE(out.str().empty());

  struct Case {
    std::vector<std::string> declared;
    std::string hint;
  };
  // The hint offers only the help names left undeclared: declaring h removes -h, and declaring ?
  // and h leaves only --help.
  const Case cases[] = {
      {{"x"}, kHint},
      {{"h"}, "Use /? or --help to get more information."},
      {{"?", "h"}, "Use --help to get more information."},
      {{"?", "help"}, "Use -h to get more information."},
  };
  for (const auto& c : cases) {
    TParamParser parser("prog", Declare(c.declared), "");
    EXPECT_EQ(parser.GetUsageHint(), c.hint);
  }
  // With all three help names declared, no hint is appended.
  EXPECT_EQ(Parse("prog /x", Declare({"?", "h", "help"})), "error: \"x\" is not a valid parameter name.");
}

TEST(ParamParser, ConsoleProgramWritesTheErrorAndGetsNoList) {
  std::ostringstream err;
  TParserSettings settings;
  settings.consoleProgram = true;
  settings.errorOutput = &err;
  // In console mode the error goes to errorOutput with the hint on its own line, and the result is
  // null instead of an exception.
  EXPECT_EQ(Parse("prog /x", Standard(), settings), "null");
  EXPECT_EQ(err.str(), "\"x\" is not a valid parameter name.\n" + kHint + "\n");
}

TEST(ParamParser, HelpText) {
  TParameterArray d;
  d.push_back(std::make_unique<TStringParameter>("name", "alpha beta gamma delta epsilon zeta eta theta",
                                                 "", false));
  d.push_back(std::make_unique<TStringParameter>("x", "ab abcdefghijklmnopqrstuvwxyz", "", false));
  d.push_back(std::make_unique<TStringParameter>("y", "", "", false));
  d.push_back(std::make_unique<TStringParameter>("project", "project file", "", false));
  std::ostringstream out;
  TParserSettings settings;
  settings.output = &out;
  settings.helpWidth = 30;
  // A helpWidth of 30 wraps the descriptions. The header expands {productname} and
  // {PRODUCTVERSION} regardless of case and keeps {Unknown} as written.
  TParamParser parser("prog", std::move(d), "{productname} {PRODUCTVERSION} {Unknown}", settings);
  EXPECT_FALSE(parser.HelpShown());
  parser.ShowHelp();
  EXPECT_TRUE(parser.HelpShown());
  // Descriptions start at column 16, leaving 14 characters: "alpha beta" (10) fits, but adding "
  // gamma" (16) does not. A word longer than 14, such as the alphabet, is cut into abcdefghijklmn
  // and the remaining 12. One-letter names get -, longer ones get --, and y has no description
  // text.
  EXPECT_EQ(out.str(), std::string(core::kProductName) + " " + std::string(core::kProductVersion) +
                           " {Unknown}\n"
                           "\n"
                           "    --name      alpha beta\n"
                           "                gamma delta\n"
                           "                epsilon zeta\n"
                           "                eta theta\n"
                           "    -x          ab\n"
                           "                abcdefghijklmn\n"
                           "                opqrstuvwxyz\n"
                           "    -y\n"
                           "    --project   project file\n");

  std::ostringstream plain;
  settings.output = &plain;
  TParamParser noDeclarations("prog", {}, "", settings);
  noDeclarations.ShowHelp();
  EXPECT_EQ(plain.str(), std::string(core::kProductName) + " " + std::string(core::kProductVersion) +
                             " " + std::string(core::kLegalCopyright) + "\n\n");
}

TEST(ParamParser, JoinedArgumentsReadBackOneByOne) {
  struct Case {
    std::vector<std::string> args;
    std::string expected;  // parsed without declarations
  };
  // JoinCommandLine quotes each argument so that parsing without declarations returns it whole. A
  // slash or dash argument with a space inside stays a free argument, and quotes, tabs and empty
  // strings come back unchanged. --project= followed by x still fails, since the empty value is
  // written as it is.
  const Case cases[] = {
      {{"/usr/bin/pellucid", "/tray"}, "=/usr/bin/pellucid|tray="},
      {{"-odd prog", "--project=my file.pelcd"}, "=-odd prog|project=my file.pelcd"},
      {{"prog", "/addfile=/home/me/a b.html"}, "=prog|addfile=/home/me/a b.html"},
      {{"prog", "-pa b", "-q=\"x\"", "-r"}, "=prog|p=a b|q=\"x\"|r="},
      {{"prog", "/home/me/a b.html", "/", "/x y=1"}, "=prog|=/home/me/a b.html|=/|=/x y=1"},
      {{"prog", "--a b=c", "- x", "-", "--"}, "=prog|=--a b=c|=- x|=-|=--"},
      {{"prog", "", "it's", "\"q\"", "a\"b", "tab\there", "'x'"},
       "=prog|=|=it's|=\"q\"|=a\"b|=tab\there|='x'"},
      {{"prog", "--project=", "x"}, "error: Unspecified value for option \"project\". " + kHint},
  };
  for (const auto& c : cases) {
    const std::string line = JoinCommandLine(c.args);
    SCOPED_TRACE(line);
    EXPECT_EQ(Parse(line, {}), c.expected);
  }
}

TEST(ParamParser, ProcessArgumentsStartWithTheProgram) {
  // Reads this process's own arguments, so the first one is the path of the test executable.
  const auto args = ProcessArguments();
  ASSERT_FALSE(args.empty());
  EXPECT_NE(args.front().find("ParamParserTest"), std::string::npos);
}

TEST(ParamParser, VersionPlaceholders) {
  // Placeholder names match regardless of case; an unknown name and a lone { stay as written.
  EXPECT_EQ(ExpandVersionPlaceholders("{ProductName}|{productname}|{PRODUCTVERSION}|{LegalCopyright}|{Nope}|{"),
            std::string(core::kProductName) + "|" + std::string(core::kProductName) + "|" +
                std::string(core::kProductVersion) + "|" + std::string(core::kLegalCopyright) +
                "|{Nope}|{");
  // FileVersion joins the product version and the build number with a dot.
  EXPECT_EQ(ExpandVersionPlaceholders("{FileVersion}"),
            std::string(core::kProductVersion) + "." + std::string(core::kBuildNumber));
}

}  // namespace
}  // namespace pellucid::options
