/*
 * Tests for the engine's statistics records. They cover status-code texts, images and severity
 * ranking, and the slot that packs a file size with an HTML flag. They check that output file
 * records stay in step with the name lists they mirror, and that a folder aggregates sizes,
 * replacement counts and times from its sub items. They also check path conversion through the
 * whole tree, the log-link callback, deep copies of report items, image record listings, and the
 * published property names and kinds that the stored format relies on. Registration makes the
 * record classes creatable by name.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/ClassRegistry.h"
#include "engine/OutputFileInfo.h"
#include "engine/Statistics.h"

namespace pellucid::engine {
namespace {

// Collects property names in the order Properties() yields them, which the format tests compare
// against exact lists.
std::vector<std::string> PropertyNames(const core::ClassInfo& cls) {
  std::vector<std::string> names;
  for (const core::PropInfo* p : cls.Properties()) names.push_back(p->name);
  return names;
}

// Codes 0 to 6 have their own texts. Any other code, such as 7 or -1, falls back to "Unknown
// error" with image 8. Only code 0 has a different second image (2 instead of 1).
TEST(StatusCodes, TextsAndImages) {
  struct Case {
    int32_t code;
    const char* text;
    int image;
    int secondImage;
  };
  const Case cases[] = {
      {0, "No errors", 1, 2},
      {1, "Error", 4, 4},
      {2, "Exception", 5, 5},
      {3, "User cancelled", 6, 6},
      {4, "Fatal exception", 47, 47},
      {5, "Timeout value was exceeded", 47, 47},
      {6, "Document was skipped", 4, 4},
      {7, "Unknown error", 8, 8},
      {-1, "Unknown error", 8, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(StatusText(c.code), c.text);
    EXPECT_EQ(StatusImageIndex(c.code, false), c.image);
    EXPECT_EQ(StatusImageIndex(c.code, true), c.secondImage);
  }
}

TEST(StatusCodes, SeverityOrder) {
  // From the mildest to the most severe.
  const int32_t order[] = {kStatusNoErrors,     kStatusError,     kStatusSkipped,
                           kStatusTimeout,      kStatusException, kStatusFatalException,
                           kStatusUserCancelled};
  // MoreSevere(a, b) must be true exactly when a comes later in the order above. Checking every
  // pair also proves it false for equal codes. The ranking is not numeric: skipped (6) ranks below
  // timeout (5), and a user cancel (3) is the most severe of the listed codes.
  for (size_t i = 0; i < std::size(order); ++i) {
    for (size_t j = 0; j < std::size(order); ++j) {
      SCOPED_TRACE(testing::Message() << order[i] << " vs " << order[j]);
      EXPECT_EQ(MoreSevere(order[i], order[j]), i > j);
    }
  }
  // Other codes rank as their own value: 7 outranks a cancel (rank 6).
  EXPECT_TRUE(MoreSevere(7, kStatusUserCancelled));
  EXPECT_FALSE(MoreSevere(kStatusUserCancelled, 7));
  // Because -1 ranks as its own value, even "no errors" outranks it.
  EXPECT_TRUE(MoreSevere(kStatusNoErrors, -1));
}

TEST(FileSlot, SizeAndHtmlBitAsStored) {
  // Stored files hold the slot as a signed 32-bit number.
  EXPECT_EQ(EncodeFileSlot(2048, true), -2147481600);
  EXPECT_EQ(EncodeFileSlot(2048, false), 2048);
  // The slot may come back as the negative 32-bit form or as the positive 0x80000800. Both must
  // decode to size 2048 with the HTML flag.
  for (intptr_t slot : {EncodeFileSlot(2048, true), intptr_t{0x80000800}}) {
    EXPECT_EQ(FileSlotSize(slot), 2048);
    EXPECT_TRUE(FileSlotIsHtml(slot));
  }
  EXPECT_FALSE(FileSlotIsHtml(EncodeFileSlot(0x7FFFFFFF, false)));
  // A size of -1 stored without the flag must not read as HTML.
  EXPECT_FALSE(FileSlotIsHtml(EncodeFileSlot(-1, false)));
  EXPECT_EQ(FileSlotSize(EncodeFileSlot(0x7FFFFFFF, false)), 0x7FFFFFFF);
}

// Sizes of 2 GB and more: the slot keeps them whole (a stored list of
// smaller ones reads as before), and the records are stored as integers of
// any size.
TEST(FileSlot, SizesBeyond32Bits) {
  // Sizes of 2^31, 2.3e9 and 5·2^40 round-trip with either flag. So the flag cannot collide with
  // the high bits of a large size.
  for (const int64_t size : {int64_t{0x80000000}, int64_t{2300000000}, int64_t{5} << 40}) {
    for (const bool html : {true, false}) {
      SCOPED_TRACE(size);
      const intptr_t slot = EncodeFileSlot(size, html);
      EXPECT_EQ(FileSlotSize(slot), size);
      EXPECT_EQ(FileSlotIsHtml(slot), html);
    }
  }
  for (const char* name : {"InputFileSize"}) {
    EXPECT_EQ(TStatistics::StaticClassInfo().FindProperty(name)->kind, core::PropKind::Integer);
    EXPECT_EQ(TStatistics::StaticClassInfo().FindProperty(name)->maxValue, INT64_MAX);
  }
  EXPECT_EQ(TOutputFileInfo::StaticClassInfo().FindProperty("Filesize")->kind, core::PropKind::Integer);
  TStatistics st;
  st.InputFileSize = 2300000000;
  st.AddOutputFile("big.html", 2200000000, true);
  EXPECT_EQ(st.TotalInputSize(), 2300000000);
  EXPECT_EQ(st.TotalOutputSize(), 2200000000);
  // The ratio 2200000000·100 / 2300000000 ≈ 95.65 truncates to 95 without overflowing.
  EXPECT_EQ(st.Ratio(), 95);
}

// AddOutputFile adds the name and its slot to OutputFileNames and a matching record to
// OutputFileNames2. The flag picks oftHTML, and no flag gives oftNone.
TEST(OutputFiles, RecordsFollowTheNameList) {
  TStatistics st;
  st.AddOutputFile("/site/page.html", 2048, true);
  st.AddOutputFile("/site/style.css", 100, false);

  ASSERT_EQ(st.OutputFileNames.Count(), 2);
  EXPECT_EQ(FileSlotSize(st.OutputFileNames.Object(0)), 2048);
  EXPECT_TRUE(FileSlotIsHtml(st.OutputFileNames.Object(0)));
  ASSERT_EQ(st.OutputFileNames2.Count(), 2);
  auto* html = st.OutputFileNames2.At<TOutputFileInfo>(0);
  EXPECT_EQ(html->Filename, "/site/page.html");
  EXPECT_EQ(html->Filesize, 2048);
  EXPECT_EQ(html->FileType, oftHTML);
  EXPECT_EQ(st.OutputFileNames2.At<TOutputFileInfo>(1)->FileType, oftNone);

  // A list changed directly is followed after a rebuild.
  st.OutputFileNames.Delete(0);
  st.OutputFileNames.Add("/site/other.html", EncodeFileSlot(5, true));
  st.SavedImages.Add("/site/logo.png", EncodeFileSlot(300, false));
  st.RebuildOutputRecords();
  ASSERT_EQ(st.OutputFileNames2.Count(), 2);
  EXPECT_EQ(st.OutputFileNames2.At<TOutputFileInfo>(0)->Filename, "/site/style.css");
  EXPECT_EQ(st.OutputFileNames2.At<TOutputFileInfo>(1)->Filename, "/site/other.html");
  EXPECT_EQ(st.OutputFileNames2.At<TOutputFileInfo>(1)->FileType, oftHTML);
  ASSERT_EQ(st.SavedImages2.Count(), 1);
  auto* image = dynamic_cast<TImageFileInfo*>(st.SavedImages2[0]);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Filesize, 300);
  EXPECT_EQ(image->FileType, oftImage);
  EXPECT_EQ(image->ImageFormat, itPNG);
}

// The list starts with one name and no record. AddOutputFile detects this, rebuilds, and ends with
// records for both names in list order.
TEST(OutputFiles, AddingToListsOutOfStepRebuildsThem) {
  TStatistics st;
  st.OutputFileNames.Add("/a.html", EncodeFileSlot(1, true));
  st.AddOutputFile("/b.html", 2, true);
  ASSERT_EQ(st.OutputFileNames2.Count(), 2);
  EXPECT_EQ(st.OutputFileNames2.At<TOutputFileInfo>(0)->Filename, "/a.html");
  EXPECT_EQ(st.OutputFileNames2.At<TOutputFileInfo>(1)->Filename, "/b.html");
}

// A folder of two documents; the second document is itself a folder with one.
class FolderStatistics : public testing::Test {
 protected:
  // The tree is: folder (times 10 to 11), then first (1000 in, 733 out, 3 replacements), then
  // nested (a folder of size 10), then inner (500 in, 400 out plus a 17-byte image, 4
  // replacements, times 200 to 205).
  void SetUp() override {
    folder.SetKind(true, stHtmlOptimize);
    folder.InputFileName = "/site";
    folder.SetStartTime(10);
    folder.SetEndTime(11);

    first = new TStatistics;
    first->InputFileName = "/site/a.html";
    first->InputFileSize = 1000;
    first->AddOutputFile("/out/a.html", 733, true);
    first->TotalReplacementsMade = 3;
    first->SetStartTime(100);
    first->SetEndTime(101);

    nested = new TStatistics;
    nested->SetKind(true, stHtmlOptimize);
    nested->InputFileName = "/site/sub";
    nested->InputFileSize = 10;

    inner = new TStatistics;
    inner->InputFileName = "/site/sub/b.html";
    inner->InputFileSize = 500;
    inner->AddOutputFile("/out/sub/b.html", 400, true);
    inner->AddSavedImage("/out/sub/b.gif", 17);
    inner->TotalReplacementsMade = 4;
    inner->SetStartTime(200);
    inner->SetEndTime(205);
    nested->SubItems.Add(inner);
  }

  // Kept apart from SetUp so a test can inspect the folder before it has children.
  void AddSubItems() {
    folder.SubItems.Add(first);
    folder.SubItems.Add(nested);
  }
  // first and nested are deleted here only if they were never added. Once added, the folder's
  // SubItems list is left to free them. inner is in nested's list from SetUp on.
  void TearDown() override {
    if (folder.SubItems.Count() == 0) {
      delete first;
      delete nested;
    }
  }

  TStatistics folder;
  TStatistics* first = nullptr;
  TStatistics* nested = nullptr;
  TStatistics* inner = nullptr;
};

TEST_F(FolderStatistics, DocumentSizesAndRatio) {
  EXPECT_EQ(first->TotalInputSize(), 1000);
  EXPECT_EQ(first->TotalOutputSize(), 733);
  // The ratio is output·100 / input: 733·100 / 1000 = 73.
  EXPECT_EQ(first->Ratio(), 73);

  TStatistics empty;
  empty.AddOutputFile("/out/x.html", 50, true);
  EXPECT_EQ(empty.TotalOutputSize(), 50);
  // With no input size the ratio is 0 rather than a division by zero.
  EXPECT_EQ(empty.Ratio(), 0);
}

TEST_F(FolderStatistics, RatioOfLargeFilesDoesNotOverflow) {
  first->OutputFileNames2.At<TOutputFileInfo>(0)->Filesize = 30'000'000;
  first->InputFileSize = 40'000'000;
  // 30,000,000·100 exceeds the signed 32-bit range, yet the result must be 75.
  EXPECT_EQ(first->Ratio(), 75);
}

TEST_F(FolderStatistics, FolderFigures) {
  AddSubItems();
  // Input: own and direct sub items only; output: everything below.
  EXPECT_EQ(folder.TotalInputSize(), 0 + 1000 + 10);
  EXPECT_EQ(folder.TotalOutputSize(), 733 + 400 + 17);
  EXPECT_EQ(folder.Ratio(), (733 + 400 + 17) * 100 / 1010);
  // Replacements also reach inner through nested.
  EXPECT_EQ(folder.TotalReplacements(), 3 + 4);
  EXPECT_EQ(first->TotalReplacements(), 3);
}

TEST_F(FolderStatistics, TimesComeFromSubItems) {
  // With no sub items, a folder reports its own times.
  EXPECT_EQ(folder.StartTime(), 10);
  EXPECT_EQ(folder.EndTime(), 11);
  EXPECT_EQ(folder.ProcessingTime(), 1);

  AddSubItems();
  // Start comes from the first sub item (100). End comes from the last one, nested, which in turn
  // takes inner's 205. Processing time is 205 − 100 = 105.
  EXPECT_EQ(folder.StartTime(), 100);
  EXPECT_EQ(folder.EndTime(), 205);  // the last sub item's, itself from its own last
  EXPECT_EQ(folder.ProcessingTime(), 105);

  // The published properties read the same.
  const core::ClassInfo& cls = TStatistics::StaticClassInfo();
  EXPECT_EQ(std::get<double>(cls.FindProperty("StartTime")->Get(folder)), 100);
  EXPECT_EQ(std::get<double>(cls.FindProperty("ProcessingTime")->Get(folder)), 105);
  // ProcessingTime is read-only.
  EXPECT_FALSE(cls.FindProperty("ProcessingTime")->Writable());
}

TEST_F(FolderStatistics, RelativeAndAbsolutePaths) {
  AddSubItems();
  inner->OutputFileNames2.At<TOutputFileInfo>(0)->ErrorCode = kStatusError;

  // The conversion walks the whole tree. The base folder becomes ".", and paths outside the base
  // get "../". Both the name lists and the records are rewritten.
  folder.ToRelativePaths("/site");
  EXPECT_EQ(folder.InputFileName, ".");
  EXPECT_EQ(first->InputFileName, "a.html");
  EXPECT_EQ(first->OutputFileNames[0], "../out/a.html");
  EXPECT_EQ(first->OutputFileNames2.At<TOutputFileInfo>(0)->Filename, "../out/a.html");
  EXPECT_EQ(inner->InputFileName, "sub/b.html");
  EXPECT_EQ(inner->SavedImages[0], "../out/sub/b.gif");
  EXPECT_EQ(inner->SavedImages2.At<TOutputFileInfo>(0)->Filename, "../out/sub/b.gif");
  // Records are renamed, not rebuilt, and the size slots stay.
  EXPECT_EQ(inner->OutputFileNames2.At<TOutputFileInfo>(0)->ErrorCode, kStatusError);
  EXPECT_EQ(FileSlotSize(inner->OutputFileNames.Object(0)), 400);

  const std::string cwd = std::filesystem::current_path().string();
  // With no argument, absolute paths resolve against the current directory, so "../out/sub/b.gif"
  // lands in its parent.
  folder.ToAbsolutePaths();
  EXPECT_EQ(first->InputFileName, cwd + "/a.html");
  EXPECT_EQ(inner->SavedImages2.At<TOutputFileInfo>(0)->Filename,
            std::filesystem::path(cwd).parent_path().string() + "/out/sub/b.gif");
}

// With no argument, both conversions are relative to the current directory. The name list and the
// record change together.
TEST(StatisticsPaths, RelativeToCurrentFolderAndBack) {
  const std::string cwd = std::filesystem::current_path().string();
  TStatistics st;
  st.InputFileName = cwd + "/docs/page.html";
  st.AddOutputFile(cwd + "/docs/page.out.html", 1, true);
  st.ToRelativePaths();
  EXPECT_EQ(st.InputFileName, "docs/page.html");
  EXPECT_EQ(st.OutputFileNames2.At<TOutputFileInfo>(0)->Filename, "docs/page.out.html");
  st.ToAbsolutePaths();
  EXPECT_EQ(st.InputFileName, cwd + "/docs/page.html");
  EXPECT_EQ(st.OutputFileNames[0], cwd + "/docs/page.out.html");
}

// A second SetLogLink replaces the first without calling it, and the destructor calls only the
// current link, giving 1 rather than 11. After ClearLogLink the destructor calls nothing.
TEST(Statistics, DestructionUnlinksTheLogLine) {
  int unlinked = 0;
  {
    TStatistics st;
    st.SetLogLink([&] { unlinked += 10; });
    st.SetLogLink([&] { ++unlinked; });
  }
  EXPECT_EQ(unlinked, 1);
  {
    TStatistics st;
    st.SetLogLink([&] { ++unlinked; });
    st.ClearLogLink();
  }
  EXPECT_EQ(unlinked, 1);
}

// AddReport appends to ErrorMessages and returns the item, with an empty long description and
// HelpId 0.
TEST(ReportItems, EngineItemsAndIndependentCopies) {
  TStatistics st;
  TReportItem* added = st.AddReport("Unexpected end tag", kReportNotice);
  ASSERT_EQ(st.ErrorMessages.Count(), 1);
  EXPECT_EQ(st.ErrorMessages[0], added);
  EXPECT_EQ(added->ShortDescription, "Unexpected end tag");
  EXPECT_EQ(added->LongDescription, "");
  EXPECT_EQ(added->HelpId, 0);
  EXPECT_EQ(added->ReportKind(), kReportNotice);

  auto* second = new TReportItem("Cannot write", kReportError);
  second->LongDescription = "Disk full";
  second->HelpId = 12;
  auto* exception = new TExceptionInfo;
  exception->ExceptionCode = 0xC0000005u;
  exception->ExceptionInformation.Add("read of address 0");
  second->Win32Exceptions.Add(exception);
  st.ErrorMessages.Add(nullptr);
  st.ErrorMessages.Add(second);

  // The constructor copies every list entry in order, keeps null entries as null, and deep-copies
  // each report and its nested exceptions.
  TOutputFileInfo record(&st.ErrorMessages, kStatusError, 99, oftHTML, "/out/a.html");
  EXPECT_EQ(record.Filename, "/out/a.html");
  EXPECT_EQ(record.Filesize, 99);
  EXPECT_EQ(record.ErrorCode, kStatusError);
  EXPECT_EQ(record.FileType, oftHTML);
  ASSERT_EQ(record.AssociatedErrors.Count(), 3);
  EXPECT_EQ(record.AssociatedErrors[1], nullptr);
  auto* copy = record.AssociatedErrors.At<TReportItem>(2);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, second);
  EXPECT_EQ(copy->ShortDescription, "Cannot write");
  EXPECT_EQ(copy->LongDescription, "Disk full");
  EXPECT_EQ(copy->HelpId, 12);
  EXPECT_EQ(copy->ReportKind(), kReportError);
  ASSERT_EQ(copy->Win32Exceptions.Count(), 1);
  auto* copiedException = copy->Win32Exceptions.At<TExceptionInfo>(0);
  EXPECT_NE(copiedException, exception);
  EXPECT_EQ(copiedException->ExceptionCode, 0xC0000005u);

  // The source goes away; the copies stay whole.
  second->ShortDescription = "changed";
  exception->ExceptionInformation.Clear();
  st.ErrorMessages.Clear();
  EXPECT_EQ(copy->ShortDescription, "Cannot write");
  EXPECT_EQ(copy->Win32Exceptions.At<TExceptionInfo>(0)->ExceptionInformation[0],
            "read of address 0");
  EXPECT_EQ(record.AssociatedErrors.At<TReportItem>(0)->ShortDescription, "Unexpected end tag");
}

TEST(ReportItems, ListOfOtherObjectsIsRefused) {
  core::TObjectList list;
  list.Add(new TExceptionInfo);
  // A list holding anything other than report items makes the constructor throw
  // std::invalid_argument.
  EXPECT_THROW(TOutputFileInfo(&list, 0, 0, oftNone, "x"), std::invalid_argument);
}

TEST(ImageFileInfo, ListingsAndTexts) {
  core::TWideStringList lines;
  lines.Add("Name=x");
  TImageFileInfo png(nullptr, kStatusNoErrors, 1234, oftImage, "/out/p.png", itPNG, 10, 20);
  // ListDisplayProperties appends labelled lines after the existing ones and returns how many it
  // added (three here).
  EXPECT_EQ(png.ListDisplayProperties(lines), 3);
  ASSERT_EQ(lines.Count(), 4);
  EXPECT_EQ(lines[1], "Width (px)=10");
  EXPECT_EQ(lines[2], "Height (px)=20");
  EXPECT_EQ(lines[3], "Image Format=PNG: Portable Network Graphics");

  lines.Clear();
  TImageFileInfo jpeg(nullptr, kStatusNoErrors, 1, oftImage, "/out/p.jpg", itJPEG, 640, 480);
  const TOutputFileInfo& asRecord = jpeg;
  // Called through a base reference, ListProperties still produces the image fields as raw
  // name=value pairs with the short format name.
  EXPECT_EQ(asRecord.ListProperties(lines), 3);
  ASSERT_EQ(lines.Count(), 3);
  EXPECT_EQ(lines[0], "Width=640");
  EXPECT_EQ(lines[1], "Height=480");
  EXPECT_EQ(lines[2], "ImageFormat=jpeg");

  TOutputFileInfo plain;
  // A plain record adds no lines, and the three already present stay.
  EXPECT_EQ(plain.ListProperties(lines), 0);
  EXPECT_EQ(plain.ListDisplayProperties(lines), 0);
  EXPECT_EQ(lines.Count(), 3);

  struct Texts {
    TOutputImageType type;
    const char* shortName;
    const char* mime;
    const char* description;
  };
  for (const Texts& t :
       {Texts{itGIF, "gif", "image/gif", "GIF: Graphics Interchange Format"},
        Texts{itPNG, "png", "image/png", "PNG: Portable Network Graphics"},
        Texts{itJPEG, "jpeg", "image/jpeg", "JPEG: Joint Photographic Experts Group standard"}}) {
    SCOPED_TRACE(t.shortName);
    EXPECT_EQ(ImageTypeShortName(t.type), t.shortName);
    EXPECT_EQ(ImageTypeMimeType(t.type), t.mime);
    EXPECT_EQ(ImageTypeDescription(t.type), t.description);
  }
}

// The property lists are a stored file format: names and order must not
// drift.
TEST(PublishedProperties, NamesInDeclarationOrder) {
  using Names = std::vector<std::string>;
  // The expected list is the exact order of the stored file format.
  EXPECT_EQ(PropertyNames(TStatistics::StaticClassInfo()),
            (Names{"StatisticsType",    "InputFileName",
                   "InputFileSize",     "ParagraphsCount",
                   "PagesCount",        "FootnotesCount",
                   "EndnotesCount",     "ImagesCount",
                   "OutputFileNames",   "OutputFileNames2",
                   "OutputEncoding",    "ImagesErrorsCount",
                   "TablesErrorsCount", "SavedImages",
                   "SavedImages2",      "ErrorMessages",
                   "ErrorCode",         "IsFolder",
                   "SubItems",          "TotalReplacementsMade",
                   "BackupFile",        "TotalFilesInDirectory",
                   "StartTime",         "EndTime",
                   "ProcessingTime",    "MissingAlts"}));
  EXPECT_EQ(PropertyNames(TReportItem::StaticClassInfo()),
            (Names{"ShortDescription", "LongDescription", "HelpId", "Win32Exceptions"}));
  EXPECT_EQ(PropertyNames(TExceptionInfo::StaticClassInfo()),
            (Names{"ExceptionCode", "ExceptionFlags", "ExceptionAddress", "ExceptionInformation"}));
  EXPECT_EQ(PropertyNames(TImageFileInfo::StaticClassInfo()),
            (Names{"Filename", "Filesize", "ErrorCode", "FileType", "AssociatedErrors", "Width",
                   "Height", "ImageFormat"}));
}

TEST(PublishedProperties, KindsTheStoredFormatDependsOn) {
  const core::ClassInfo& cls = TStatistics::StaticClassInfo();
  struct Case {
    const char* name;
    core::PropKind kind;
  };
  for (const Case& c :
       {Case{"StatisticsType", core::PropKind::Enumeration},
        Case{"InputFileName", core::PropKind::WString}, Case{"BackupFile", core::PropKind::WString},
        Case{"IsFolder", core::PropKind::Enumeration}, Case{"StartTime", core::PropKind::Float},
        Case{"OutputEncoding", core::PropKind::Integer}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cls.FindProperty(c.name)->kind, c.kind);
  }
  // OutputEncoding is capped at the unsigned 32-bit maximum. The enumeration checks pin the names
  // at specific ordinal positions.
  EXPECT_EQ(cls.FindProperty("OutputEncoding")->maxValue, 0xFFFFFFFFll);
  EXPECT_EQ(cls.FindProperty("StatisticsType")->enumType->NameOf(2), "stHtmlOptimize");
  EXPECT_EQ(cls.FindProperty("OutputFileNames")->GetObjectKind(), core::ObjectKind::WideStringList);
  EXPECT_EQ(cls.FindProperty("SubItems")->GetObjectKind(), core::ObjectKind::ObjectList);
  EXPECT_EQ(TExceptionInfo::StaticClassInfo().FindProperty("ExceptionInformation")->GetObjectKind(),
            core::ObjectKind::StringList);
  EXPECT_EQ(TImageFileInfo::StaticClassInfo().FindProperty("FileType")->enumType->NameOf(7),
            "oftInMemoryHTML");

  TStatistics st;
  // SubItems hands out the member list itself, and the property cannot be assigned.
  EXPECT_EQ(cls.FindProperty("SubItems")->GetObject(st), &st.SubItems);
  EXPECT_FALSE(cls.FindProperty("SubItems")->Writable());
}

TEST(Registration, RecordClassesAreCreatableByName) {
  // After registration, each of the five record classes can be created by name, and the created
  // object reports that same class name.
  RegisterEngineRecordClasses();
  for (const char* name :
       {"TStatistics", "TReportItem", "TExceptionInfo", "TOutputFileInfo", "TImageFileInfo"}) {
    SCOPED_TRACE(name);
    auto obj = core::CreateInstance(name);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->GetClassInfo().Name(), name);
  }
  // Lookup ignores case, so a lower-case name finds TImageFileInfo.
  EXPECT_NE(dynamic_cast<TImageFileInfo*>(core::CreateInstance("timagefileinfo").get()), nullptr);
}

}  // namespace
}  // namespace pellucid::engine
