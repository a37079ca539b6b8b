/*
 * Checks the message table and its two readers: MessageText looks up a key, and FormatMessage
 * fills that text's placeholders from an argument list. The first test walks every table entry,
 * the second compares formatted messages with their full expected text, and the third covers keys
 * missing from the table.
 */
#include "core/Messages.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace pellucid::core {
namespace {

TEST(Messages, EveryKeyIsUniqueAndFindsItsOwnText) {
  ASSERT_FALSE(MessageTable().empty());
  std::set<std::string_view> keys;
  for (const Message& m : MessageTable()) {
    SCOPED_TRACE(std::string(m.key));
    EXPECT_TRUE(keys.insert(m.key).second) << "duplicate key";
    ASSERT_GT(m.key.size(), 1u);
    EXPECT_EQ(m.key[0], 's');
    EXPECT_FALSE(m.text.empty());
    EXPECT_NE(m.text, m.key);
    // Comparing the data() pointers proves that MessageText returns a view into the table entry
    // itself, not a copy of its text.
    EXPECT_EQ(MessageText(m.key).data(), m.text.data());
  }
}

TEST(Messages, FormatFillsPlaceholders) {
  struct Case {
    std::string got;
    std::string expected;
  };
  // Messages can be chained: sReachedBound takes the looked-up text of sBeginning as its second
  // argument. The value 0x1A4 appears as "1A4" because sAbortFailed formats that argument in hex.
  const Case cases[] = {
      {FormatMessage(msg::sAbortFailed, {"timeout", 6, 0x1A4}),
       "Attempt to abort the process due to timeout failed.\r\n Error code: 6; "
       "Cardinal(hTimeout)=1A4"},
      {FormatMessage(msg::sErrorCreatingDir, {"/srv/out", "Permission denied", ""}),
       "Error while creating directory\r\n\"/srv/out\"\r\nError message: \"Permission denied\"\r\n"
       "Please check that drive \"\" has enough free space,\r\n"
       "and that the program has sufficient rights to write to it."},
      {FormatMessage(msg::sEnterLineRange, {1, 10}), "Enter line number in the range 1 to 10"},
      {FormatMessage(msg::sOptimizationRatio, {42}), "Optimization ratio: 42%"},
      {FormatMessage(msg::sDSubItems, {3}) + " " + FormatMessage(msg::sRatio, {-7}),
       "(3 subitems) (ratio: -7%)"},
      {FormatMessage(msg::sUnableExecCommand, {"a.html", "\"open\"", 2}),
       "Unable to execute a.html with \"open\" command.\r\nError code: 2"},
      {FormatMessage(msg::sConversionLogCaption, {"Pellucid", "05.03.2024  14:07:09"}),
       "\r\n********Pellucid conversion log 05.03.2024  14:07:09 ***********\r\n"},
      {FormatMessage(msg::sReachedBound, {"end", MessageText(msg::sBeginning)}),
       "Reached end of resulted files list.\r\nDo you want to continue search from the beginning?"},
      {FormatMessage(msg::sErrorOpeningSettings, {"x.ini"}), "Could not open setings file x.ini"},
      {FormatMessage(msg::sAboutS, {"Pellucid"}), "&About Pellucid..."},
      {FormatMessage(msg::sMenuRestore, {}), "Restore"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(Messages, UnknownKeyStandsForItself) {
  EXPECT_EQ(MessageText("sNoSuchMessage"), "sNoSuchMessage");
  EXPECT_EQ(MessageText("snone"), "snone");  // keys are matched exactly
  EXPECT_EQ(MessageText(""), "");
  // An unknown key's text has no placeholders, so the arguments are dropped and the key comes back
  // unchanged.
  EXPECT_EQ(FormatMessage("sNoSuchMessage", {"ignored", 1}), "sNoSuchMessage");
}

}  // namespace
}  // namespace pellucid::core
