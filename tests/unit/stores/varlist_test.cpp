// The VarList: lookup with abbreviations, replacing, deleting, growth and
// its limit.

#include "shell/stores/varlist.h"

#include <gtest/gtest.h>

#include <vector>

#include "shell/config/options.h"
#include "tests/unit/base/capture.h"

namespace crvn {
namespace {

// A list over a block of its own.
struct TestList {
  std::vector<char> block;
  uint32_t committed = kVarListGrowth;
  VarList list;
  TestList(VarListKind kind, size_t reserved) : block(reserved, '\0') {
    list.kind = kind;
    list.data = block.data();
    list.committed = &committed;
    list.reserved = reserved;
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> entries;
    ForEachEntry(list, [&](std::string_view e) { entries.emplace_back(e); });
    return entries;
  }
};

class VarListTest : public ::testing::Test {
 protected:
  void SetUp() override { InitOptions(*gOptions); }
};

TEST_F(VarListTest, EnvironmentNamesAreUpperCasedAndFoundInAnyCase) {
  TestList env(VarListKind::Environment, 8192);
  ASSERT_EQ(SetVar("path=/x", env.list), 0);
  EXPECT_EQ(env.Entries(), std::vector<std::string>{"PATH=/x"});
  EXPECT_EQ(FindVar("Path", env.list).value_or("-"), "/x");
  // Replacing keeps the stored name; an empty value deletes.
  ASSERT_EQ(SetVar("PaTh=/a/longer/value", env.list), 0);
  ASSERT_EQ(SetVar("other=1", env.list), 0);
  ASSERT_EQ(SetVar("path=/s", env.list), 0);
  EXPECT_EQ(env.Entries(), (std::vector<std::string>{"PATH=/s", "OTHER=1"}));
  ASSERT_EQ(SetVar("path=", env.list), 0);
  EXPECT_EQ(env.Entries(), std::vector<std::string>{"OTHER=1"});
  EXPECT_FALSE(FindVar("path", env.list));
}

// A list that counts its names remembers names found missing: each change
// of which names there are must make them be looked for again.
TEST_F(VarListTest, RememberedMissesEndWhenTheNamesChange) {
  TestList env(VarListKind::Environment, 8192);
  uint32_t names = 0;
  env.list.names = &names;
  ForgetRememberedEntries(env.list);
  ASSERT_EQ(SetVar("A=1", env.list), 0);
  EXPECT_FALSE(FindVar("B", env.list));
  ASSERT_EQ(SetVar("A=a longer value", env.list), 0);  // a value: the names stay
  EXPECT_FALSE(FindVar("B", env.list));
  ASSERT_EQ(SetVar("b=2", env.list), 0);
  EXPECT_EQ(FindVar("B", env.list).value_or("-"), "2") << "an added name";
  ASSERT_TRUE(DeleteVar("b", env.list));
  EXPECT_FALSE(FindVar("B", env.list));
  ASSERT_EQ(SetVar("B=3", env.list), 0);
  EXPECT_EQ(FindVar("b", env.list).value_or("-"), "3");
  ASSERT_EQ(SetVar("B=", env.list), 0);  // an empty value deletes
  EXPECT_FALSE(FindVar("B", env.list));
  ASSERT_EQ(SetVar("C=4", env.list), 0);
  EXPECT_FALSE(FindVar("D", env.list));
  ClearVarList(env.list);
  EXPECT_FALSE(FindVar("C", env.list));
  ASSERT_EQ(SetVar("D=5", env.list), 0);
  EXPECT_EQ(FindVar("D", env.list).value_or("-"), "5") << "after the list was emptied";
}

// A remembered place is checked before it is trusted: another name that
// begins like the one looked for, or that it begins like, may stand there.
TEST_F(VarListTest, RememberedPlaceHoldingAnotherNameIsNotTrusted) {
  TestList env(VarListKind::Environment, 8192);
  ForgetRememberedEntries(env.list);
  ASSERT_EQ(SetVar("AB=1", env.list), 0);
  EXPECT_EQ(FindVar("ab", env.list).value_or("-"), "1");
  ASSERT_TRUE(DeleteVar("AB", env.list));
  ASSERT_EQ(SetVar("ABC=2", env.list), 0);  // where AB stood
  EXPECT_FALSE(FindVar("AB", env.list));
  EXPECT_EQ(FindVar("abc", env.list).value_or("-"), "2");
  ASSERT_TRUE(DeleteVar("ABC", env.list));
  ASSERT_EQ(SetVar("A=3", env.list), 0);
  EXPECT_FALSE(FindVar("ABC", env.list));
  EXPECT_FALSE(FindVar("AB", env.list));
  EXPECT_EQ(FindVar("a", env.list).value_or("-"), "3");
}

TEST_F(VarListTest, AliasAbbreviations) {
  TestList aliases(VarListKind::Aliases, 8192);
  ASSERT_EQ(SetVar("pr*int=echo p", aliases.list), 0);
  struct Case {
    const char* name;
    bool found;
  } cases[] = {{"pr", true},      {"PRI", true},    {"print", true},  {"p", false},
               {"printx", false}, {"pr*int", true}, {"xprint", false}};
  for (const Case& c : cases)
    EXPECT_EQ(FindVar(c.name, aliases.list).has_value(), c.found) << c.name;
  // Redefining through a longer form keeps the stored name with its mark.
  ASSERT_EQ(SetVar("print=echo new", aliases.list), 0);
  EXPECT_EQ(aliases.Entries(), std::vector<std::string>{"pr*int=echo new"});
  EXPECT_TRUE(DeleteVar("prin", aliases.list));
  EXPECT_FALSE(DeleteVar("prin", aliases.list));
}

TEST_F(VarListTest, AliasDefinitionForms) {
  struct Case {
    const char* fault;
    const char* text;
    const char* stored;
  } cases[] = {
      {"a blank must stand for =", "d dir /w", "d=dir /w"},
      {"blanks around = must go", "d  =  dir", "d=dir"},
      {"back-quotes must be removed, the text kept", "s=`echo %x & y`", "s=echo %x & y"},
      {"an opening back-quote alone goes", "s=`echo", "s=echo"},
  };
  for (const Case& c : cases) EXPECT_EQ(NormaliseAliasDefinition(c.text), c.stored) << c.fault;
}

TEST_F(VarListTest, GrowsByBlocksAndStopsAtTheReservation) {
  TestList env(VarListKind::Environment, 3 * kVarListGrowth);
  const std::string value(3500, 'v');
  ASSERT_EQ(SetVar("A=" + value, env.list), 0);
  EXPECT_EQ(env.committed, kVarListGrowth);
  ASSERT_EQ(SetVar("B=" + value, env.list), 0);
  EXPECT_EQ(env.committed, 2 * kVarListGrowth);
  EXPECT_EQ(gOptions->EnvironmentSize, 2 * kVarListGrowth);
  ASSERT_EQ(SetVar("C=" + value, env.list), 0);
  EXPECT_EQ(env.committed, 3 * kVarListGrowth);

  testing::CapturedHandle err(2);
  EXPECT_NE(SetVar("D=" + value, env.list), 0);
  // Growing an existing value past the limit fails the same way and changes nothing.
  EXPECT_NE(SetVar("A=" + value + value, env.list), 0);
  EXPECT_EQ(err.Text(), "Out of environment space\nOut of environment space\n");
  EXPECT_EQ(FindVar("A", env.list).value_or(""), value);
  EXPECT_FALSE(FindVar("D", env.list));

  TestList aliases(VarListKind::Aliases, kVarListGrowth);
  testing::CapturedHandle aliasErr(2);
  EXPECT_NE(SetVar("x=" + std::string(5000, 'x'), aliases.list), 0);
  EXPECT_EQ(aliasErr.Text(), "Out of alias space\n");
}

TEST_F(VarListTest, ADefinitionBeginningWithEqualsIsRefused) {
  TestList env(VarListKind::Environment, 8192);
  testing::CapturedHandle err(2);
  EXPECT_EQ(SetVar("=x", env.list), 2);
  EXPECT_EQ(err.Text(), "Syntax error \"=x\"\n");
  EXPECT_TRUE(env.Entries().empty());
}

}  // namespace
}  // namespace crvn
