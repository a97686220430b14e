// The popup list's model: placement on the console, sorting, the keys,
// incremental search that ignores tree characters, Ctrl+D deleting lines.

#include "shell/console/popup.h"

#include <gtest/gtest.h>

#include "shell/console/key_codes.h"

namespace crvn {
namespace {

PopupRequest Lines(std::vector<std::string> lines) {
  PopupRequest request;
  request.lines = std::move(lines);
  return request;
}

TEST(PopupTest, StaysOnTheConsole) {
  // A popup of 12 lines asked for at row 20 of a 25-row console starts at
  // row 11 (its frame's rows included); one with 3 lines is 3 high.
  PopupRequest request = Lines(std::vector<std::string>(30, "x"));
  request.top = 20;
  request.left = 70;
  request.width = 20;
  PopupState tall(request, 25, 80);
  EXPECT_EQ(tall.top(), 11);
  EXPECT_EQ(tall.left(), 59);
  EXPECT_EQ(tall.visibleLines(), 12);
  PopupState shortOne(Lines({"a", "b", "c"}), 25, 80);
  EXPECT_EQ(shortOne.visibleLines(), 3);
}

TEST(PopupTest, SortsIgnoringCaseAndMovesWithTheKeys) {
  PopupRequest request = Lines({"beta", "Alpha", "gamma", "delta"});
  request.sort = true;
  request.height = 2;
  PopupState popup(request, 25, 80);
  EXPECT_EQ(popup.lines(), (std::vector<std::string>{"Alpha", "beta", "delta", "gamma"}));
  const struct {
    int key;
    size_t selected;
    size_t firstShown;
  } steps[] = {{336, 1, 0}, {336, 2, 1}, {335, 3, 2}, {328, 2, 2}, {327, 0, 0}, {337, 2, 1}};
  for (const auto& step : steps) {
    EXPECT_FALSE(popup.HandleKey(step.key)) << step.key;
    EXPECT_EQ(popup.selected(), step.selected) << step.key;
    EXPECT_EQ(popup.firstShown(), step.firstShown) << step.key;
  }
  EXPECT_TRUE(popup.HandleKey(10));
  EXPECT_EQ(popup.exitKey(), kPopupCtrlEnter);
  EXPECT_EQ(popup.chosen().value_or(""), "delta");
}

TEST(PopupTest, SearchIgnoresTreeCharactersAndStartsAgainWhenNothingMatches) {
  PopupState popup(Lines({"/home", "├──cdrom", "└──CDs", "│  └──docs"}), 25, 80);
  popup.HandleKey('c');
  EXPECT_EQ(popup.selected(), 1u);
  popup.HandleKey('d');
  popup.HandleKey('s');  // "cds": the third line, case ignored
  EXPECT_EQ(popup.selected(), 2u);
  popup.HandleKey('d');  // "cdsd" matches nothing: "d" alone does
  EXPECT_EQ(popup.selected(), 3u);
  EXPECT_FALSE(popup.beeped());
  popup.HandleKey('z');
  EXPECT_TRUE(popup.beeped());
  EXPECT_TRUE(popup.HandleKey(27));
  EXPECT_FALSE(popup.chosen().has_value());
}

TEST(PopupTest, CtrlDDeletesWhatItsListLetsGo) {
  PopupRequest request = Lines({"one", "two", "three"});
  std::vector<std::string> deleted;
  request.deleteLine = [&](const std::string& line) {
    deleted.push_back(line);
    return line != "one";
  };
  request.initial = 2;
  PopupState popup(request, 25, 80);
  popup.HandleKey(4);  // the last line goes: the new last line is selected
  EXPECT_EQ(popup.lines(), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(popup.selected(), 1u);
  EXPECT_TRUE(popup.TakeListChanged());
  popup.HandleKey(327);
  popup.HandleKey(4);  // refused by its list
  EXPECT_TRUE(popup.beeped());
  EXPECT_EQ(deleted, (std::vector<std::string>{"three", "one"}));
  PopupState noList(Lines({"a"}), 25, 80);
  noList.HandleKey(4);
  EXPECT_TRUE(noList.beeped());
}

TEST(PopupTest, CharactersBeyondAsciiSearchToo) {
  PopupState popup(Lines({"abc", "äpfel", "über"}), 25, 80);
  popup.HandleKey(CharacterKey(U'ü'));
  EXPECT_EQ(popup.selected(), 2u);
}

}  // namespace
}  // namespace crvn
