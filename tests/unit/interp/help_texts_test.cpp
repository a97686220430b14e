// The brief help table: lookup by name and the shape of every text.

#include "shell/interp/help_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace crvn {
namespace {

// The usage line of a text ("Usage : NAME ..."), or empty when there is none.
std::string_view UsageLine(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.starts_with("Usage : ")) return line;
    start = end + 1;
  }
  return {};
}

TEST(BriefHelp, LookupIgnoresCase) {
  const std::string_view dir = BriefHelpFor("DIR");
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(BriefHelpFor("dir"), dir);
  EXPECT_EQ(BriefHelpFor("Dir"), dir);
  EXPECT_TRUE(UsageLine(dir).starts_with("Usage : DIR "));

  EXPECT_TRUE(UsageLine(BriefHelpFor("?")).starts_with("Usage : ?"));
  EXPECT_TRUE(UsageLine(BriefHelpFor("vscrput")).starts_with("Usage : VSCRPUT "));
  EXPECT_TRUE(UsageLine(BriefHelpFor("y")).starts_with("Usage : Y "));
}

TEST(BriefHelp, UnknownNamesGiveNothing) {
  EXPECT_TRUE(BriefHelpFor("").empty());
  EXPECT_TRUE(BriefHelpFor("nosuch").empty());
  EXPECT_TRUE(BriefHelpFor("DI").empty());    // a prefix of DIR
  EXPECT_TRUE(BriefHelpFor("DIRX").empty());  // DIR with more after it
  EXPECT_TRUE(BriefHelpFor("dir ").empty());  // the caller passes the bare name
  EXPECT_TRUE(BriefHelpFor("ZZZZ").empty());  // past the last row
}

TEST(BriefHelp, EveryRowIsFoundByItsName) {
  for (const BriefHelpRow& row : kBriefHelp) {
    std::string lower(row.name);
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    EXPECT_EQ(BriefHelpFor(row.name).data(), row.text.data()) << row.name;
    EXPECT_EQ(BriefHelpFor(lower).data(), row.text.data()) << row.name;
  }
}

TEST(BriefHelp, EveryTextHasTheCommonShape) {
  for (const BriefHelpRow& row : kBriefHelp) {
    SCOPED_TRACE(std::string(row.name));
    const std::string_view text = row.text;
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find("\n\n"), text.find('\n')) << "description, then a blank line";
    EXPECT_NE(text.front(), ' ');

    // The usage line names this row's command, so a text never sits in the wrong row.
    const std::string_view usage = UsageLine(text);
    ASSERT_FALSE(usage.empty());
    const std::string_view rest = usage.substr(std::string_view("Usage : ").size());
    ASSERT_TRUE(rest.starts_with(row.name));
    EXPECT_TRUE(rest.size() == row.name.size() || rest[row.name.size()] == ' ');

    int lines = 0;
    for (char c : text) {
      EXPECT_TRUE(c == '\n' || (c >= ' ' && c <= '~'))
          << "byte " << int(static_cast<unsigned char>(c));
      if (c == '\n') ++lines;
    }
    EXPECT_LE(lines, 25);
  }
}

}  // namespace
}  // namespace crvn
