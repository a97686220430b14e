// The option record, the directive table and the key and colour syntax.

#include "shell/config/options.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "shell/base/colors.h"
#include "shell/config/settings.h"

namespace crvn {
namespace {

// Drives the configuration directive parser line by line and checks the option record it fills,
// along with the string area, the key table, the inherited block, key names and colour words.
// Tests on the OptionsTest fixture share one record: SetUp resets it, Apply or Set feeds it a
// line, and the expectations read its fields or ask TranslateKey. Loops that expect defaults after
// a refusal call InitOptions again for each row. Later tests copy the record to a child through
// WriteConfigBlock and ReadConfigBlock. The last two call ParseKeyName and ParseColor directly and
// need no record.
constexpr uint32_t kEditReader = kGroupGeneral | kGroupEdit;  // the command-line editor
// Both masks carry the General bit, so a General pair answers for either reader, while an Edit
// pair is seen only through the first mask. Tab shows the difference: 9 becomes 323 with
// kEditReader and stays 9 with this one.
constexpr uint32_t kListReader = kGroupGeneral | kGroupList;  // the LIST viewer

// What one ApplyDirective call hands back, gathered so that a test can check code, text and buffer
// together. A result of 0 means applied or ignored, 1 means refused, and the kDirective constants
// report section headers and Include.
struct Applied {
  int result;
  std::string message;
  std::string line;  // the line buffer afterwards
};

class OptionsTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture object for each test, so no directive leaks from one test into the
  // next.
  void SetUp() override { InitOptions(record); }

  // Takes the line by value because ApplyDirective may rewrite its buffer, as it does for Include;
  // the rewritten copy is returned. The two flags stand in the opposite order to ApplyDirective's,
  // and both are bool, so swapping them would still compile.
  Applied Apply(std::string line, bool commandMode = false, bool skipping = false) {
    std::string message;
    int result = ApplyDirective(line, record, skipping, commandMode, message);
    return {result, message, line};
  }

  // Applies a directive that must be accepted.
  void Set(const std::string& line) {
    Applied applied = Apply(line);
    // ASSERT_EQ returns from this helper only: after a refused line the calling test is marked as
    // failed but runs on.
    ASSERT_EQ(applied.result, 0) << line << ": " << applied.message;
  }

  ShellOptions record;
};

// ---- Values ---------------------------------------------------------------

using FieldReader = uint32_t (*)(const ShellOptions&);

struct ValueCase {
  // Names the mistake the row would expose, so it reads as the opposite of the behaviour expected.
  // It is printed through SCOPED_TRACE when a check in that row fails.
  const char* fault;
  const char* line;
  const char* message;  // "" when the directive is accepted
  // A plain function pointer is enough because the lambdas in the table capture nothing. Fields of
  // different types come back as uint32_t, so one comparison serves the whole table.
  FieldReader read;
  uint32_t expected;  // the field afterwards (its default when refused)
};

TEST_F(OptionsTest, ValueSyntaxAndLimits) {
  auto ansi = [](const ShellOptions& r) -> uint32_t { return r.ANSI; };
  auto beepFreq = [](const ShellOptions& r) -> uint32_t { return r.BeepFreq; };
  auto descriptionMax = [](const ShellOptions& r) -> uint32_t { return r.DescriptionMax; };
  // CursorIns can be negative. The cast turns -1 into 0xFFFFFFFF, and the expected value in the
  // table is cast the same way.
  auto cursorIns = [](const ShellOptions& r) -> uint32_t {
    return static_cast<uint32_t>(r.CursorIns);
  };
  auto stdColors = [](const ShellOptions& r) -> uint32_t { return r.StdColors; };
  auto switchChar = [](const ShellOptions& r) -> uint32_t { return r.SwitchChar; };

  // Colour values hold the background in the high four bits: Bri White on Blue is 7 + 8 = 15 over
  // 1, or 0x1F, and Bri Red on Red is 12 over 4, or 0x4C, which passes because 12 and 4 differ.
  // Alt-A has the key code 256 + 0x1E, of which SwitchChar keeps 0x1E. DescriptionMax starts at
  // 512 although a directive may set at most 511, so its two refused rows still expect 512.
  const ValueCase cases[] = {
      {"name and word compared case-sensitively", "ansi=no", "", ansi, 0},
      {"upper-case choice word refused", "ANSI=NO", "", ansi, 0},
      {"blanks around '=' or a comment break the value", "Ansi = No ; comment", "", ansi, 0},
      {"later choice word stored as wrong index", "WindowState=custom", "",
       [](const ShellOptions& r) -> uint32_t { return r.WindowState; }, 3},
      {"punctuation choice word cut as terminator", "DecimalChar=,", "",
       [](const ShellOptions& r) -> uint32_t { return r.DecimalChar; }, 2},
      {"unknown choice word accepted", "ToolBarOn=Maybe", "Invalid choice value for",
       [](const ShellOptions& r) -> uint32_t { return r.ToolBarOn; }, 1},
      {"maximum treated as exclusive", "BeepFreq=20000", "", beepFreq, 20000},
      {"value above maximum stored", "BeepFreq=20001", "Invalid numeric value for", beepFreq, 440},
      {"letter inside a number ignored", "BeepFreq=12a", "Invalid numeric value for", beepFreq,
       440},
      {"empty value stores zero", "BeepFreq=", "", beepFreq, 440},
      {"name alone is an error", "BeepFreq", "", beepFreq, 440},
      {"negative number slips under an unsigned limit", "BeepFreq=-1", "Invalid numeric value for",
       beepFreq, 440},
      {"limit taken from the default", "DescriptionMax=512", "Invalid numeric value for",
       descriptionMax, 512},
      {"minimum not checked", "DescriptionMax=19", "Invalid numeric value for", descriptionMax,
       512},
      {"limit itself refused", "DescriptionMax=511", "", descriptionMax, 511},
      {"signed minimum refused", "CursorIns=-1", "", cursorIns, static_cast<uint32_t>(-1)},
      {"signed value below minimum stored", "CursorIns=-2", "Invalid numeric value for", cursorIns,
       15},
      {"row without limits checked against some", "Debug=3000000000", "",
       [](const ShellOptions& r) -> uint32_t { return r.Debug; }, 3000000000u},
      {"bright not added to the foreground", "StdColors=Bri White on Blue", "", stdColors, 0x1F},
      {"equal colours accepted", "StdColors=Red on Red", "Invalid color for", stdColors, 0},
      {"bright ignored when comparing colours", "StdColors=Bri Red on Red", "", stdColors, 0x4C},
      {"missing background accepted", "StdColors=White", "Invalid color for", stdColors, 0},
      {"colour value cut at a blank instead of ';'", "InputColors=yellow on black ; note", "",
       [](const ShellOptions& r) -> uint32_t { return r.InputColors; }, 0x06},
      {"'-' read as a key name", "SwitchChar=-", "", switchChar, '-'},
      {"key name not reduced to its low byte", "SwitchChar=Alt-A", "", switchChar, 0x1E},
      {"invalid key name stored", "SwitchChar=Shift-A", "Invalid character value for", switchChar,
       '/'},
      {"quotes not removed", "CommandSep=\";\"", "",
       [](const ShellOptions& r) -> uint32_t { return r.CommandSep; }, ';'},
      {"unknown name ignored", "Bogus=1", "Invalid item name", ansi, 1},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.fault);
    // Without this reset a refused row would see the value left by the row before: BeepFreq=20001
    // expects the default 440, but BeepFreq=20000 has just been stored.
    InitOptions(record);
    Applied applied = Apply(c.line);
    // The first character of the message decides the expected code: an empty string starts with
    // its NUL, which selects 0, and a text selects 1.
    EXPECT_EQ(applied.result, *c.message ? 1 : 0) << c.line;
    EXPECT_EQ(applied.message, c.message) << c.line;
    EXPECT_EQ(c.read(record), c.expected) << c.line;
  }
}

TEST_F(OptionsTest, LinesWithoutADirectiveAreIgnored) {
  // The last line has a value but no name before the '='. It counts as empty, not as an unknown
  // name, so no message appears.
  for (const char* line : {"", "   \t", "; a comment", "=5"}) {
    Applied applied = Apply(line);
    EXPECT_EQ(applied.result, 0) << '"' << line << '"';
    EXPECT_EQ(applied.message, "") << '"' << line << '"';
  }
}

TEST_F(OptionsTest, HistorySizesAreStartupOnly) {
  // In command mode the name is refused with the same message as an unknown one, and the default
  // 1024 must survive. The same line is accepted further down, where Set leaves commandMode false.
  Applied refused = Apply("History=2048", /*commandMode=*/true);
  EXPECT_EQ(refused.result, 1);
  EXPECT_EQ(refused.message, "Invalid item name");
  EXPECT_EQ(record.History, 1024u);

  Set("History=2048");
  Set("DirHistory=1024");
  EXPECT_EQ(record.History, 2048u);
  EXPECT_EQ(record.DirHistory, 1024u);
  // The dialog's twin rows are never reached by name, but get their defaults.
  EXPECT_EQ(record.HistoryRequested, 1024u);
  // DirHistory was set to 1024 just above, so 512 here shows that the directive did not write to
  // the twin field.
  EXPECT_EQ(record.DirHistoryRequested, 512u);
}

TEST_F(OptionsTest, LiveRecordHoldsDefaultsBeforeStartup) {
  // A fatal check, because the next lines dereference the pointer. The test does not initialise
  // this record itself, so it also relies on no other test in the program changing it.
  ASSERT_NE(gOptions, nullptr);
  EXPECT_EQ(gOptions->KeyTableCount, 5u);
  EXPECT_EQ(gOptions->SwitchChar, '/');
  EXPECT_EQ(gOptions->ColorDir, -1);
}

// The base layer works with its own defaults until the configuration puts
// the record's settings in effect: they must be the record's defaults.
TEST_F(OptionsTest, BaseSettingsDefaultsAreTheOptionDefaults) {
  // Hides the fixture's member of the same name, so this test works on its own record throughout.
  ShellOptions record;
  InitOptions(record);
  EXPECT_TRUE(BaseSettingsOf(record) == BaseSettings{});
  // Changing one field shows that BaseSettingsOf reads the record it is given; returning fixed
  // defaults would satisfy the comparison above but not this one.
  record.EscapeChar = '~';
  EXPECT_EQ(BaseSettingsOf(record).escapeChar, '~');
}

// ---- Strings --------------------------------------------------------------

struct TextCase {
  const char* fault;
  const char* line;
  // A pointer to member lets each row choose the string option to read back. The field itself does
  // not hold the text: it is -1 while unset, and the record's Text function turns it into
  // characters.
  OptionString ShellOptions::*field;
  const char* expected;
};

TEST_F(OptionsTest, TextValuesEndAtTheirKindsTerminator) {
  // Three endings are covered: ColorDir keeps blanks and ';', Editor stops at the tab, and an
  // unquoted LogName stops at the first blank. The LogName paths need not exist, unlike those
  // given to TreePath.
  const TextCase cases[] = {
      {"text value cut at a blank or ';'", "ColorDir=dirs:bright blue; exe:green",
       &ShellOptions::ColorDir, "dirs:bright blue; exe:green"},
      {"text value runs past a tab", "Editor=vim -n\t; comment", &ShellOptions::Editor, "vim -n"},
      {"quotes kept in a text value", "HelpBook=\"manual.html\"", &ShellOptions::HelpBook,
       "manual.html"},
      {"path value runs past a blank", "LogName=/no/such dir/log", &ShellOptions::LogName,
       "/no/such"},
      {"quoted path cut at its blank", "LogName=\"/no/such dir/log\"", &ShellOptions::LogName,
       "/no/such dir/log"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.fault);
    InitOptions(record);
    Set(c.line);
    EXPECT_EQ(record.Text(record.*c.field), c.expected);
  }
}

TEST_F(OptionsTest, ReplacingAStringKeepsTheOthersReadable) {
  Set("ColorDir=a rather long colour rule");
  Set("Editor=vim");
  Set("HelpBook=manual.html");
  // Shrinks the first string stored while two later ones are in use. The area goes from 26 + 4 +
  // 12 = 42 bytes, each text counted with its NUL, to 2 + 4 + 12 = 18, and the other two fields
  // must still find their texts.
  Set("ColorDir=x");
  EXPECT_EQ(record.Text(record.ColorDir), "x");
  EXPECT_EQ(record.Text(record.Editor), "vim");
  EXPECT_EQ(record.Text(record.HelpBook), "manual.html");
  EXPECT_EQ(record.StringAreaUsed, sizeof("x") + sizeof("vim") + sizeof("manual.html"));

  // An empty text unsets the option and gives its room back.
  ASSERT_EQ(ReplaceOptionString(record, record.Editor, ""), 0);
  // -1 marks an option without text. Its 4 bytes are released, which leaves 2 + 12 = 14 in use.
  EXPECT_EQ(record.Editor, -1);
  EXPECT_EQ(record.Text(record.HelpBook), "manual.html");
  EXPECT_EQ(record.StringAreaUsed, sizeof("x") + sizeof("manual.html"));
}

TEST_F(OptionsTest, StringAreaOverflowChangesNothing) {
  const std::string fills(1535, 'a');  // with its NUL: the whole area
  Set("ColorDir=" + fills);

  // Even one character needs two bytes with its NUL, and none are left.
  Applied applied = Apply("Editor=x");
  EXPECT_EQ(applied.result, 1);
  EXPECT_EQ(applied.message, "String area overflow");
  EXPECT_EQ(record.Editor, -1);

  // The old value's room counts when a value is replaced.
  const std::string same(1535, 'b');
  // Old and new value both take 1536 bytes, so this fits only if the old one is not counted
  // against the limit.
  Set("ColorDir=" + same);
  EXPECT_EQ(record.Text(record.ColorDir), same);

  // 1536 characters and the NUL make 1537 bytes, one too many even with the old value gone. The
  // checks below require the old text to be intact, so the size has to be tested before anything
  // is removed.
  EXPECT_EQ(Apply("ColorDir=" + std::string(1536, 'c')).message, "String area overflow");
  EXPECT_EQ(record.Text(record.ColorDir), same);
  EXPECT_EQ(record.StringAreaUsed, 1536u);
}

TEST_F(OptionsTest, CheckedPathsMustNameADirectory) {
  namespace fs = std::filesystem;
  const fs::path base = fs::path(::testing::TempDir()) / "crvn_options_paths";
  // The directory has a fixed name, so leftovers of an interrupted run could otherwise change what
  // the rows find.
  fs::remove_all(base);
  fs::create_directories(base / "dir");
  // This directory really exists, so a refusal can come only from the '?' in its name and not from
  // a failed lookup.
  fs::create_directories(base / "wild?card");
  // The temporary stream is destroyed at the end of the statement, so the file is written and
  // closed before the rows run.
  std::ofstream(base / "file") << "x";

  struct PathCase {
    const char* fault;
    fs::path path;
    const char* message;
  } cases[] = {
      {"existing directory refused", base / "dir", ""},
      {"missing directory accepted", base / "missing", "Invalid path or file name for"},
      {"regular file taken for a directory", base / "file", "Invalid path or file name for"},
      {"wildcard name accepted", base / "wild?card", "Invalid path or file name for"},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.fault);
    InitOptions(record);
    // The quotes are needed because an unquoted path value ends at a blank, and the temporary
    // directory's name may contain one.
    Applied applied = Apply("TreePath=\"" + c.path.string() + "\"");
    EXPECT_EQ(applied.message, c.message);
    // After a refusal TreePath stays unset, and Text gives an empty string for an unset option.
    EXPECT_EQ(record.Text(record.TreePath), *c.message ? "" : c.path.string());
  }
  fs::remove_all(base);
}

// ---- Keys -----------------------------------------------------------------

TEST_F(OptionsTest, FreshRecordHoldsTheBuiltInPairs) {
  // The results are key codes as well: F1 is 315, so 321 to 324 are F7 to F10. The last row sends
  // Tab through the LIST mask, where no built-in pair applies, and expects it back unchanged.
  struct {
    const char* fault;
    uint32_t key;
    uint32_t group;
    uint32_t expected;
  } cases[] = {
      {"Ctrl-Bksp not DelWordRight", 127, kEditReader, 18},
      {"Tab not NextFile", 9, kEditReader, 323},
      {"Shift-Tab not PrevFile", 271, kEditReader, 322},
      {"Ctrl-Tab not PopFile", 404, kEditReader, 321},
      {"F11 not AddFile", 389, kEditReader, 324},
      {"Edit-group pair applied in LIST", 9, kListReader, 9},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TranslateKey(record, c.key, c.group), c.expected) << c.fault;
  }
}

TEST_F(OptionsTest, KeyPairsReplaceWithinAGroupAndAddAcrossGroups) {
  constexpr uint32_t kF2 = 316, kF3 = 317, kF9 = 323;
  Set("NextFile=F2");
  Set("NextFile=F3");
  // The five built-in pairs plus F2 and F3. The pairs are kept by key, so giving NextFile a second
  // key adds to the first one and does not move it.
  EXPECT_EQ(record.KeyTableCount, 7u);
  EXPECT_EQ(TranslateKey(record, kF2, kEditReader), kF9);
  EXPECT_EQ(TranslateKey(record, kF3, kEditReader), kF9);

  // Same group bits: F2's pair is replaced (bit 15 is not compared).
  Set("NormalEditKey=F2");
  EXPECT_EQ(record.KeyTableCount, 7u);
  // Bit 15 marks the key as a normal one that has lost its special meaning; the low bits still
  // hold the key itself, so F2 comes back as 316 + 32768.
  EXPECT_EQ(TranslateKey(record, kF2, kEditReader), kF2 | 0x8000);

  // Another group: a second pair for F2, seen only where General applies
  // and the Edit pair does not.
  Set("Backspace=F2");
  EXPECT_EQ(record.KeyTableCount, 8u);
  EXPECT_EQ(TranslateKey(record, kF2, kEditReader), kF2 | 0x8000);
  EXPECT_EQ(TranslateKey(record, kF2, kListReader), 8u);

  // Shift-A is not a valid key name, so the directive is refused before the table is touched and
  // the count stays at 8.
  Applied refused = Apply("NextFile=Shift-A");
  EXPECT_EQ(refused.message, "Invalid key substitution for");
  EXPECT_EQ(record.KeyTableCount, 8u);
}

TEST_F(OptionsTest, LetterKeysMapByTheirUpperCase) {
  Set("ListExit=q");
  Set("NormalListKey=x");
  // Typing 'q' or 'Q' finds the same pair, as ParseKeyName also turns a lone letter into its
  // capital. The result 27 is the code of Esc.
  EXPECT_EQ(TranslateKey(record, 'q', kListReader), 27u);
  EXPECT_EQ(TranslateKey(record, 'Q', kListReader), 27u);
  // A normal key comes back as it was typed, not upper-cased.
  EXPECT_EQ(TranslateKey(record, 'x', kListReader), 'x' | 0x8000u);
}

TEST_F(OptionsTest, ClearKeyMapRemovesTheBuiltInPairs) {
  Set("ClearKeyMap");
  EXPECT_EQ(record.KeyTableCount, 0u);
  EXPECT_EQ(TranslateKey(record, 9, kEditReader), 9u);
}

TEST_F(OptionsTest, KeyTableHoldsSixtyFourPairs) {
  Set("ClearKeyMap");
  // @n stands for 256 + n, so this adds 64 different keys, 257 to 320. The five built-in pairs had
  // to be cleared first, or the table would fill up before the loop ends.
  for (int scanCode = 1; scanCode <= 64; ++scanCode) Set("NormalKey=@" + std::to_string(scanCode));

  Applied full = Apply("NormalKey=@65");
  EXPECT_EQ(full.result, 1);
  EXPECT_EQ(full.message, "Keystroke substitution table full");
  EXPECT_EQ(record.KeyTableCount, 64u);

  // Remapping a key within its group needs no room; a new group does.
  Set("Backspace=@64");
  // Backspace and NormalKey share the General group, so the pair for key 320 is overwritten in the
  // full table. NextFile belongs to the Edit group and would need a 65th pair.
  EXPECT_EQ(TranslateKey(record, 256 + 64, kEditReader), 8u);
  EXPECT_EQ(Apply("NextFile=@64").message, "Keystroke substitution table full");
}

// ---- Sections and Include ---------------------------------------------------

TEST_F(OptionsTest, SectionHeadersAreReportedEvenWhileSkipping) {
  // The name is matched without regard to case, after leading blanks, and even when the ']' is
  // missing, but it must match in full: CorvaneX is another section.
  struct {
    const char* line;
    int expected;
  } cases[] = {
      {"[Corvane]", kDirectiveKnownSection},  {"  [corvane] trailing text", kDirectiveKnownSection},
      {"[Corvane", kDirectiveKnownSection},   {"[Other]", kDirectiveOtherSection},
      {"[CorvaneX]", kDirectiveOtherSection}, {"[]", kDirectiveOtherSection},
  };
  for (const auto& c : cases) {
    // Headers must be reported in both states, otherwise a reader that skips a foreign section
    // could not tell where its own begins.
    for (bool skipping : {false, true}) {
      EXPECT_EQ(Apply(c.line, false, skipping).result, c.expected)
          << c.line << (skipping ? " while skipping" : "");
    }
  }

  // While skipping, directives are neither applied nor refused.
  EXPECT_EQ(Apply("ANSI=No", false, /*skipping=*/true).result, 0);
  EXPECT_EQ(record.ANSI, 1);
  EXPECT_EQ(Apply("Bogus=1", false, /*skipping=*/true).result, 0);
}

TEST_F(OptionsTest, IncludeHandsBackTheFileName) {
  // On success the line buffer holds just the file name, with quotes removed and inner blanks
  // kept. Without a name the result is an ordinary 0 and the line is left as it was.
  struct {
    const char* line;
    int result;
    const char* lineAfter;
  } cases[] = {
      {"Include=extra.ini", kDirectiveInclude, "extra.ini"},
      {"include = my file.ini", kDirectiveInclude, "my file.ini"},
      {"Include=\"quoted.ini\"", kDirectiveInclude, "quoted.ini"},
      {"Include=", 0, "Include="},
  };
  for (const auto& c : cases) {
    Applied applied = Apply(c.line);
    EXPECT_EQ(applied.result, c.result) << c.line;
    EXPECT_EQ(applied.line, c.lineAfter) << c.line;
  }
}

// ---- The configuration block -------------------------------------------------

void PutU32(std::vector<uint8_t>& block, size_t offset, uint32_t value) {
  // Copies the bytes in the machine's own order and works at an offset of any alignment. Nothing
  // checks the length, so the block must reach at least four bytes past the offset. Using offsetof
  // here assumes that the record lies at the start of the block.
  std::memcpy(block.data() + offset, &value, sizeof value);
}

TEST_F(OptionsTest, ChildTakesParentsBlockButKeepsItsShellNumber) {
  Set("ColorDir=dirs:blue");
  Set("Editor=vim");
  Set("NextFile=F2");
  Set("ANSI=No");
  record.ShellNumber = 0;

  ShellOptions child;
  // Set before InitOptions, so the check for 4 below covers both calls: neither the defaults nor
  // the parent's 0 may replace it.
  child.ShellNumber = 4;
  InitOptions(child);
  ASSERT_TRUE(ReadConfigBlock(WriteConfigBlock(record), child));
  EXPECT_EQ(child.ShellNumber, 4u);
  EXPECT_EQ(child.ANSI, 0);
  EXPECT_EQ(child.Text(child.ColorDir), "dirs:blue");
  EXPECT_EQ(child.Text(child.Editor), "vim");
  EXPECT_EQ(child.KeyTableCount, record.KeyTableCount);
  EXPECT_EQ(TranslateKey(child, 316, kEditReader), 323u);
}

TEST_F(OptionsTest, EmptyStringAreaAndKeyTableAreStillInherited) {
  Set("ClearKeyMap");
  ShellOptions child;
  InitOptions(child);
  ASSERT_TRUE(ReadConfigBlock(WriteConfigBlock(record), child));
  // The parent's zero must replace the child's five built-in pairs; an empty table is a setting to
  // inherit, not a sign of missing data.
  EXPECT_EQ(child.KeyTableCount, 0u);
}

TEST_F(OptionsTest, DamagedBlocksAreRefused) {
  struct {
    const char* fault;
    void (*damage)(std::vector<uint8_t>&);
  } cases[] = {
      {"wrong RecordMagic taken",
       [](std::vector<uint8_t>& b) { PutU32(b, offsetof(ShellOptions, RecordMagic), 19925); }},
      {"wrong RecordVersion taken",
       [](std::vector<uint8_t>& b) { PutU32(b, offsetof(ShellOptions, RecordVersion), 118); }},
      {"string area larger than the record's",
       [](std::vector<uint8_t>& b) { PutU32(b, offsetof(ShellOptions, StringAreaUsed), 1537); }},
      {"key table larger than the record's",
       [](std::vector<uint8_t>& b) { PutU32(b, offsetof(ShellOptions, KeyTableCount), 65); }},
      {"block of the record alone taken",
       [](std::vector<uint8_t>& b) { b.resize(ConfigRecordSize()); }},
      {"block shorter than the strings it claims",
       [](std::vector<uint8_t>& b) {
         // The count itself is within the limit, but only 1000 bytes follow the record, so it must
         // also be checked against the real length of the block.
         PutU32(b, offsetof(ShellOptions, StringAreaUsed), 1536);
         b.resize(ConfigRecordSize() + 1000);
       }},
  };
  // Both settings differ from the defaults, so a reader that copied something before refusing the
  // block would show up in the child.
  Set("ANSI=No");
  Set("ClearKeyMap");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    // A new block for each row keeps the damage of one row out of the next, so each refusal has a
    // single cause.
    std::vector<uint8_t> block = WriteConfigBlock(record);
    c.damage(block);
    ShellOptions child;
    InitOptions(child);
    EXPECT_FALSE(ReadConfigBlock(block, child));
    // The child keeps its fresh record: defaults and the built-in pairs.
    EXPECT_EQ(child.ANSI, 1);
    EXPECT_EQ(child.KeyTableCount, 5u);
  }
}

// ---- Key names and colours ---------------------------------------------------

TEST(ParseKeyNameTest, Names) {
  // Characters have their own codes and extended keys 256 plus a scan code, so @59 and F1 are both
  // 315. F11 and F12 do not continue the run of F1: they are 389 and 390. Only -1 means refused,
  // since Ctrl-Esc has the valid code 0.
  struct {
    const char* name;
    int32_t expected;
  } cases[] = {
      {"F1", 315},
      {"f12", 390},
      {"F11", 389},
      {"Alt-F11", 395},
      {"Alt-F1", 360},
      {"Shift-F1", 340},
      {"Ctrl-F12", 394},
      {"Ctrl-Tab", 404},
      {"Shift-Tab", 271},
      {"Ctrl-Bksp", 127},
      {"Alt-Bksp", 270},
      {"Ctrl-Esc", 0},
      {"ctrl - up", 397},
      {"Ctrl-RightXYZ", 372},  // only ten characters count
      {"Alt-1", 256 + 0x78},
      {"Alt-9", 256 + 0x80},
      {"Alt-0", 256 + 0x81},
      {"Alt-A", 256 + 0x1E},
      {"Alt-M", 256 + 0x32},
      {"Ctrl-a", 1},
      {"a", 'A'},
      {"!", '!'},
      {"Ctrl-!", '!'},
      {"@59", 315},
      {"65", 65},
      {"PgDn", 337},
      // Refused.
      {"", -1},
      {"   -", -1},
      {"Shift-A", -1},
      {"Ctrl-1", -1},
      {"Shift-1", -1},
      {"Alt-Tab", -1},
      {"Shift-Bksp", -1},
      {"Alt-Up", -1},
      {"F0", -1},
      {"F13", -1},
      {"Fx", -1},
      {"F1x", -1},
      {"Ctrl", -1},
      {"Ctrl-", -1},
      {"A-B", -1},
      {"Alt-AB", -1},
      {"Bogus", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseKeyName(c.name), c.expected) << '"' << c.name << '"';
  }
}

TEST(ParseColorTest, Words) {
  // Bright adds 8 and blinking 128, so Bri Bli Cya gives 3 + 8 + 128 = 139. The word "on" may be
  // left out, a name needs at least three letters, and numbers stop at 15. A colour that can't be
  // read is -1, and rest then begins at the word that failed, so "White on Pink text" leaves "Pink
  // text".
  struct {
    const char* text;
    int foreground;
    int background;
    const char* rest;
  } cases[] = {
      {"Bri White on Blue", 15, 1, ""},
      {"bright yellow ON bri black", 14, 8, ""},
      {"Bli Red Green", 4 + 128, 2, ""},
      {"Bri Bli Cya on Mag", 3 + 8 + 128, 5, ""},
      {"15 on 0", 15, 0, ""},
      {"16 on 0", -1, -1, "16 on 0"},
      {"Purple on Blue", -1, -1, "Purple on Blue"},
      {"Re on Blue", -1, -1, "Re on Blue"},
      {"White on", 7, -1, ""},
      {"White on Pink text", 7, -1, "Pink text"},
      {"  Red on Blue  Hello world", 4, 1, "Hello world"},
  };
  for (const auto& c : cases) {
    ParsedColor color = ParseColor(c.text);
    EXPECT_EQ(color.foreground, c.foreground) << c.text;
    EXPECT_EQ(color.background, c.background) << c.text;
    EXPECT_EQ(color.rest, c.rest) << c.text;
  }
}

}  // namespace
}  // namespace crvn
