// Keystrokes to key-buffer entries and KeyCodes.

#include "shell/console/keys.h"

#include <gtest/gtest.h>

#include "shell/config/options.h"
#include "shell/console/key_codes.h"
#include "shell/console/screen.h"

namespace crvn {
namespace {

// Sets no virtual key, so a test built on this helper shows what the character and Ctrl alone
// decide.
WindowKeystroke Char(char32_t c, bool ctrl = false) {
  WindowKeystroke k;
  k.character = c;
  k.ctrl = ctrl;
  return k;
}

// Leaves the character at its default, so the result has to come from the key and its modifiers.
// The flags are positional: Ctrl alone needs false for Shift before it.
WindowKeystroke Key(VirtualKey key, bool shift = false, bool ctrl = false, bool alt = false) {
  WindowKeystroke k;
  k.key = key;
  k.shift = shift;
  k.ctrl = ctrl;
  k.alt = alt;
  return k;
}

class KeysTest : public ::testing::Test {
 protected:
  // The options and the key buffer are global, so both are reset before each test; otherwise a
  // swapped scroll key setting or a leftover key could change the next result.
  void SetUp() override {
    InitOptions(*gOptions);
    ClearKeyBuffer();
  }
  void TearDown() override { ClearKeyBuffer(); }
  // The KeyCode a keystroke gives, or -1 when it stores nothing.
  int CodeOf(const WindowKeystroke& k) {
    // A return of 0 covers stored and ignored keystrokes alike, so only the buffer can tell them
    // apart. Break returns 3 and would fail here.
    EXPECT_EQ(KeyFromWindow(k), 0);
    if (!KeyAvailable()) return -1;
    const int code = static_cast<int>(GetKey(1));
    // One keystroke must leave exactly one entry; a second one would also be read as the next
    // case's result.
    EXPECT_FALSE(KeyAvailable());
    return code;
  }
};

TEST_F(KeysTest, KeystrokesBecomeKeyCodes) {
  // Extended keys read as 256 plus a scan code, so F1 is 256 + 59 = 315 and Ctrl+Tab is 256 + 148
  // = 404. Characters beyond ASCII carry kUnicodeKey instead, which keeps U+3B00 distinct from
  // F1's entry 0x3B << 8.
  struct Case {
    const char* fault;
    WindowKeystroke keystroke;
    int code;
  } cases[] = {
      {"a character must be stored as itself", Char(U'a'), 'a'},
      {"Enter must read as 10", Char(U'\r'), 10},
      {"Ctrl+letter must give its control code", Char(U'a', true), 1},
      {"Esc must give 27", Key(VirtualKey::Esc), 27},
      {"F1 must be 256 + 0x3B", Key(VirtualKey::F1), 315},
      {"Shift+F1 uses the Shift column", Key(VirtualKey::F1, true), 256 + 0x54},
      {"Ctrl+F10 uses the Ctrl column", Key(VirtualKey::F10, false, true), 256 + 0x67},
      {"Alt+F12 uses the Alt column", Key(VirtualKey::F12, false, false, true), 256 + 0x8C},
      {"F11 must be 389", Key(VirtualKey::F11), 389},
      {"Ctrl+Left must be 371", Key(VirtualKey::Left, false, true), 371},
      {"Shift+Ctrl+Left has a code of its own", Key(VirtualKey::Left, true, true), 256 + 0xCC},
      {"Ctrl+PgUp must be 388", Key(VirtualKey::PageUp, false, true), 388},
      {"Alt with an empty Alt column is ignored", Key(VirtualKey::Home, false, false, true), -1},
      {"Shift+Up has no code and no hardware scan: nothing is stored", Key(VirtualKey::Up, true),
       -1},
      {"Back-Tab must be scan 0x0F", Key(VirtualKey::BackTab), 271},
      {"Ctrl+Tab must be scan 0x94", Key(VirtualKey::Tab, false, true), 404},
      {"Ctrl+Enter without a character must give 10", Key(VirtualKey::Enter, false, true), 10},
      {"a modifier alone must be ignored", Key(VirtualKey::Shift), -1},
      {"a dead key must be ignored",
       [] {
         auto k = Char(U'^');
         // Only this flag separates the case from an ordinary '^', which would be stored.
         k.deadKey = true;
         return k;
       }(),
       -1},
      {"a Latin-1 character must keep its code point", Char(U'\u00e9'), kUnicodeKey | 0xe9},
      {"a CJK character must keep its code point, not its low byte", Char(U'\u6f22'),
       kUnicodeKey | 0x6f22},
      {"a character ending in a 0 byte must not be taken for an extended key (F1)", Char(U'\u3b00'),
       kUnicodeKey | 0x3b00},
      {"a character beyond the BMP must keep its code point", Char(U'\U0001f600'),
       kUnicodeKey | 0x1f600},
      {"a character whose low byte is 13 must not read as Enter", Char(U'\u010d'),
       kUnicodeKey | 0x10d},
      {"Ctrl with a letter beyond ASCII is the character", Char(U'\u00e9', true),
       kUnicodeKey | 0xe9},
      {"half a surrogate pair is no character", Char(0xd800), -1},
  };
  for (const Case& c : cases) EXPECT_EQ(CodeOf(c.keystroke), c.code) << c.fault;
}

TEST_F(KeysTest, CtrlCAndBreakAreNotStored) {
  // Ctrl+C arrives either as the letter with Ctrl or as the finished control character 3, and both
  // must give the same result.
  EXPECT_EQ(KeyFromWindow(Char(U'c', true)), 3);
  EXPECT_EQ(KeyFromWindow(Char(U'\x03')), 3);
  EXPECT_EQ(KeyFromWindow(Key(VirtualKey::Break)), 3);
  EXPECT_FALSE(KeyAvailable());
}

TEST_F(KeysTest, PauseHoldsOutputAndTheNextKeyOnlyEndsIt) {
  KeyFromWindow(Char(U's', true));  // Ctrl+S
  EXPECT_TRUE(ScreenPaused());
  // The x is used up by ending the pause, so it must not reach the buffer.
  KeyFromWindow(Char(U'x'));
  EXPECT_FALSE(ScreenPaused());
  EXPECT_FALSE(KeyAvailable());
  KeyFromWindow(Key(VirtualKey::Pause));
  EXPECT_TRUE(ScreenPaused());
  // While output is held, Pause acts like any other key and releases it rather than starting a new
  // hold.
  KeyFromWindow(Key(VirtualKey::Pause));
  EXPECT_FALSE(ScreenPaused());
}

TEST_F(KeysTest, RingHolds255EntriesAndRepeatsCount) {
  WindowKeystroke k = Char(U'z');
  k.repeat = 3;
  KeyFromWindow(k);
  EXPECT_EQ(GetKey(-1), static_cast<uint32_t>('z'));  // a peek leaves it
  // One keystroke with a repeat of 3 takes three entries, each removed by its own read.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(GetKey(0), static_cast<uint32_t>('z'));
  EXPECT_FALSE(KeyAvailable());
  for (int i = 0; i < 255; ++i) ASSERT_EQ(PutKey('a'), 0);
  EXPECT_EQ(PutKey('b'), 2);  // full: dropped
  // Reading back 255 times 'a' shows that the rejected 'b' overwrote nothing.
  for (int i = 0; i < 255; ++i) EXPECT_EQ(GetKey(0), static_cast<uint32_t>('a'));
  EXPECT_FALSE(KeyAvailable());
}

// A KeyCode put back into the buffer (keys a program left unread) reads as
// the same key.
TEST_F(KeysTest, KeyCodesGoBackIntoTheBufferAsTheSameKeys) {
  struct Case {
    const char* fault;
    int code, reads;
  } cases[] = {
      {"an ASCII character", 'd', 'd'},
      {"a character beyond ASCII keeps its code point", kUnicodeKey | 0x6f22, kUnicodeKey | 0x6f22},
      {"an extended key keeps its scan code", 328, 328},
      {"the tool-bar key stays the marker", kToolBarKey, kToolBarKey},
      {"a byte of the single-byte page becomes its character", 0x82, kUnicodeKey | 0xe9},
  };
  // The 0x82 row depends on this page, where that byte is U+00E9.
  ASSERT_TRUE(SetCodePage(kCodePage437));
  for (const Case& c : cases) {
    ASSERT_EQ(PutKey(KeyEntry(c.code)), 0);
    EXPECT_EQ(static_cast<int>(GetKey(1)), c.reads) << c.fault;
  }
  // The code page outlives the test and SetUp does not set it directly, so UTF-8 is selected again
  // here.
  SetCodePage(kCodePageUtf8);
  EXPECT_EQ(KeyEntry(kPasteKey), 0u) << "a paste is no single entry";
}

TEST_F(KeysTest, ReadKeySwapsScrollKeysWhenAsked) {
  gOptions->SwapScrollKeys = 1;
  // A raw entry holds the scan code in its high byte above a zero low byte; 0x48 is 72, hence 256
  // + 72 = 328 below.
  PutKey(0x48 << 8);  // Up
  EXPECT_EQ(ReadKey(kReadFromBuffer | kReadSwapScroll), 397);
  PutKey(0x48 << 8);
  // The option is still on, so this shows that the swap also needs kReadSwapScroll from the
  // caller.
  EXPECT_EQ(ReadKey(kReadFromBuffer), 328);
}

}  // namespace
}  // namespace crvn
