/*
 * Checks IsTextUnicode's flags against UTF-16 that the test builds itself from UTF-8. DecodeUtf8
 * and ToUtf16 produce both byte orders, with or without a byte order mark. Expected flags are
 * written for little-endian text and mapped with Reversed for big-endian. Plain 8-bit text must
 * raise no 16-bit flag at either alignment, small edge buffers have exact expected results, and
 * the requested mask limits which flags can appear. A corpus of HTML files, when present, repeats
 * both checks on real documents.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/UnicodeTextTest.h"

namespace pellucid::platform {
namespace {

// The tests that speak for 16-bit text, in both byte orders.
constexpr unsigned kSixteenBit = utAsciiLike16 | utReverseAsciiLike16 | utStatistics |
                                 utReverseStatistics | utControls | utReverseControls |
                                 utSignature | utReverseSignature;

// Decodes UTF-8 into code points; nullopt for malformed input.
std::optional<std::vector<char32_t>> DecodeUtf8(const std::string& text) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte sets the number of continuation bytes. A stray continuation byte (0x80 to
    // 0xBF) gives -1 and fails.
    int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    // The whole sequence must fit before the end of the text, otherwise the input is treated as
    // malformed.
    if (extra < 0 || i + extra >= text.size()) return std::nullopt;
    // The payload bits of the lead byte shrink as the sequence grows: 0x1F, 0x0F and 0x07 for 1, 2
    // and 3 extra bytes. For example, C3 A9 gives 3, then (3<<6)|0x29 = 0xE9.
    char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (next & 0x3F);
    }
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

std::string ToUtf16(const std::string& utf8, bool bigEndian, bool withMark) {
  // value() throws on malformed input, so callers must pass valid UTF-8.
  std::vector<char32_t> cps = DecodeUtf8(utf8).value();
  if (withMark) cps.insert(cps.begin(), 0xFEFF);
  std::string out;
  auto put = [&](unsigned unit) {
    const char lo = static_cast<char>(unit & 0xFF), hi = static_cast<char>(unit >> 8);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  };
  for (char32_t cp : cps) {
    // Code points above the 16-bit range become a surrogate pair. For example, U+1F600 minus
    // 0x10000 is 0xF600, which gives 0xD83D and 0xDE00.
    if (cp >= 0x10000) {
      put(0xD800 + ((cp - 0x10000) >> 10));
      put(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      put(cp);
    }
  }
  return out;
}

// The big-endian twin of a little-endian result.
unsigned Reversed(unsigned flags) {
  constexpr unsigned pairs[][2] = {{utAsciiLike16, utReverseAsciiLike16},
                                   {utStatistics, utReverseStatistics},
                                   {utControls, utReverseControls},
                                   {utSignature, utReverseSignature}};
  // The zero-byte and odd-length flags do not depend on byte order and are kept as they are. Any
  // flag outside the four pairs, such as utIllegalChars, is dropped.
  unsigned out = flags & (utNullBytes | utOddLength);
  for (const auto& p : pairs) {
    if (flags & p[0]) out |= p[1];
  }
  return out;
}

unsigned Classify(const std::string& bytes, unsigned requested = utAllTests) {
  // The default asks for every test, so the tests below see the full result.
  return IsTextUnicode(bytes.data(), bytes.size(), requested);
}

TEST(IsTextUnicodeTest, RecognisesSixteenBitText) {
  struct Case {
    const char* name;
    std::string text;   // UTF-8, written out as UTF-16 by the test
    unsigned expected;  // little-endian without a byte order mark
  };
  const std::vector<Case> cases = {
      {"ASCII markup",
       "<!DOCTYPE html>\r\n<html><head><title>Test</title></head>\r\n<body>\tHello</body></html>",
       utAsciiLike16 | utControls | utNullBytes},
      {"Latin-1 letters", "Café crème brûlée", utAsciiLike16 | utControls | utNullBytes},
      {"Russian", "Съешь же ещё этих мягких французских булок, да выпей чаю",
       utStatistics | utControls | utNullBytes},
      // Nothing but letters: no zero byte and no whitespace unit to go by.
      {"Russian without spaces", "Съешьжеещёэтихмягкихфранцузскихбулок", utStatistics},
      {"Greek", "Καλημέρα κόσμε, τι κάνεις σήμερα;", utStatistics | utControls | utNullBytes},
      {"Arabic", "مرحبا بالعالم، هذا اختبار للنص", utStatistics | utControls | utNullBytes},
      {"Chinese markup", "<p>中文网页的标题和正文内容，这是测试。</p>\r\n",
       utControls | utNullBytes},
      {"Japanese markup", "<p>日本語のテキストです。ひらがなとカタカナ。</p>\r\n",
       utControls | utNullBytes},
      {"Korean markup", "<p>안녕하세요 세계, 테스트입니다</p>\r\n", utControls | utNullBytes},
      {"astral characters", "<b>😀 𝄞</b>\r\n", utControls | utNullBytes},
  };
  for (const Case& c : cases) {
    for (bool bigEndian : {false, true}) {
      for (bool withMark : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (bigEndian ? ", big-endian" : ", little-endian") +
                     (withMark ? ", with mark" : ""));
        // The mark adds utSignature before the switch to big-endian, so a big-endian mark turns
        // into utReverseSignature.
        unsigned expected = c.expected | (withMark ? unsigned{utSignature} : 0u);
        if (bigEndian) expected = Reversed(expected);
        // The big-endian mark reads as the swapped mark in little-endian order.
        if (bigEndian && withMark) expected |= utIllegalChars;
        EXPECT_EQ(Classify(ToUtf16(c.text, bigEndian, withMark)), expected);
      }
    }
  }
}

TEST(IsTextUnicodeTest, LeavesEightBitTextAlone) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"ASCII markup", "<!DOCTYPE html>\r\n<html><body>\tHello, world</body></html>\r\n"},
      {"Windows-1252",
       "Caf\xE9 cr\xE8me br\xFBl\xE9"
       "e, \x93quoted\x94 \x80 5 \x96 na\xEFve \xFF\xFE \xFE\xFF"},
      {"UTF-8 Russian", "Съешь же ещё этих мягких французских булок, да выпей чаю"},
      {"UTF-8 Russian without spaces", "Съешьжеещёэтихмягкихфранцузскихбулок"},
      {"UTF-8 Greek", "Καλημέρα κόσμε, τι κάνεις σήμερα;"},
      {"UTF-8 Arabic", "مرحبا بالعالم، هذا اختبار للنص"},
      {"UTF-8 Chinese", "中文网页的标题和正文内容，这是一个测试。"},
      {"UTF-8 Japanese", "日本語のテキストです。ひらがなとカタカナ。"},
      {"UTF-8 Korean", "안녕하세요 세계, 테스트입니다"},
      {"UTF-8 with mark", "\xEF\xBB\xBF<html><body>Привет, мир</body></html>\r\n"},
      {"Shift_JIS kana", "\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8\x82\xA9\x82\xAB\x82\xAD"},
      {"KOI8-R", "\xF0\xD2\xC9\xD7\xC5\xD4\x20\xCD\xC9\xD2\x2C\x20\xDA\xC4\xD2\xC1\xD7\xD3"},
      // A fixed byte in every other position, as in 16-bit text.
      {"digits and spaces", "1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 "},
      {"letters on lines", "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\n"},
      {"letters between tabs", "a\tb\tc\td\te\tf\tg\th\ti\tj\tk\tl\t"},
      {"CRLF pairs", "\r\n\r\n\r\n\r\n<p>x</p>\r\n\r\n\r\n\r\n"},
  };
  for (const Case& c : cases) {
    // Both alignments, so that no case passes by the luck of where it starts.
    for (size_t offset : {0, 1}) {
      SCOPED_TRACE(std::string(c.name) + ", offset " + std::to_string(offset));
      const std::string bytes = c.bytes.substr(offset);
      // Odd length and illegal characters can arise from any byte sequence, so only the other
      // flags count as evidence of 16-bit text.
      EXPECT_EQ(Classify(bytes) & ~(utOddLength | utIllegalChars), 0u);
    }
  }
}

TEST(IsTextUnicodeTest, ShortOddAndZeroBuffers) {
  struct Case {
    const char* name;
    std::string bytes;
    unsigned expected;
  };
  // Buffers under two bytes give nothing, and three bytes give at least utOddLength. A lone
  // little-endian mark is utSignature alone, while its swapped form also counts as illegal, as
  // does a unit of two 0xFF bytes.
  const std::vector<Case> cases = {
      {"empty", "", 0},
      {"one byte", "<", 0},
      {"one zero byte", std::string(1, '\0'), 0},
      {"three bytes", "<p>", utOddLength},
      {"three bytes, one unit of text", std::string("A\0B", 3),
       utAsciiLike16 | utOddLength | utNullBytes},
      {"mark only", "\xFF\xFE", utSignature},
      {"big-endian mark only", "\xFE\xFF", utReverseSignature | utIllegalChars},
      {"32-bit mark", std::string("\xFF\xFE\0\0", 4), utSignature | utNullBytes},
      {"one space unit", std::string(" \0", 2), utAsciiLike16 | utControls | utNullBytes},
      {"zero byte in text", std::string("<p>Hello\0world</p>", 18), utNullBytes},
      {"zero unit in text", std::string("<p>Hello\0\0world</p>", 19), utOddLength | utNullBytes},
      {"non-characters",
       "ab\xFF\xFF"
       "cd",
       utIllegalChars},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Classify(c.bytes), c.expected);
  }
}

TEST(IsTextUnicodeTest, ReportsOnlyRequestedTests) {
  const std::string text = ToUtf16("<p>Hello, world</p>\r\n", false, true);
  const unsigned all = Classify(text);
  // This full result is the reference: each narrowed request below must be exactly its matching
  // slice.
  ASSERT_EQ(all, utAsciiLike16 | utControls | utSignature | utNullBytes);
  for (unsigned flag : {utAsciiLike16, utControls, utSignature, utNullBytes, utStatistics}) {
    SCOPED_TRACE(flag);
    // Asking for one flag returns only that flag's bit, and asking for all the others returns
    // everything but it.
    EXPECT_EQ(Classify(text, flag), all & flag);
    EXPECT_EQ(Classify(text, utAllTests & ~flag), all & ~flag);
  }
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Real documents: every window of 8-bit text is left alone, and the same
// text as UTF-16 is recognised in either byte order.
TEST(IsTextUnicodeTest, CorpusDocuments) {
  // The corpus location is fixed at build time; a missing folder skips the test instead of failing
  // it.
  const std::filesystem::path corpus = PELLUCID_CORPUS_DIR;
  std::error_code ec;
  if (!std::filesystem::is_directory(corpus, ec)) GTEST_SKIP() << "no corpus at " << corpus;

  size_t documents = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus, ec)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".html") continue;
    const std::string bytes = ReadFile(entry.path());
    SCOPED_TRACE(entry.path().string());
    ++documents;
    // Windows of 256 bytes start every 61 bytes. Since 61 is odd, the starts alternate between
    // even and odd offsets, and the windows overlap.
    for (size_t at = 0; at < bytes.size(); at += 61) {
      const std::string window = bytes.substr(at, 256);
      // A real zero byte would be legitimate evidence of 16-bit text, so such windows are left
      // out.
      if (window.find('\0') != std::string::npos) continue;
      SCOPED_TRACE(at);
      // ASSERT ends the whole test at the first window that is taken for 16-bit text, and the
      // traces name the file and the offset.
      ASSERT_EQ(Classify(window) & kSixteenBit, 0u);
    }

    // Cut on a character boundary so that the excerpt stays valid UTF-8.
    size_t cut = std::min<size_t>(bytes.size(), 128);
    while (cut < bytes.size() && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) ++cut;
    // Continuation bytes have 10 as their top bits, so the cut above moves past them to the start
    // of the next character.
    const std::string excerpt = bytes.substr(0, cut);
    if (!DecodeUtf8(excerpt)) continue;
    for (bool bigEndian : {false, true}) {
      std::string wide = ToUtf16(excerpt, bigEndian, false);
      // 256 bytes is an even count, so truncating keeps whole 16-bit units.
      wide.resize(std::min<size_t>(wide.size(), 256));
      EXPECT_NE(Classify(wide) & kSixteenBit, 0u) << (bigEndian ? "big-endian" : "little-endian");
    }
  }
  // Without any .html file, the test reports a skip rather than passing with nothing checked.
  if (documents == 0) GTEST_SKIP() << "no documents in " << corpus;
}

}  // namespace
}  // namespace pellucid::platform
