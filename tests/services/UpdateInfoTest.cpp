/*
 * Checks the update helpers: version order and text, integer and section reading for the update
 * file, CRC-32, Ed25519 checks, and RTF to text. The signature test makes a real key pair and
 * signature with the tool at PELLUCID_SIGN_UPDATE, so verification runs on genuine data.
 */
#include "services/UpdateInfo.h"

#include <gtest/gtest.h>

#include "options/IniFile.h"
#include "services/FileCrc.h"
#include "services/RtfText.h"
#include "services/Signature.h"
#include "support/TestFiles.h"

namespace pellucid::services {
namespace {

TEST(UpdateInfo, VersionComparisonGoesFromTheLeft) {
  struct Case {
    TUpdateVersion found, running;
    bool newer;
  };
  const Case cases[] = {
      {{3, 13, 0, 0}, {3, 12, 9, 999}, true},
      {{3, 12, 10, 0}, {3, 12, 9, 999}, true},
      {{3, 12, 9, 999}, {3, 12, 9, 999}, false},
      {{3, 12, 9, 998}, {3, 12, 9, 999}, false},
      {{2, 99, 99, 99}, {3, 0, 0, 0}, false},
      {{3, 12, 9, 1000, true}, {3, 12, 9, 999}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsNewer(c.found, c.running), c.newer) << c.found.Text();
}

TEST(UpdateInfo, VersionTexts) {
  const TUpdateVersion v{3, 5, 2, 41, true};
  EXPECT_EQ(v.Text(), "3.5.2.41 BETA");
  // The major is padded to two places with a space, the minor to two digits with a zero, and the
  // release to two places. So 3, 5, 2 give " 3.05 R 2", while 12, 15, 10 fill the places without
  // padding.
  EXPECT_EQ(v.DisplayText(), " 3.05 R 2 Build 41 BETA");
  EXPECT_EQ((TUpdateVersion{12, 15, 10, 7}.DisplayText()), "12.15 R10 Build 7");
  EXPECT_EQ(ProductVersionText().rfind("Pellucid v ", 0), 0u);
}

TEST(UpdateInfo, IntegersAreDecimalOrHexadecimal) {
  // Surrounding spaces are ignored, "0x" or "0X" means hexadecimal, and -1 marks empty or
  // malformed text; the 64-bit result keeps 0xFFFFFFFF positive.
  const std::pair<const char*, int64_t> cases[] = {
      {"42", 42}, {" 0x1F ", 31}, {"0XfF", 255}, {"0xFFFFFFFF", 0xFFFFFFFFll}, {"", -1},
      {"abc", -1}, {"12a", -1}, {"0x", -1}, {"1.5", -1},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ParseUpdateInteger(text), value) << text;
}

TEST(UpdateInfo, SectionReadsEveryKey) {
  const auto ini = options::TIniFile::FromText(
      "[Main]\nIsBeta=1\nMajorVersion=2\nMinorVersion=7\nRelease=1\nBuild=300\n"
      "InstallFileURL=http://h/setup.deb\nInstallFileCRC=0xCBF43926\nInstallFileSize=9\n"
      "LicenseAgreementURL=http://h/l.txt\nLicenseAgreementSize=15\nLicenseAgreementIsRTF=0\n"
      "ChangeInfoFileURL=http://h/c.rtf\nChangeInfoIsRTF=2\n");
  // The section name matches regardless of case, ChangeInfoIsRTF=2 counts as true, and a missing
  // section gives an empty result.
  const auto s = ReadUpdateSection(ini, "main");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->version.Text(), "2.7.1.300 BETA");
  EXPECT_EQ(s->installFileCrc, 0xCBF43926u);
  EXPECT_EQ(s->installFileSize, 9);
  EXPECT_EQ(s->licenseSize, 15);
  EXPECT_FALSE(s->licenseIsRtf);
  EXPECT_TRUE(s->changeLogIsRtf);
  EXPECT_EQ(s->changeLogUrl, "http://h/c.rtf");
  EXPECT_FALSE(ReadUpdateSection(ini, "Beta"));
}

TEST(FileCrc, StandardCheckValueAndFiles) {
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(Crc32(""), 0u);
  // Passing an earlier result continues the CRC, so "1234" then "56789" equals the standard check
  // value for "123456789".
  EXPECT_EQ(Crc32("56789", Crc32("1234")), 0xCBF43926u);
  test::TempDir dir;
  const std::string big(300000, 'z');
  test::WriteFile(dir.Path("f"), big);
  EXPECT_EQ(FileCrc32(dir.Path("f")), Crc32(big));
  EXPECT_THROW(FileCrc32(dir.Path("missing")), std::exception);
}

TEST(Signature, RejectsWrongKeysAndDamagedData) {
  test::TempDir dir;
  const std::string priv = dir.Path("k.pem"), pub = dir.Path("k.pub");
  // The tool writes a new private and public key, then signs the data into data.sig; 64 bytes is
  // the size of an Ed25519 signature.
  ASSERT_EQ(std::system((std::string(PELLUCID_SIGN_UPDATE) + " --new-key " + priv + " " + pub).c_str()), 0);
  test::WriteFile(dir.Path("data"), "release bytes");
  ASSERT_EQ(std::system((std::string(PELLUCID_SIGN_UPDATE) + " " + priv + " " + dir.Path("data") + " >/dev/null").c_str()), 0);
  const std::string key = test::ReadFile(pub);
  const std::string sig = test::ReadFile(dir.Path("data.sig"));
  ASSERT_EQ(sig.size(), 64u);
  EXPECT_TRUE(VerifyEd25519("release bytes", sig, key));
  std::string error;
  EXPECT_FALSE(VerifyEd25519("release bytez", sig, key, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(VerifyEd25519("release bytes", sig.substr(0, 63), key));
  EXPECT_FALSE(VerifyEd25519("release bytes", sig, "not a key", &error));
  EXPECT_EQ(error, "the public key cannot be read");
}

TEST(RtfText, KeepsTheTextOfARichTextDocument) {
  const std::pair<const char*, const char*> cases[] = {
      {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}\\f0 One\\par Two}", "One\nTwo"},
      {"{\\rtf1 caf\\'e9 \\'80\\tab x}", "caf\xC3\xA9 \xE2\x82\xAC\tx"},
      {"{\\rtf1 {\\*\\generator Writer;}A\\u8364?B}", "A\xE2\x82\xAC" "B"},
      {"{\\rtf1 braces \\{ and \\} and \\\\}", "braces { and } and \\"},
  };
  for (const auto& [rtf, text] : cases) {
    EXPECT_TRUE(LooksLikeRtf(rtf));
    EXPECT_EQ(RtfToText(rtf), text) << rtf;
  }
  EXPECT_FALSE(LooksLikeRtf("plain {\\rtf1"));
}

}  // namespace
}  // namespace pellucid::services
