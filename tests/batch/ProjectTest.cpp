/*
 * Tests saving and loading batch projects (TBatchConvOpt) through their INI files, along with the
 * duplicate check on adding items, the stable merge sort of TEnhObjectList and the rule for
 * checking items. Project tests use the ProjectTest fixture: saving and loading change the current
 * folder, so the fixture restores it, and a canonical temporary folder keeps expected absolute
 * paths exact. Saved files are checked both as parsed sections and as raw bytes, then loaded back
 * and compared with the model they came from. Questions and error boxes go to scripted objects
 * that record what they get, and damaged files must be refused with an EProjectFormatError naming
 * the file and line.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "batch/BatchConvOpt.h"
#include "core/Messages.h"
#include "core/StringUtils.h"
#include "options/IniFile.h"
#include "options/IniSerializer.h"
#include "platform/FileSystem.h"
#include "support/TestFiles.h"

namespace pellucid::batch {
namespace {

namespace fs = std::filesystem;
using engine::TOpt;
using engine::TStatistics;

// Answers the questions from a script and records what was asked.
class ScriptedQuestions : public IBatchQuestion {
 public:
  // One question as it was put: its text, the buttons offered and the focused button.
  struct Asked {
    std::string text;
    TBatchButtons buttons;
    TBatchButton focused;
  };

  // Answers given in order, front first, one for each question.
  std::vector<TBatchAnswer> answers;
  std::vector<Asked> asked;

  // Throws once the script runs out, so an unexpected question fails the test instead of getting
  // some default answer.
  TBatchAnswer AskBatchQuestion(const std::string& text, TBatchButtons buttons,
                                TBatchButton focused) override {
    asked.push_back({text, buttons, focused});
    if (answers.empty()) throw std::logic_error("unexpected question: " + text);
    TBatchAnswer a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
  // Declines every confirmation.
  bool Confirm(const std::string&, const std::string&) override { return false; }
};

// Keeps error texts so a test can count and match them.
class RecordedBoxes : public options::IMessageBoxes {
 public:
  std::vector<std::string> errors;
  void ShowError(const std::string& text) override { errors.push_back(text); }
};

// UTF-16LE bytes as UTF-8 text, CR shown, for readable failure messages.
std::string Readable(const std::string& bytes) {
  // Pairs of bytes are joined low byte first. A leading FF FE pair is skipped; without it, the
  // output starts with a marker so a missing mark shows in the difference. The bound i + 1 < size
  // drops a trailing odd byte. Example: the bytes 41 00 0D 00 with no mark give "<no byte-order
  // mark>A\r", with the CR written as backslash and r.
  std::u16string units;
  const size_t from = bytes.starts_with(std::string_view("\xFF\xFE", 2)) ? 2 : 0;
  for (size_t i = from; i + 1 < bytes.size(); i += 2)
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          static_cast<unsigned char>(bytes[i + 1]) << 8));
  std::string out = from ? "" : "<no byte-order mark>";
  for (char c : core::Utf16ToUtf8(units)) out += c == '\r' ? std::string("\\r") : std::string(1, c);
  return out;
}

// Parses a saved project into sections so tests can read single keys.
options::TIniFile ParsedFile(const std::string& path) {
  return options::TIniFile::FromLines(options::ReadTextFileLines(path));
}

// Null when the item's options are not TOpt.
TOpt* OptOf(const TAggrConvOpt* item) {
  return dynamic_cast<TOpt*>(item->Opt());
}

// Projects change the process's current folder; every test gets its own
// back, and a folder of its own whose path has no symbolic links in it, as
// the current folder never has.
class ProjectTest : public ::testing::Test {
 protected:
  // The path is made canonical so that it matches what fs::current_path returns after a project
  // has changed the folder.
  void SetUp() override {
    previousFolder_ = fs::current_path();
    root_ = fs::canonical(tmp_.Path()).string();
  }
  void TearDown() override { fs::current_path(previousFolder_); }

  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

  // Gives the item an options holder of its own, freshly created by the project and not shared
  // with the defaults.
  std::unique_ptr<TAggrConvOpt> ItemWithOwnOptions(TBatchConvOpt& project,
                                                   const std::string& input) {
    auto item = project.CreateItem(input, false);
    item->SetOptionsHolder(MakeOptionsHolder(project.CreateOptions()));
    return item;
  }

  test::TempDir tmp_;
  std::string root_;
  fs::path previousFolder_;
};

TEST_F(ProjectTest, OneItemWithTheDefaultOptionsIsWrittenAsTheGoldenFile) {
  const std::string golden = std::string(PELLUCID_TEST_DATA) + "/batch/one-item.pelcd";
  TBatchConvOpt project;
  // A non-ASCII name checks how text is encoded in the file.
  project.AddItem(project.CreateItem("/srv/site/caf\u00E9.html", false));
  const std::string saved = Path("one-item.pelcd");
  ASSERT_TRUE(project.SaveToFile(saved));

  const std::string expected = test::ReadFile(golden);
  const std::string actual = test::ReadFile(saved);
  // An empty expected text means the golden file could not be read.
  ASSERT_FALSE(expected.empty()) << golden;
  // The text for a readable difference, the bytes for everything else.
  EXPECT_EQ(Readable(actual), Readable(expected));
  // The byte comparison catches what the decoded text can hide, such as a trailing odd byte.
  EXPECT_TRUE(actual == expected) << "the bytes differ";

  // The reader takes the later of the two item sections and so its "-1".
  TBatchConvOpt loaded;
  loaded.LoadFromFile(golden);
  ASSERT_EQ(loaded.Count(), 1);
  // An item saved with the defaults points back to the project's default holder after loading.
  EXPECT_EQ(loaded.Item(0)->OptionsHolder(), loaded.DefaultOptionsHolder());
  EXPECT_EQ(loaded.Item(0)->RI.InputFileName, "/srv/site/caf\u00E9.html");
  EXPECT_TRUE(loaded.Item(0)->Checked());
  // No statistics were saved, so none are built.
  EXPECT_EQ(loaded.Item(0)->Statistics(), nullptr);
}

TEST_F(ProjectTest, SharedOptionsAreWrittenOnceAndSharedAgainAfterLoading) {
  TBatchConvOpt project;
  // A default of 3 tells the defaults apart from the items' own values 7 and 9.
  dynamic_cast<TOpt&>(*project.DefaultOptions()).MaxIterCount = 3;
  auto a = ItemWithOwnOptions(project, "/d/1.html");
  OptOf(a.get())->MaxIterCount = 7;
  auto b = ItemWithOwnOptions(project, "/d/4.html");
  OptOf(b.get())->MaxIterCount = 9;
  OptOf(b.get())->DeleteTags.SetText("FONT; BLINK");
  const TOptionsHolder holderA = a->OptionsHolder(), holderB = b->OptionsHolder();

  project.AddItem(project.CreateItem("/d/0.html", false));  // 0: defaults
  project.AddItem(std::move(a));                            // 1: A
  auto sharesA = project.CreateItem("/d/2.html", false);    // 2: A again
  sharesA->SetOptionsHolder(holderA);
  project.AddItem(std::move(sharesA));
  project.AddItem(project.CreateItem("/d/3.html", false));  // 3: defaults
  project.AddItem(std::move(b));                            // 4: B
  auto sharesB = project.CreateItem("/d/5.html", false);    // 5: B again
  sharesB->SetOptionsHolder(holderB);
  project.AddItem(std::move(sharesB));

  const std::string file = Path("shared.pelcd");
  ASSERT_TRUE(project.SaveToFile(file));

  const options::TIniFile ini = ParsedFile(file);
  // The first item with options of its own writes a full ".Opt" section and no Opt key. A later
  // item sharing them stores the index of that first item, and items on the defaults store -1.
  // Trace: item 2 shares A, first written by item 1, so "1"; item 5 shares B from item 4, so "4".
  const char* expectedOpt[] = {"-1", nullptr, "1", "-1", nullptr, "4"};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const std::string section = "Batch.Items." + std::to_string(i);
    const std::optional<std::string_view> opt = ini.FindValue(section, "Opt");
    if (expectedOpt[i]) {
      ASSERT_TRUE(opt.has_value());
      EXPECT_EQ(*opt, expectedOpt[i]);
      EXPECT_FALSE(ini.SectionExists(section + ".Opt"));
    } else {
      EXPECT_FALSE(opt.has_value());
      EXPECT_TRUE(ini.SectionExists(section + ".Opt"));
    }
  }

  TBatchConvOpt loaded;
  loaded.LoadFromFile(file);
  ASSERT_EQ(loaded.Count(), 6);
  const TOptionsHolder defaults = loaded.DefaultOptionsHolder();
  EXPECT_EQ(loaded.Item(0)->OptionsHolder(), defaults);
  EXPECT_EQ(loaded.Item(3)->OptionsHolder(), defaults);
  // Sharing is rebuilt on loading: items 1 and 2 get one holder, items 4 and 5 another, and
  // neither is the default one.
  EXPECT_EQ(loaded.Item(1)->OptionsHolder(), loaded.Item(2)->OptionsHolder());
  EXPECT_EQ(loaded.Item(4)->OptionsHolder(), loaded.Item(5)->OptionsHolder());
  EXPECT_NE(loaded.Item(1)->OptionsHolder(), defaults);
  EXPECT_NE(loaded.Item(4)->OptionsHolder(), defaults);
  EXPECT_NE(loaded.Item(1)->OptionsHolder(), loaded.Item(4)->OptionsHolder());
  EXPECT_EQ(OptOf(loaded.Item(0))->MaxIterCount, 3);
  EXPECT_EQ(OptOf(loaded.Item(2))->MaxIterCount, 7);
  EXPECT_EQ(OptOf(loaded.Item(5))->MaxIterCount, 9);
  // The tag list comes back sorted and without spaces.
  EXPECT_EQ(OptOf(loaded.Item(5))->DeleteTags.Text(), "BLINK;FONT");

  // One object behind both items: an edit through one shows in the other.
  OptOf(loaded.Item(2))->MaxIterCount = 42;
  EXPECT_EQ(OptOf(loaded.Item(1))->MaxIterCount, 42);
}

TEST_F(ProjectTest, RelativePathsResolveAgainstTheFolderTheProjectWasMovedTo) {
  const std::string a = Path("a"), b = Path("b");
  fs::create_directories(a + "/docs");
  TBatchConvOpt project;

  auto relative = ItemWithOwnOptions(project, a + "/docs/page.html");
  // The setting sits in item 0's options, which item 1 shares, so both are written relative. Item
  // 2 on the defaults stays absolute.
  relative->Opt()->UseRelativePaths = true;
  relative->Opt()->BackupFile = a + "/bak/page.bak";
  relative->RI.SetResultFileName(a + "/out/page.html");
  auto statistics = std::make_unique<TStatistics>();
  statistics->InputFileName = a + "/docs/page.html";
  // 733 is the output size and true marks the file as HTML.
  statistics->AddOutputFile(a + "/out/page.html", 733, true);
  relative->SetStatistics(std::move(statistics));
  const TOptionsHolder relativeOptions = relative->OptionsHolder();
  project.AddItem(std::move(relative));

  auto sharing = project.CreateItem(a + "/docs/more.htm", false);
  sharing->SetOptionsHolder(relativeOptions);
  project.AddItem(std::move(sharing));
  project.AddItem(project.CreateItem(a + "/docs/absolute.html", false));
  // An input outside the project's folder is written with "..", as index 3 shows below.
  auto outside = ItemWithOwnOptions(project, root_ + "/elsewhere/x.html");
  outside->Opt()->UseRelativePaths = true;
  project.AddItem(std::move(outside));

  ASSERT_TRUE(project.SaveToFile(a + "/project.pelcd"));
  // In memory everything stays absolute.
  EXPECT_EQ(project.Item(0)->RI.InputFileName, a + "/docs/page.html");
  EXPECT_EQ(project.Item(0)->RI.ResultFileName(), a + "/out/page.html");
  EXPECT_EQ(project.Item(0)->Opt()->BackupFile, a + "/bak/page.bak");
  EXPECT_EQ(project.Item(0)->Statistics()->OutputFileNames[0], a + "/out/page.html");
  // Saving made the project's folder the current folder.
  EXPECT_EQ(fs::current_path().string(), a);

  const options::TIniFile ini = ParsedFile(a + "/project.pelcd");
  EXPECT_EQ(ini.ReadString("Batch.Items.0.RI", "InputFileName", "?"), "docs/page.html");
  EXPECT_EQ(ini.ReadString("Batch.Items.0.RI", "ResultFileName", "?"), "out/page.html");
  EXPECT_EQ(ini.ReadString("Batch.Items.0.Opt", "BackupFile", "?"), "bak/page.bak");
  EXPECT_EQ(ini.ReadString("Batch.Items.0.Statistics", "InputFileName", "?"), "docs/page.html");
  // The statistics' output names go into numbered sub-sections of OutputFileNames2, relative like
  // the rest.
  EXPECT_EQ(ini.ReadString("Batch.Items.0.Statistics.OutputFileNames2.0", "Filename", "?"),
            "out/page.html");
  EXPECT_EQ(ini.ReadString("Batch.Items.1.RI", "InputFileName", "?"), "docs/more.htm");
  EXPECT_EQ(ini.ReadString("Batch.Items.2.RI", "InputFileName", "?"), a + "/docs/absolute.html");
  EXPECT_EQ(ini.ReadString("Batch.Items.3.RI", "InputFileName", "?"), "../elsewhere/x.html");

  // The whole project folder is renamed, so on loading its relative paths must resolve against b,
  // the folder the file now lies in.
  fs::current_path(root_);
  fs::rename(a, b);
  TBatchConvOpt moved;
  moved.LoadFromFile(b + "/project.pelcd");
  ASSERT_EQ(moved.Count(), 4);
  EXPECT_EQ(moved.FileName(), b + "/project.pelcd");
  EXPECT_EQ(fs::current_path().string(), b);
  const TAggrConvOpt* first = moved.Item(0);
  EXPECT_EQ(first->RI.InputFileName, b + "/docs/page.html");
  EXPECT_EQ(first->RI.ResultFileName(), b + "/out/page.html");
  EXPECT_EQ(first->Opt()->BackupFile, b + "/bak/page.bak");
  ASSERT_NE(first->Statistics(), nullptr);
  EXPECT_EQ(first->Statistics()->InputFileName, b + "/docs/page.html");
  ASSERT_EQ(first->Statistics()->OutputFileNames.Count(), 1);
  EXPECT_EQ(first->Statistics()->OutputFileNames[0], b + "/out/page.html");
  EXPECT_EQ(moved.Item(1)->RI.InputFileName, b + "/docs/more.htm");
  // No result name was set for this item, so its result follows from the input: "more.htm" gives
  // "more.html".
  EXPECT_EQ(moved.Item(1)->RI.ResultFileName(), b + "/docs/more.html");
  // An absolute path is kept as written and still names the old folder.
  EXPECT_EQ(moved.Item(2)->RI.InputFileName, a + "/docs/absolute.html");
  EXPECT_EQ(moved.Item(3)->RI.InputFileName, root_ + "/elsewhere/x.html");
}

TEST_F(ProjectTest, StatisticsAreKeptAcrossSaveAndLoad) {
  TBatchConvOpt project;
  auto item = project.CreateItem("/site/folder", true);
  auto folder = std::make_unique<TStatistics>();
  folder->SetKind(true, engine::stHtmlOptimize);
  folder->InputFileName = "/site/folder";
  folder->ErrorCode = engine::kStatusTimeout;
  folder->TotalFilesInDirectory = 1;
  // Given to SubItems as a raw pointer through Add.
  auto* page = new TStatistics;
  page->InputFileName = "/site/folder/p\u00E4ge.html";
  page->InputFileSize = 1000;
  page->AddOutputFile("/site/folder/p\u00E4ge.html", 733, true);
  // This report must come back as the only error message of the page.
  page->AddReport("Unexpected end tag </b>", engine::kReportNotice);
  page->SetStartTime(45000.25);
  page->SetEndTime(45000.5);
  page->TotalReplacementsMade = 4;
  // The page is the folder's only sub-item, so the folder's totals come from it.
  folder->SubItems.Add(page);
  item->SetStatistics(std::move(folder));
  item->SetChecked(false);
  project.AddItem(std::move(item));

  auto document = project.CreateItem("/site/one.html", false);
  auto statistics = std::make_unique<TStatistics>();
  statistics->InputFileName = "/site/one.html";
  statistics->InputFileSize = 200;
  statistics->AddOutputFile("/site/one.html", 150, true);
  statistics->AddOutputFile("/site/one.css", 10, false);
  statistics->ErrorCode = engine::kStatusError;
  document->SetStatistics(std::move(statistics));
  project.AddItem(std::move(document));

  const std::string file = Path("stats.pelcd");
  ASSERT_TRUE(project.SaveToFile(file));
  // The item's own file lists stay out of the authoritative sections.
  const options::TIniFile ini = ParsedFile(file);
  // The item's own list values are not written into the statistics section; the names go into the
  // OutputFileNames2 sub-sections.
  EXPECT_FALSE(ini.ValueExists("Batch.Items.1.Statistics", "OutputFileNames"));
  EXPECT_FALSE(ini.ValueExists("Batch.Items.1.Statistics", "SavedImages"));
  EXPECT_TRUE(ini.SectionExists("Batch.Items.1.Statistics.OutputFileNames2"));

  TBatchConvOpt loaded;
  loaded.LoadFromFile(file);
  ASSERT_EQ(loaded.Count(), 2);
  const TStatistics* f = loaded.Item(0)->Statistics();
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(loaded.Item(0)->Checked());
  EXPECT_TRUE(f->IsFolder);
  EXPECT_EQ(f->ErrorCode, engine::kStatusTimeout);
  ASSERT_EQ(f->SubItems.Count(), 1);
  const auto* p = dynamic_cast<const TStatistics*>(f->SubItems[0]);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->InputFileName, "/site/folder/p\u00E4ge.html");
  // The ratio is output over input size in percent: 733 of 1000 gives 73.
  EXPECT_EQ(p->Ratio(), 73);
  // The folder's total of 4 comes from its sub-item.
  EXPECT_EQ(f->TotalReplacements(), 4);
  EXPECT_DOUBLE_EQ(f->StartTime(), 45000.25);
  EXPECT_DOUBLE_EQ(f->EndTime(), 45000.5);
  ASSERT_EQ(p->ErrorMessages.Count(), 1);
  EXPECT_EQ(dynamic_cast<const engine::TReportItem*>(p->ErrorMessages[0])->ShortDescription,
            "Unexpected end tag </b>");

  const TStatistics* d = loaded.Item(1)->Statistics();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->ErrorCode, engine::kStatusError);
  EXPECT_EQ(d->TotalOutputSize(), 160);
  // The two outputs add up to 150 + 10 = 160 of 200 bytes, so the ratio is 80.
  EXPECT_EQ(d->Ratio(), 80);
  // The file lists follow the records again, so that later additions keep
  // both in step.
  ASSERT_EQ(d->OutputFileNames.Count(), 2);
  EXPECT_EQ(d->OutputFileNames[1], "/site/one.css");
  // The object held by each name slot carries the size and the HTML flag given to AddOutputFile.
  EXPECT_EQ(engine::FileSlotSize(d->OutputFileNames.Object(0)), 150);
  EXPECT_TRUE(engine::FileSlotIsHtml(d->OutputFileNames.Object(0)));
  EXPECT_FALSE(engine::FileSlotIsHtml(d->OutputFileNames.Object(1)));

  // A loaded project saves to the same bytes.
  const std::string again = Path("again.pelcd");
  ASSERT_TRUE(loaded.SaveToFile(again));
  // Loading and saving again must give the same text.
  EXPECT_EQ(Readable(test::ReadFile(again)), Readable(test::ReadFile(file)));
}

// A project of several megabytes goes to its file in pieces, cut inside
// statistics and between items; the file still has one byte-order mark and
// reads back whole.
TEST_F(ProjectTest, BigProjectsAreWrittenInPiecesAndReadBackWhole) {
  // Every hundredth item gets statistics, 40 in all, so cuts fall both inside statistics and
  // between plain items.
  const int count = 4000;
  TBatchConvOpt project;
  for (int i = 0; i < count; ++i) {
    const std::string name = "/site/page" + std::to_string(i) + ".html";
    auto item = project.CreateItem(name, false);
    if (i % 100 == 0) {
      auto statistics = std::make_unique<TStatistics>();
      statistics->InputFileName = name;
      statistics->InputFileSize = i;
      statistics->AddOutputFile(name, i / 2, true);
      item->SetStatistics(std::move(statistics));
    }
    project.AddItem(std::move(item));
  }
  const std::string file = Path("big.pelcd");
  ASSERT_TRUE(project.SaveToFile(file));
  const std::string bytes = test::ReadFile(file);
  // 3u << 20 is 3 MiB.
  ASSERT_GT(bytes.size(), 3u << 20);
  EXPECT_EQ(bytes.find("\xFF\xFE"), 0u);
  // No second mark: pieces after the first are written without one.
  EXPECT_EQ(bytes.find("\xFF\xFE", 1), std::string::npos);

  TBatchConvOpt loaded;
  loaded.LoadFromFile(file);
  ASSERT_EQ(loaded.Count(), count);
  // Checks the first and middle items, the last one with statistics (3900) and the very last one
  // (3999), which has none.
  for (int i : {0, count / 2, count - 100, count - 1}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(loaded.Item(i)->RI.InputFileName, "/site/page" + std::to_string(i) + ".html");
    const TStatistics* statistics = loaded.Item(i)->Statistics();
    if (i % 100) {
      EXPECT_EQ(statistics, nullptr);
      continue;
    }
    ASSERT_NE(statistics, nullptr);
    EXPECT_EQ(statistics->TotalOutputSize(), i / 2);
  }
  const std::string again = Path("again.pelcd");
  ASSERT_TRUE(loaded.SaveToFile(again));
  // The bytes must match exactly, not just the decoded text.
  EXPECT_TRUE(test::ReadFile(again) == bytes) << "a loaded project saves to the same bytes";
}

TEST_F(ProjectTest, DuplicateCheckAsksOnlyWhenNeededAndKeepsTheAnswer) {
  struct Case {
    const char* name;
    TBatchAnswer carried;
    bool more;
    std::vector<TBatchAnswer> script;
    bool accepted;
    TBatchAnswer after;
  };
  using A = TBatchAnswer;
  const Case cases[] = {
      {"/data/other.html", A::baNone, true, {}, true, A::baNone},
      {"/DATA/page.HTML", A::baNone, false, {A::baYes}, true, A::baYes},
      {"/data/page.html", A::baNone, false, {A::baNo}, false, A::baNo},
      {"/data/CAF\u00C9.html", A::baNone, true, {A::baYesToAll}, true, A::baYesToAll},
      {"/data/caf\u00E9.html", A::baNone, true, {A::baCancel}, false, A::baCancel},
      {"/data/page.html", A::baNoToAll, true, {}, false, A::baNoToAll},
      {"/data/page.html", A::baYesToAll, true, {}, true, A::baYesToAll},
      // A plain Yes or No decides only its own question.
      {"/data/page.html", A::baYes, true, {A::baNoToAll}, false, A::baNoToAll},
      {"/data/page.html", A::baNo, true, {A::baYes}, true, A::baYes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBatchConvOpt project;
    project.AddItem(project.CreateItem("/data/Page.html", false));
    project.AddItem(project.CreateItem("/data/caf\u00E9.html", false));
    ScriptedQuestions questions;
    questions.answers = c.script;
    project.SetQuestions(&questions);
    TBatchAnswer answer = c.carried;
    EXPECT_EQ(project.ConfirmAdd(c.name, answer, c.more), c.accepted);
    EXPECT_EQ(answer, c.after);
    // Each scripted answer must have been used for exactly one question.
    ASSERT_EQ(questions.asked.size(), c.script.size());
    if (questions.asked.empty()) continue;
    const auto& asked = questions.asked[0];
    EXPECT_EQ(asked.text,
              std::string("File or folder\r\n\"") + c.name +
                  "\"\r\nis already contained in the list.\r\nAdd the duplicate anyway?");
    // No is the focused button, so just confirming the question adds nothing.
    EXPECT_EQ(asked.focused, TBatchButton::bbNo);
    const TBatchButtons single =
        BatchButtons({TBatchButton::bbYes, TBatchButton::bbNo, TBatchButton::bbCancel});
    // Yes to all and No to all are offered only while more names follow.
    EXPECT_EQ(asked.buttons,
              c.more ? single | BatchButtons({TBatchButton::bbYesToAll, TBatchButton::bbNoToAll})
                     : single);
  }
}

// The add loop of the file list: each name is checked, Cancel drops the rest.
int AddAll(TBatchConvOpt& project, const std::vector<std::string>& names) {
  // One answer is kept across the whole loop so that an answer given for all holds for later
  // names.
  TBatchAnswer answer = TBatchAnswer::baNone;
  int added = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    if (project.ConfirmAdd(names[i], answer, i + 1 < names.size())) {
      project.AddItem(project.CreateItem(names[i], false));
      ++added;
    }
    // Cancel refuses the current name and stops the loop, so nothing after it is added.
    if (answer == TBatchAnswer::baCancel) break;
  }
  return added;
}

TEST_F(ProjectTest, AddingManyFilesAsksOnceForAllDuplicates) {
  std::vector<std::string> names;
  for (int i = 0; i < 10; ++i) names.push_back("/in/file" + std::to_string(i) + ".html");
  for (TBatchAnswer first :
       {TBatchAnswer::baYesToAll, TBatchAnswer::baNoToAll, TBatchAnswer::baCancel}) {
    SCOPED_TRACE(static_cast<int>(first));
    TBatchConvOpt project;
    // These match file2, file5 and file7 once case is ignored. Yes to all adds all 10 and No to
    // all leaves out the 3 duplicates, giving 7. Cancel at file2 leaves only file0 and file1,
    // giving 2. Either way the question comes once.
    for (const char* existing : {"/in/FILE2.html", "/in/file5.html", "/in/file7.HTML"})
      project.AddItem(project.CreateItem(existing, false));
    ScriptedQuestions questions;
    questions.answers = {first};
    project.SetQuestions(&questions);
    const int added = AddAll(project, names);
    EXPECT_EQ(questions.asked.size(), 1u);
    EXPECT_EQ(added, first == TBatchAnswer::baYesToAll  ? 10
                     : first == TBatchAnswer::baNoToAll ? 7
                                                        : 2);
  }

  // Nobody to ask: duplicates stay out.
  TBatchConvOpt unattended;
  // No SetQuestions call, so nobody is asked: the one duplicate is refused and 9 of the 10 names
  // are added.
  unattended.AddItem(unattended.CreateItem("/in/file3.html", false));
  EXPECT_EQ(AddAll(unattended, names), 9);
}

TEST(EnhObjectListTest, MergeSortIsStable) {
  // Items carry their sort key in Tag and their original place in State.
  auto makeList = [](const std::vector<int>& keys, bool owns) {
    auto list = std::make_unique<TEnhObjectList>(owns);
    for (size_t i = 0; i < keys.size(); ++i) {
      auto* item = new TAggrConvOpt;
      item->Tag = keys[i];
      item->State = static_cast<uint8_t>(i);
      list->Add(item);
    }
    return list;
  };
  auto byKey = [](core::TPersistent* a, core::TPersistent* b) {
    // Negative, zero or positive as the first tag is smaller, equal or larger.
    return static_cast<TAggrConvOpt*>(a)->Tag - static_cast<TAggrConvOpt*>(b)->Tag;
  };
  // With every pair equal, a stable sort must keep the original order.
  auto allEqual = [](core::TPersistent*, core::TPersistent*) { return 0; };

  // A fixed seed keeps the keys the same on each run; keys 0 to 4 give many ties.
  std::mt19937 random(7);
  // Empty, single, two-item, equal-pair and mixed inputs before the random ones.
  std::vector<std::vector<int>> inputs = {{}, {5}, {2, 1}, {1, 1}, {3, 1, 2, 1, 3, 1, 2}};
  for (int n : {17, 100, 255}) {
    std::vector<int> keys;
    for (int i = 0; i < n; ++i) keys.push_back(static_cast<int>(random() % 5));
    inputs.push_back(keys);
  }
  for (const auto& keys : inputs) {
    SCOPED_TRACE(keys.size());
    // Sorting must work the same whether or not the list owns its items.
    for (bool owns : {true, false}) {
      auto list = makeList(keys, owns);
      list->MergeSort(allEqual);
      for (int i = 0; i < list->Count(); ++i) EXPECT_EQ(list->At<TAggrConvOpt>(i)->State, i);

      list->MergeSort(byKey);
      std::vector<std::pair<int, int>> expected;
      for (size_t i = 0; i < keys.size(); ++i) expected.emplace_back(keys[i], static_cast<int>(i));
      std::stable_sort(expected.begin(), expected.end(),
                       [](auto& x, auto& y) { return x.first < y.first; });
      ASSERT_EQ(list->Count(), static_cast<int>(keys.size()));
      for (int i = 0; i < list->Count(); ++i) {
        EXPECT_EQ(list->At<TAggrConvOpt>(i)->Tag, expected[static_cast<size_t>(i)].first);
        EXPECT_EQ(list->At<TAggrConvOpt>(i)->State, expected[static_cast<size_t>(i)].second);
      }
      EXPECT_EQ(list->OwnsObjects(), owns);
      // A list that does not own its items leaves them alive, so the test deletes them.
      if (!owns)
        for (int i = 0; i < list->Count(); ++i) delete (*list)[i];
    }
  }

  // A compare that fails leaves the list as it was, still owning its items.
  auto list = makeList({4, 3, 2, 1, 0}, true);
  int calls = 0;
  // The compare throws on its fourth call, in the middle of the sort. The list must keep its old
  // order 4, 3, 2, 1, 0 and still own its items.
  EXPECT_THROW(list->MergeSort([&](core::TPersistent* a, core::TPersistent* b) {
    if (++calls == 4) throw std::runtime_error("compare failed");
    return byKey(a, b);
  }),
               std::runtime_error);
  EXPECT_TRUE(list->OwnsObjects());
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list->At<TAggrConvOpt>(i)->Tag, 4 - i);
}

TEST_F(ProjectTest, CheckingAnItemMovesOnlyBetweenIdleAndUnchecked) {
  struct Case {
    uint8_t state;
    bool checked;
    uint8_t expected;
  };
  // SetChecked changes the state only between kItemIdle and kItemUnchecked. Any other state, such
  // as converted or error, stays as it is while Checked() still reports the new value.
  const Case cases[] = {
      {kItemIdle, false, kItemUnchecked},
      {kItemUnchecked, true, kItemIdle},
      {kItemIdle, true, kItemIdle},
      {kItemUnchecked, false, kItemUnchecked},
      {kItemConverted, false, kItemConverted},
      {kItemError, true, kItemError},
  };
  for (const Case& c : cases) {
    TAggrConvOpt item;
    item.State = c.state;
    item.SetChecked(c.checked);
    EXPECT_EQ(item.State, c.expected) << int(c.state) << " " << c.checked;
    EXPECT_EQ(item.Checked(), c.checked);
  }

  // Loading goes through the same rule.
  TBatchConvOpt project;
  // Checked, unchecked, checked: two checked items are expected after loading.
  for (bool checked : {true, false, true}) {
    auto item = project.CreateItem("/x" + std::to_string(project.Count()), false);
    item->SetChecked(checked);
    project.AddItem(std::move(item));
  }
  ASSERT_TRUE(project.SaveToFile(Path("checked.pelcd")));
  TBatchConvOpt loaded;
  loaded.LoadFromFile(Path("checked.pelcd"));
  EXPECT_EQ(loaded.CheckedCount(), 2);
  EXPECT_EQ(loaded.Item(1)->State, kItemUnchecked);
  EXPECT_EQ(loaded.Item(0)->State, kItemIdle);
}

TEST_F(ProjectTest, NotificationsFollowTheProjectFile) {
  struct Event {
    std::string kind, previous, current;
    bool operator==(const Event&) const = default;
  };
  std::vector<Event> events;
  TBatchConvOpt project;
  project.OnFileNameChanged = [&](TBatchConvOpt&, const std::string& p, const std::string& c) {
    events.push_back({"changed", p, c});
  };
  project.OnSaved = [&](TBatchConvOpt&, const std::string& p, const std::string& c) {
    events.push_back({"saved", p, c});
  };
  project.AddItem(project.CreateItem("/x.html", false));
  const std::string first = Path("first.pelcd"), copy = Path("copy.pelcd");

  ASSERT_TRUE(project.SaveToFile(first));
  // A save with false as the third argument leaves the file name at "first" and fires no
  // notification.
  ASSERT_TRUE(project.SaveToFile(copy, kProjectRootSection, false));
  EXPECT_EQ(project.FileName(), first);
  project.LoadFromFile(copy);
  EXPECT_EQ(project.FileName(), copy);

  const TOptionsHolder holder = project.DefaultOptionsHolder();
  engine::TProgramOptions* before = project.DefaultOptions();
  before->FileMask = "*.x";
  // Clear empties the list and resets the default options to TOpt's values, while keeping the same
  // default holder.
  project.Clear();
  EXPECT_EQ(project.Count(), 0);
  EXPECT_EQ(project.DefaultOptionsHolder(), holder);
  EXPECT_EQ(project.DefaultOptions()->FileMask, TOpt().FileMask);
  EXPECT_EQ(project.FileName(), "");

  // The first save reports only "saved". Loading the copy and clearing each report a change of
  // file name, from the old name to the new one.
  const std::vector<Event> expected = {
      {"saved", "", first}, {"changed", first, copy}, {"changed", copy, ""}};
  EXPECT_EQ(events, expected);
}

TEST_F(ProjectTest, FailedSaveKeepsThePreviousFile) {
  const std::string file = Path("kept.pelcd");
  TBatchConvOpt project;
  RecordedBoxes boxes;
  project.SetMessageBoxes(&boxes);
  bool saved = false;
  project.OnSaved = [&](TBatchConvOpt&, const std::string&, const std::string&) { saved = true; };
  // This save passes false, so the project's file name stays empty, as checked after the failed
  // save.
  ASSERT_TRUE(project.SaveToFile(file, kProjectRootSection, false));
  const std::string before = test::ReadFile(file);

  auto item = ItemWithOwnOptions(project, Path("docs/page.html"));
  item->Opt()->UseRelativePaths = true;
  project.AddItem(std::move(item));
  for (int i = 0; i < 20; ++i) project.AddItem(ItemWithOwnOptions(project, "/other.html"));

  // A file size limit makes the write fail half-way, as a full disk would.
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto* previousHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = old;
  limited.rlim_cur = before.size() + 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const bool ok = project.SaveToFile(file);
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, previousHandler);

  // A failed save returns false, fires no OnSaved, keeps the old bytes in the file and shows
  // exactly one error box.
  EXPECT_FALSE(ok);
  EXPECT_FALSE(saved);
  EXPECT_EQ(project.FileName(), "");
  EXPECT_EQ(test::ReadFile(file), before);
  ASSERT_EQ(boxes.errors.size(), 1u);
  EXPECT_TRUE(boxes.errors[0].starts_with("Error while saving program''s batch options to\r\n\"" +
                                          file + "\"\r\nError message: \""))
      << boxes.errors[0];
  // Saving with relative paths leaves the in-memory path absolute even when the save fails.
  EXPECT_EQ(project.Item(0)->RI.InputFileName, Path("docs/page.html"));
  int files = 0;
  // Only kept.pelcd may remain in the folder.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(root_)) ++files;
  EXPECT_EQ(files, 1) << "no temporary file is left behind";
  const auto privateMode = fs::perms::owner_read | fs::perms::owner_write;
  fs::permissions(file, privateMode);
  ASSERT_TRUE(project.SaveToFile(file, kProjectRootSection, false));
  // After the replacing save, the file keeps the owner-only mode set before it.
  EXPECT_EQ(fs::status(file).permissions(), privateMode) << "a replaced file keeps its mode";

  // What keeps the file from being created is the caller's error to report.
  EXPECT_THROW(project.SaveToFile(Path("missing/x.pelcd")), platform::SystemError);
  fs::create_directory(Path("folder.pelcd"));
  EXPECT_THROW(project.SaveToFile(Path("folder.pelcd")), platform::SystemError);
  EXPECT_EQ(project.Item(0)->RI.InputFileName, Path("docs/page.html"));
  EXPECT_EQ(boxes.errors.size(), 1u);
}

// A damaged project file may fail to load, but never brings the program
// down and never leaves a half-built project behind.
TEST_F(ProjectTest, DamagedFilesNeverCrashTheLoader) {
  TBatchConvOpt project;
  // The good file holds own options, an item sharing them, an item on the defaults, and statistics
  // with an output, a report and a sub-item, so damage can hit each kind of section.
  auto own = ItemWithOwnOptions(project, "/s/own.html");
  auto statistics = std::make_unique<TStatistics>();
  statistics->AddOutputFile("/s/own.html", 10, true);
  statistics->AddReport("notice", engine::kReportNotice);
  statistics->SubItems.Add(new TStatistics);
  own->SetStatistics(std::move(statistics));
  const TOptionsHolder shared = own->OptionsHolder();
  project.AddItem(std::move(own));
  auto sharing = project.CreateItem("/s/sharing.html", false);
  sharing->SetOptionsHolder(shared);
  project.AddItem(std::move(sharing));
  project.AddItem(project.CreateItem("/s/default.html", false));
  const std::string good = Path("good.pelcd");
  ASSERT_TRUE(project.SaveToFile(good));
  const std::string bytes = test::ReadFile(good);

  // A load may throw; the project must then be empty and unnamed. Either way every loaded item and
  // its options are non-null, and the list owns its items.
  auto tryLoad = [&](const std::string& content) {
    const std::string damaged = Path("damaged.pelcd");
    // Removed first: rewriting a file in place makes the file system flush it.
    fs::remove(damaged);
    test::WriteFile(damaged, content);
    TBatchConvOpt loaded;
    try {
      loaded.LoadFromFile(damaged);
    } catch (const std::exception&) {
      EXPECT_EQ(loaded.Count(), 0);
      EXPECT_EQ(loaded.FileName(), "");
    }
    for (int i = 0; i < loaded.Count(); ++i) {
      ASSERT_NE(loaded.Item(i), nullptr);
      ASSERT_NE(loaded.Item(i)->Opt(), nullptr);
    }
    EXPECT_TRUE(loaded.Items().OwnsObjects());
  };

  // Every prefix of the good file in steps of 61 bytes, starting with the empty file.
  for (size_t length = 0; length < bytes.size(); length += 61) tryLoad(bytes.substr(0, length));
  std::mt19937 random(11);
  // 300 rounds with a fixed seed, each replacing four bytes with characters from a fixed table.
  for (int round = 0; round < 300; ++round) {
    std::string mutated = bytes;
    for (int k = 0; k < 4; ++k)
      mutated[random() % mutated.size()] = static_cast<char>("0-9[]=%\n\xFF\x00x"[random() % 12]);
    tryLoad(mutated);
  }

  // A project either parses completely or is refused, with the file, the
  // line and what is wrong: a damaged project that ran would be saved back
  // without what it lost.
  struct Crafted {
    const char* text;
    int items;            // -1: refused
    const char* message;  // what the refusal says (refused ones)
  };
  // A minimal valid item in five lines.
  const std::string item = "[Batch.Items.0]\nChecked=True\nOpt=-1\n[Batch.Items.0.RI]\nInputFileName=/s/a.html\n";
  const std::string one = "[Batch.Items]\nCount=1\n" + item;
  const std::string two = "[Batch.Items]\nCount=2\n" + item +
                          "[Batch.Items.1]\nOpt=-1\n[Batch.Items.1.RI]\nInputFileName=/s/b.html\n";
  const std::string misspelled = one + "[Batch.Opt]\nGlobalUserOptions=uoDeleteHTMLComents\n";
  const std::string withoutEquals = one + "[Batch.Opt]\nCreateBackup\n";
  const std::string listEndsEarly =
      one + "[Batch.Items.0.Statistics]\nOutputFileNames=/s/a.html,\"/s/b\n";
  const std::string countText = "[Batch.Items]\nCount=abc\n" + item;
  const std::string countZero = "[Batch.Items]\nCount=0\n" + item;
  const std::string countHuge = "[Batch.Items]\nCount=99999999999999999999\n" + item;
  const std::string countShort = "[Batch.Items]\nCount=1\n" + item +
                                 "[Batch.Items.1]\nOpt=-1\n";
  // "names N items but stores M" compares the Count value with the item sections that have
  // content. Trace: Count=2 with only item 0 gives "names 2 items but stores 1", and Count=1 with
  // a second section gives "names 1 items but stores 2". Counts that are negative, not numbers or
  // too large for the count type are reported as not whole numbers.
  const Crafted crafted[] = {
      {one.c_str(), 1, ""},
      {two.c_str(), 2, ""},
      {"[Batch.Items]\nCount=1\n[Batch.Items.0]\nTag=3\nChecked=True\nOpt=-1\n", 1, ""},
      {"[Batch.Items]\nCount=2\n[Batch.Items.0]\nOpt=1\n", -1, "names 2 items but stores 1"},
      {"[Batch.Items]\nCount=2\n[Batch.Items.1]\nOpt=1\n", -1, "names 2 items but stores 1"},
      {"[Batch.Items]\nCount=1\n[Batch.Items.0]\nOpt=-7\n", -1, "refers to the options of item -7"},
      {"[Batch.Items]\nCount=1\n[Batch.Items.0]\nOpt=abc\n", -1, "line 4: the options reference"},
      {"[Batch.Items]\nCount=2147483647\n", -1, "line 2: the project names 2147483647 items but stores 0"},
      {"[Batch.Items]\nCount=-5\n", -1, "line 2: the item count \"-5\" is not a whole number"},
      {"[Batch.Items]\nCount=3\nOwnsObjects=0\n", -1, "names 3 items but stores 0"},
      {"[Batch.Items]\nCount=1\n[Batch.Items.0]\n__Type=TStatistics\nInputFileSize=x\n", -1,
       "line 5: the value \"x\" of InputFileSize is not valid"},
      {"[Batch.Items]\nCount=1\n[Batch.Items.0]\nChecked=True\n[Batch.Items.0.Statistics]\n"
       "StatisticsType=stNope\n",
       -1, "unknown type stNope"},
      {"no sections at all", -1, "holds no project"},
      {countText.c_str(), -1, "line 2: the item count \"abc\" is not a whole number"},
      {countZero.c_str(), -1, "line 2: the project names 0 items but stores 1"},
      {countHuge.c_str(), -1, "line 2: the item count \"99999999999999999999\" is not a whole number"},
      {countShort.c_str(), -1, "line 2: the project names 1 items but stores 2"},
      // An empty section is no item.
      {"[Batch.Items]\nCount=2\n[Batch.Items.0]\nOpt=-1\n[Batch.Items.1]\n[Batch.Items.1.Opt]\nCreateBackup=True\n",
       -1, "line 2: the project names 2 items but stores 1"},
      {misspelled.c_str(), -1, "line 9: the value \"uoDeleteHTMLComents\" of GlobalUserOptions is not valid"},
      {withoutEquals.c_str(), -1, "line 9: a line without \"=\""},
      {listEndsEarly.c_str(), -1, "line 9: the value \"/s/a.html,\"/s/b\" of OutputFileNames is not valid"},
  };
  for (const Crafted& c : crafted) {
    SCOPED_TRACE(c.text);
    const std::string damaged = Path("crafted.pelcd");
    test::WriteFile(damaged, c.text);
    TBatchConvOpt loaded;
    if (c.items < 0) {
      try {
        loaded.LoadFromFile(damaged);
        ADD_FAILURE() << "loaded";
      } catch (const EProjectFormatError& e) {
        const std::string what = e.what();
        // The message must name the file in quotes and contain the expected text.
        EXPECT_NE(what.find("\"" + damaged + "\""), std::string::npos) << what;
        EXPECT_NE(what.find(c.message), std::string::npos) << what;
      }
      EXPECT_EQ(loaded.Count(), 0);
      continue;
    }
    ASSERT_NO_THROW(loaded.LoadFromFile(damaged));
    EXPECT_TRUE(loaded.Items().OwnsObjects());
    EXPECT_EQ(loaded.Count(), c.items);
    // A file never selects items for a run.
    for (int i = 0; i < loaded.Count(); ++i) EXPECT_EQ(loaded.Item(i)->Tag, 0);
  }
}

}  // namespace
}  // namespace pellucid::batch
