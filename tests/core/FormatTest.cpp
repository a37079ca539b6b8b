/*
 * Checks Format's placeholders: explicit argument indexes, hex and unsigned views of negative
 * numbers, width and alignment, and "?" for a missing or mismatched argument.
 */
#include "core/Format.h"

#include <gtest/gtest.h>

namespace pellucid::core {
namespace {

TEST(Format, MessagePlaceholders) {
  struct Case {
    std::string got;
    std::string expected;
  };
  // After an indexed placeholder, the next plain one takes the following index. In "%1:s %0:s %s"
  // the last %s reads argument 1, which gives "b a b".
  const Case cases[] = {
      {Format("Offset: %u (0x%0:x), Tag: %s", {30u, "i"}), "Offset: 30 (0x1E), Tag: i"},
      {Format("Error code: %d", {-5}), "Error code: -5"},
      {Format("%.8x", {255}), "000000FF"},
      {Format("%x", {-1}), "FFFFFFFF"},
      {Format("%u", {-1}), "4294967295"},
      {Format("(%2.2f%%)", {12.5}), "(12.50%)"},
      {Format("[%5s|%-5s]", {"ab", "cd"}), "[   ab|cd   ]"},
      {Format("%s and %s", {"one"}), "one and ?"},
      {Format("%d", {"text"}), "?"},
      {Format("100%", {}), "100%"},
      {Format("%1:s %0:s %s", {"a", "b"}), "b a b"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

}  // namespace
}  // namespace pellucid::core
