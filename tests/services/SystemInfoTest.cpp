/*
 * Checks the system-information report. SystemInfoRows turns a TSystemSources into section, key
 * and value rows, and SystemInfoText renders rows followed by extra lines. SystemInfoDump writes a
 * project or options as text lines, and SaveUtf16Text writes a file. Fixture sources read from the
 * test data folder and carry fixed kernel and screen fields, so the values are predictable; empty
 * sources read the running machine instead.
 */
#include "services/SystemInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "batch/BatchConvOpt.h"
#include "engine/Options.h"
#include "support/TestFiles.h"

namespace pellucid::services {
namespace {

namespace fs = std::filesystem;

// The root sends file readings to the test data folder, while the kernel fields and the single
// screen are given directly; KernelRelease and Width below echo them.
TSystemSources Fixture() {
  TSystemSources s;
  s.root = std::string(PELLUCID_TEST_DATA) + "/services/root";
  s.sysname = "Linux";
  s.release = "6.1.0-test";
  s.version = "#1 SMP";
  s.machine = "x86_64";
  s.screens = {{1280, 800, 24, 96, 60, "Virtual-1"}};
  return s;
}

// Returns the first match; "<absent>" keeps a missing row apart from one whose value is empty.
std::string ValueOf(const std::vector<TSysInfoRow>& rows, const std::string& section, const std::string& key) {
  for (const TSysInfoRow& r : rows)
    if (r.section == section && r.key == key) return r.value;
  return "<absent>";
}

TEST(SystemInfo, RowsFromFixtureSources) {
  const auto rows = SystemInfoRows(Fixture());
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].section, "Pellucid");
  EXPECT_EQ(rows[0].key, "Pellucid version");
  EXPECT_NE(rows[0].value.find(", Build "), std::string::npos);
  const std::tuple<const char*, const char*, const char*> expected[] = {
      {"Pellucid", "IsLibrary", "No"},
      {"OS", "PrettyName", "Testix GNU/Linux 12 (fixture)"},
      {"OS", "VersionID", "12"},
      {"OS", "KernelRelease", "6.1.0-test"},
      {"OS", "64bit", "Yes"},
      {"CPU", "Name", "Fixture CPU @ 2.00GHz"},
      {"CPU", "LogicalCore", "3"},
      {"CPU", "PhysicalCore", "2"},
      {"CPU", "ProcessorCount", "1"},
      {"CPU", "Manufacturer", "Intel"},
      {"CPU", "NormFreq", "2000"},
      {"CPU", "RawFreq", "1999.6"},
      {"CPU", "HyperThreadingTechnology", "True"},
      {"Screen", "Width", "1280"},
      {"Screen", "PixelsPerInch", "96"},
      {"Memory", "TotalPhysicalMemory", "2097152000"},
      {"Memory", "AvailPhysicalMemory", "524288000"},
      {"Memory", "MemoryLoad", "75"},
      {"Memory", "TotalSwap", "0"},
  };
  for (const auto& [section, key, value] : expected) EXPECT_EQ(ValueOf(rows, section, key), value) << key;

  // Sections come in the report's order, each in one stretch; the
  // operating system's rows are sorted by name, "64bit" closing them.
  std::vector<std::string> sections;
  // A section is added only when it differs from the previous row's, so a section split into two
  // stretches would appear twice and fail the comparison.
  for (const TSysInfoRow& r : rows)
    if (sections.empty() || sections.back() != r.section) sections.push_back(r.section);
  EXPECT_EQ(sections, (std::vector<std::string>{"Pellucid", "OS", "CPU", "Screen", "Memory"}));
  std::vector<std::string> osKeys;
  // A key starting with a digit sorts before letters, so "64bit" in last place would break the
  // order and is left out of the check.
  for (const TSysInfoRow& r : rows)
    if (r.section == "OS" && r.key != "64bit") osKeys.push_back(r.key);
  EXPECT_TRUE(std::is_sorted(osKeys.begin(), osKeys.end()));
  for (const TSysInfoRow& r : rows) EXPECT_NE(r.key, "ProductID");
}

TEST(SystemInfo, RealMachineGivesTheBasics) {
  // Empty sources read the running machine, so only values any Linux host gives are checked.
  const auto rows = SystemInfoRows(TSystemSources{});
  EXPECT_EQ(ValueOf(rows, "OS", "KernelName"), "Linux");
  EXPECT_NE(ValueOf(rows, "CPU", "LogicalCore"), "0");
  EXPECT_NE(ValueOf(rows, "Memory", "TotalPhysicalMemory"), "");
}

TEST(SystemInfo, TextWritesTitlesRowsAndNone) {
  const std::vector<TSysInfoRow> rows = {{"OS", "Name", "Linux"}, {"OS", "Empty", ""}, {"CPU", "Name", "x"}};
  // Each section title is a line ending in a colon. Each row is indented two spaces as key, colon,
  // tab, value and a trailing space, and an empty value shows "(none)". The extra lines close the
  // text unchanged.
  EXPECT_EQ(SystemInfoText(rows, {"--Current options--", "[OPTIONS]"}),
            "OS:\n  Name:\tLinux \n  Empty:\t(none) \nCPU:\n  Name:\tx \n--Current options--\n[OPTIONS]\n");
}

TEST(SystemInfo, DumpOfProjectOrOptionsLeavesNoTemporaryFile) {
  test::TempDir settings;
  // With neither project nor options the dump is empty.
  EXPECT_TRUE(SystemInfoDump(nullptr, nullptr, settings.Path()).empty());

  engine::TOpt options;
  auto dump = SystemInfoDump(nullptr, &options, settings.Path());
  ASSERT_GE(dump.size(), 2u);
  EXPECT_EQ(dump[0], "--Current options--");
  EXPECT_NE(std::find(dump.begin(), dump.end(), "[OPTIONS]"), dump.end());

  batch::TBatchConvOpt project(engine::TOpt::StaticClassInfo());
  dump = SystemInfoDump(&project, &options, settings.Path());
  ASSERT_GE(dump.size(), 2u);
  EXPECT_EQ(dump[0], "--Current project--");
  EXPECT_NE(std::find(dump.begin(), dump.end(), "[Batch.Items]"), dump.end());
  // The settings folder stays empty, so no temporary file from the dump is left behind.
  EXPECT_TRUE(fs::is_empty(settings.Path()));
  EXPECT_TRUE(project.FileName().empty()) << "the dump must not become the project's file";

  // Without the settings folder there is no dump.
  EXPECT_TRUE(SystemInfoDump(&project, nullptr, settings.Path("missing")).empty());
}

TEST(SystemInfo, SavedTextIsUtf16WithByteOrderMark) {
  test::TempDir dir;
  SaveUtf16Text("a\xC3\xA9\n\xE2\x82\xAC\n", dir.Path("s.txt"));
  // The length of 16 keeps the embedded zero bytes that would otherwise end the literal. The
  // expected bytes show a byte order mark, two bytes per character, and each newline written as
  // carriage return plus line feed.
  EXPECT_EQ(test::ReadFile(dir.Path("s.txt")),
            std::string("\xFF\xFE" "a\0\xE9\0\r\0\n\0\xAC\x20\r\0\n\0", 16));
  // A missing folder is not created; the write throws.
  EXPECT_THROW(SaveUtf16Text("x", dir.Path("no/such/folder/s.txt")), std::exception);
}

}  // namespace
}  // namespace pellucid::services
