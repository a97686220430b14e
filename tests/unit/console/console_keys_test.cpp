// Terminal bytes to KeyCodes, and the terminal's key mode.

#include "shell/console/console_keys.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "frontend/plain/plain_frontend.h"
#include "platform/child.h"
#include "platform/terminal.h"
#include "shell/base/brk.h"
#include "shell/base/frontend.h"
#include "shell/console/key_codes.h"
#include "shell/console/keys.h"
#include "shell/console/screen.h"

namespace crvn {
namespace {

using namespace std::literals;

constexpr int X(int scan) { return 256 + scan; }  // an extended key
// The flag keeps characters apart from extended keys: without it U+0148 would be the same number,
// 328, as X(0x48), the Up key.
constexpr int U(char32_t c) { return kUnicodeKey | static_cast<int>(c); }

// `complete` says that no more bytes will come, so a started sequence must be settled now rather
// than waited for. `used` is how many bytes the key takes from the front; 0 goes with
// kKeyIncomplete and leaves the bytes for the next try. The view, unlike a plain pointer, can hold
// a NUL.
struct Case {
  const char* fault;
  std::string_view bytes;
  bool complete;
  int key;
  size_t used;
};

template <size_t N>
void CheckAll(const Case (&cases)[N]) {
  for (const Case& c : cases) {
    // No row expects 99, so a decoder that leaves `used` unset fails, also where the right answer
    // is 0.
    size_t used = 99;
    EXPECT_EQ(DecodeTerminalKey(c.bytes, c.complete, used), c.key) << c.fault;
    EXPECT_EQ(used, c.used) << c.fault;
  }
}

TEST(DecodeTerminalKey, SequencesCharactersAndPartialInput) {
  // A key of -1 with `used` above 0 means that the bytes were recognized as something without a
  // key code, to be dropped. So "\x1b[200~x" takes 6 bytes and leaves the x. The same bytes can
  // give two results: a lone ESC waits while more may follow and is 27 once nothing can.
  const Case cases[] = {
      {"a character is itself", "ab", false, 'a', 1},
      {"the terminal's Backspace (DEL) is Backspace", "\x7f", false, 8, 1},
      {"a sequence takes only its own bytes", "\x1b[Ax", false, 256 + 0x48, 3},
      {"the keypad's application mode", "\x1bOD", false, 256 + 0x4B, 3},
      {"a modifier parameter (Shift+F12)", "\x1b[24;2~", false, 256 + 0x88, 7},
      {"Ctrl+Home through the letter form", "\x1b[1;5H", false, 256 + 0x77, 6},
      {"Shift+Tab", "\x1b[Z", false, 256 + 0x0F, 3},
      {"a key the shell has no code for is skipped whole", "\x1b[200~x", false, -1, 6},
      {"a combination without a code is skipped (Shift+Up)", "\x1b[1;2A", false, -1, 6},
      {"a lone ESC may still become a sequence", "\x1b", false, kKeyIncomplete, 0},
      {"a started sequence waits for its final byte", "\x1b[1;", false, kKeyIncomplete, 0},
      {"a lone ESC with nothing following is Escape", "\x1b", true, 27, 1},
      {"a sequence cut off is dropped whole, none of it typed", "\x1b[1", true, -1, 3},
      {"ESC before a letter is Alt with it (Alt-X)", "\x1bx", false, X(0x2D), 2},
  };
  CheckAll(cases);
}

TEST(DecodeTerminalKey, ControlCharactersAndEnter) {
  // CR LF takes two bytes and gives one 13, while LF alone is 10, a different key. The sv suffix
  // gives "\0a" its length of 2; as a plain literal it would end at the NUL and be empty.
  const Case cases[] = {
      {"Backspace sent as ^H is Backspace too", "\x08", false, 8, 1},
      {"Enter is CR, not turned into LF", "\r", false, 13, 1},
      {"CR LF (a line that sends both) is one Enter", "\r\n", false, 13, 2},
      {"a LF alone is Ctrl+Enter", "\n", false, 10, 1},
      {"Ctrl with a letter is its control character", "\x01x", false, 1, 1},
      {"Ctrl+C reaches the reader (who breaks) as 3", "\x03", false, 3, 1},
      {"Tab is itself", "\t", false, 9, 1},
      {"NUL (Ctrl+Space) is dropped, not a key 0", "\0a"sv, false, -1, 1},
  };
  CheckAll(cases);
}

TEST(DecodeTerminalKey, Utf8Characters) {
  // The payload bits of E6 BC A2 are 6, 3C and 22, which join to 0x6F22. A malformed form takes
  // one byte, so decoding goes on at the next: C0 AF would spell '/' the long way, ED A0 80 would
  // be U+D800 and F4 90 80 80 U+110000. Literals are split after a hex escape when a hex digit
  // follows, as "\x80a" would be read as one escape.
  const Case cases[] = {
      {"a two-byte character is one key with its code point", "\xc3\xa9z", false, U(0xE9), 2},
      {"a three-byte character", "\xe2\x82\xac", false, U(0x20AC), 3},
      {"a four-byte character", "\xf0\x9f\x98\x80", false, U(0x1F600), 4},
      {"a CJK character keeps its whole code point, not its low byte", "\xe6\xbc\xa2", false,
       U(0x6F22), 3},
      {"a character whose bytes have not all come waits", "\xe2\x82", false, kKeyIncomplete, 0},
      {"a character cut off is one U+FFFD", "\xe2\x82", true, U(0xFFFD), 2},
      {"a stray continuation byte is U+FFFD, not a byte",
       "\x80"
       "a",
       false, U(0xFFFD), 1},
      {"a lead byte broken by ASCII is U+FFFD and the ASCII stays",
       "\xc3"
       "a",
       false, U(0xFFFD), 1},
      {"an overlong form is refused", "\xc0\xaf", false, U(0xFFFD), 1},
      {"an overlong three-byte form is refused", "\xe0\x80\x80", false, U(0xFFFD), 1},
      {"a surrogate is refused", "\xed\xa0\x80", false, U(0xFFFD), 1},
      {"nothing beyond U+10FFFF", "\xf4\x90\x80\x80", false, U(0xFFFD), 1},
      {"a Latin-1 byte is U+FFFD", "\xe9 ", false, U(0xFFFD), 1},
  };
  CheckAll(cases);
}

TEST(DecodeTerminalKey, EditingAndFunctionKeysInEveryForm) {
  // The same key arrives in several forms, depending on the terminal and its mode, and they must
  // agree on one code. The `~` numbers have gaps, so they cannot be turned into codes by plain
  // counting: F5 is 15, F6 is 17, F10 is 21 and F11 is 23. The numbers from 25 to 34 are F13 to
  // F20 and stand for Shift with F3 to F10.
  const Case cases[] = {
      {"Up", "\x1b[A", false, X(0x48), 3},
      {"Down", "\x1b[B", false, X(0x50), 3},
      {"Right", "\x1b[C", false, X(0x4D), 3},
      {"Left", "\x1b[D", false, X(0x4B), 3},
      {"Up in the cursor keys' application mode", "\x1bOA", false, X(0x48), 3},
      {"Home as CSI H", "\x1b[H", false, X(0x47), 3},
      {"End as CSI F", "\x1b[F", false, X(0x4F), 3},
      {"Home as SS3 H", "\x1bOH", false, X(0x47), 3},
      {"End as SS3 F", "\x1bOF", false, X(0x4F), 3},
      {"Home as VT220's 1 ~", "\x1b[1~", false, X(0x47), 4},
      {"End as VT220's 4 ~", "\x1b[4~", false, X(0x4F), 4},
      {"Home as rxvt's 7 ~", "\x1b[7~", false, X(0x47), 4},
      {"End as rxvt's 8 ~", "\x1b[8~", false, X(0x4F), 4},
      {"Ins", "\x1b[2~", false, X(0x52), 4},
      {"Del", "\x1b[3~", false, X(0x53), 4},
      {"PgUp", "\x1b[5~", false, X(0x49), 4},
      {"PgDn", "\x1b[6~", false, X(0x51), 4},
      {"F1 as SS3 P", "\x1bOP", false, X(0x3B), 3},
      {"F4 as SS3 S", "\x1bOS", false, X(0x3E), 3},
      {"F1 as 11 ~", "\x1b[11~", false, X(0x3B), 5},
      {"F4 as 14 ~", "\x1b[14~", false, X(0x3E), 5},
      {"F5 as 15 ~", "\x1b[15~", false, X(0x3F), 5},
      {"F6 as 17 ~ (16 is no key)", "\x1b[17~", false, X(0x40), 5},
      {"F10 as 21 ~", "\x1b[21~", false, X(0x44), 5},
      {"F11 as 23 ~ (22 is no key)", "\x1b[23~", false, X(0x85), 5},
      {"F12 as 24 ~", "\x1b[24~", false, X(0x86), 5},
      {"F1 as the Linux console sends it", "\x1b[[A", false, X(0x3B), 4},
      {"F5 as the Linux console sends it", "\x1b[[E", false, X(0x3F), 4},
      {"the Linux console's F-key form waits for its letter", "\x1b[[", false, kKeyIncomplete, 0},
      {"Shift+F3 as F13 (Linux console, rxvt)", "\x1b[25~", false, X(0x56), 5},
      {"Shift+F10 as F20", "\x1b[34~", false, X(0x5D), 5},
  };
  CheckAll(cases);
}

TEST(DecodeTerminalKey, ModifiersGiveTheWindowsCodes) {
  // A modifier parameter is 1 plus a sum of bits: Shift 1, Alt 2, Ctrl 4, Meta 8. So 5 is Ctrl, 6
  // is Ctrl+Shift, 7 is Ctrl+Alt and 9 is Meta. For 69 the sum is 68 = 64 + 4, a lock key's bit
  // and Ctrl, which leaves Ctrl+Up.
  const Case cases[] = {
      {"Shift+Left", "\x1b[1;2D", false, X(0xC8), 6},
      {"Shift+Right", "\x1b[1;2C", false, X(0xC9), 6},
      {"Shift+Home", "\x1b[1;2H", false, X(0xCA), 6},
      {"Shift+End", "\x1b[1;2F", false, X(0xCB), 6},
      {"Ctrl+Shift+Left", "\x1b[1;6D", false, X(0xCC), 6},
      {"Ctrl+Shift+Right", "\x1b[1;6C", false, X(0xCD), 6},
      {"Ctrl+Left", "\x1b[1;5D", false, X(0x73), 6},
      {"Ctrl+Right", "\x1b[1;5C", false, X(0x74), 6},
      {"Ctrl+Up", "\x1b[1;5A", false, X(0x8D), 6},
      {"Ctrl+Down", "\x1b[1;5B", false, X(0x91), 6},
      {"Ctrl+End", "\x1b[1;5F", false, X(0x75), 6},
      {"Ctrl+PgUp", "\x1b[5;5~", false, X(0x84), 6},
      {"Ctrl+PgDn", "\x1b[6;5~", false, X(0x76), 6},
      {"Ctrl+Home in the number form", "\x1b[1;5~", false, X(0x77), 6},
      {"Ctrl+Ins", "\x1b[2;5~", false, X(0x92), 6},
      {"Ctrl+Del", "\x1b[3;5~", false, X(0x93), 6},
      {"Shift+F5", "\x1b[15;2~", false, X(0x58), 7},
      {"Ctrl+F1 in the letter form", "\x1b[1;5P", false, X(0x5E), 6},
      {"Shift+F1 in the letter form", "\x1b[1;2P", false, X(0x54), 6},
      {"Alt+F4", "\x1b[1;3S", false, X(0x6B), 6},
      {"Ctrl+F11", "\x1b[23;5~", false, X(0x89), 7},
      {"Alt+F12", "\x1b[24;3~", false, X(0x8C), 7},
      {"Meta is taken for Alt", "\x1b[1;9S", false, X(0x6B), 6},
      {"the lock keys' bits are ignored", "\x1b[1;69A", false, X(0x8D), 7},
      {"the modifier alone after SS3", "\x1bO5A", false, X(0x8D), 4},
      {"SS3 with a 1 and the modifier", "\x1bO1;2P", false, X(0x54), 6},
      {"Alt with an arrow has no code and is dropped", "\x1b[1;3A", false, -1, 6},
      {"Ctrl+Alt+Del gives Ctrl's code", "\x1b[3;7~", false, X(0x93), 6},
      {"Shift added to Shift+F3 as F13 stays Shift+F3", "\x1b[25;2~", false, X(0x56), 7},
      {"rxvt's Shift+Left", "\x1b[d", false, X(0xC8), 3},
      {"rxvt's Ctrl+Left", "\x1bOd", false, X(0x73), 3},
      {"rxvt's Ctrl+Up", "\x1bOa", false, X(0x8D), 3},
      {"rxvt's Ctrl+Home", "\x1b[7^", false, X(0x77), 4},
      {"rxvt's Shift+End", "\x1b[8$", false, X(0xCB), 4},
      {"Ctrl+Shift+Tab as the window gives it", "\x1b[1;5Z", false, X(0x44), 6},
  };
  CheckAll(cases);
}

TEST(DecodeTerminalKey, AltAsEscapeBeforeTheKey) {
  // ESC starts both a sequence and an Alt key, so what follows decides. ESC [ and ESC O become Alt
  // with that character only when the input is complete. Of ESC ESC x just the first byte is
  // taken, as Escape; ESC x is left for the next call, which gives Alt-X.
  const Case cases[] = {
      {"Alt with a capital is the same key", "\x1bX", false, X(0x2D), 2},
      {"Alt with a digit",
       "\x1b"
       "1",
       false, X(0x78), 2},
      {"Alt with Backspace (DEL)", "\x1b\x7f", false, X(0x0E), 2},
      {"Alt with Backspace (^H)", "\x1b\x08", false, X(0x0E), 2},
      {"Alt with a character that has no Alt code is the character", "\x1b.", false, '.', 2},
      {"Alt with a character beyond ASCII is the character", "\x1b\xc3\xa9", false, U(0xE9), 3},
      {"Alt with Enter is Enter", "\x1b\r", false, 13, 2},
      {"Alt with F1 as ESC before the sequence", "\x1b\x1bOP", false, X(0x68), 4},
      {"Alt with Up as ESC before the sequence has no code", "\x1b\x1b[A", false, -1, 4},
      {"ESC ESC waits: a sequence may follow", "\x1b\x1b", false, kKeyIncomplete, 0},
      {"ESC ESC [ waits for the rest", "\x1b\x1b[", false, kKeyIncomplete, 0},
      {"two ESCs alone are Escape, then the second", "\x1b\x1b", true, 27, 1},
      {"ESC ESC before a letter is Escape, then Alt with it", "\x1b\x1bx", false, 27, 1},
      {"ESC [ alone is Alt with [", "\x1b[", true, '[', 2},
      {"ESC O alone is Alt-O", "\x1bO", true, X(0x18), 2},
  };
  CheckAll(cases);
}

TEST(DecodeTerminalKey, OtherFormsOfCharacterKeys) {
  // These forms carry the character's number and the modifier apart: 97;5 is 'a' with Ctrl, 97 &
  // 31 = 1, and 97;2 is 'A'. Enter and Ctrl+Enter come out as the 13 and 10 that plain CR and LF
  // give.
  const Case cases[] = {
      {"Ctrl+Enter in the CSI u form", "\x1b[13;5u", false, 10, 7},
      {"Enter in the CSI u form", "\x1b[13u", false, 13, 5},
      {"Ctrl+Enter in xterm's modifyOtherKeys form", "\x1b[27;5;13~", false, 10, 10},
      {"Ctrl+Tab", "\x1b[9;5u", false, X(0x94), 6},
      {"Ctrl+Backspace", "\x1b[127;5u", false, 127, 8},
      {"Ctrl with a letter in the CSI u form", "\x1b[97;5u", false, 1, 7},
      {"Alt with a letter in the CSI u form", "\x1b[120;3u", false, X(0x2D), 8},
      {"Shift with a letter is the capital", "\x1b[97;2u", false, 'A', 7},
      {"a character beyond ASCII in the CSI u form", "\x1b[233u", false, U(0xE9), 6},
      {"sub-parameters after ':' are ignored", "\x1b[97:65;2u", false, 'A', 10},
      {"keypad Enter in application mode", "\x1bOM", false, 13, 3},
      {"a keypad digit in application mode", "\x1bOp", false, '0', 3},
      {"keypad + in application mode", "\x1bOk", false, '+', 3},
  };
  CheckAll(cases);
}

TEST(DecodeTerminalKey, UnknownAndBrokenSequencesAreDroppedWhole) {
  // A sequence the decoder does not know still has to be measured to its end, or its tail would be
  // typed as text. An old mouse report has three more bytes after its M, so 6 are taken and the x
  // stays. Where a control character or a byte beyond ASCII breaks a sequence, that byte is not
  // counted: "\x1b[1\r" takes 3 and the Enter remains.
  const Case cases[] = {
      {"an unknown key number", "\x1b[99~x", false, -1, 5},
      {"a paste's end mark without its start", "\x1b[201~", false, -1, 6},
      {"an SGR mouse report", "\x1b[<0;12;5M", false, -1, 10},
      {"an old mouse report with its three data bytes", "\x1b[M !!x", false, -1, 6},
      {"an old mouse report waits for its data", "\x1b[M ", false, kKeyIncomplete, 0},
      {"a focus report", "\x1b[I", false, -1, 3},
      {"a cursor report is no F3 with modifiers", "\x1b[12;40R", false, -1, 8},
      {"a reply with a private marker, '$' inside", "\x1b[?2004;1$y", false, -1, 11},
      {"a sequence with an intermediate byte", "\x1b[1 q", false, -1, 5},
      {"an unknown SS3 key", "\x1bOZ", false, -1, 3},
      {"a sequence broken by a control character: the character stays", "\x1b[1\r", false, -1, 3},
      {"a sequence broken by a byte beyond ASCII", "\x1b[1\xc3\xa9", false, -1, 3},
      {"an unknown Linux console form", "\x1b[[Z", false, -1, 4},
      {"a long run of parameters cut off", "\x1b[1;2;3;4;5;6", true, -1, 13},
  };
  CheckAll(cases);
}

TEST(DecodeTerminalPaste, OneKeyWithItsText) {
  struct PasteCase {
    const char* fault;
    std::string_view bytes;
    bool complete;
    int key;
    size_t used;
    std::string_view text;
  };
  // A result of -1 with `used` 0 means that no paste starts here, and the bytes are left for
  // DecodeTerminalKey. For a finished paste `used` covers both 6-byte marks: 6 + 2 + 6 = 14 for
  // "ab". Of an escape sequence inside a paste just the ESC is dropped, so "[31m" stays as text.
  const PasteCase cases[] = {
      {"a paste is one key", "\x1b[200~ab\x1b[201~x", false, kPasteKey, 14, "ab"},
      {"CR and CR LF in a paste become LF", "\x1b[200~a\rb\r\nc\nd\x1b[201~", false, kPasteKey, 20,
       "a\nb\nc\nd"},
      {"a paste keeps tabs and drops other control characters",
       "\x1b[200~a\x1b[31mb\tc\x03\x1b[201~", false, kPasteKey, 22, "a[31mb\tc"},
      {"a paste waits for its end mark", "\x1b[200~ab", false, kKeyIncomplete, 0, ""},
      {"a paste whose end mark never comes is what came", "\x1b[200~ab", true, kPasteKey, 8, "ab"},
      {"bytes that are no paste are the key decoder's", "\x1b[A", false, -1, 0, ""},
      {"a paste's UTF-8 is kept, a broken byte is U+FFFD", "\x1b[200~\xc3\xa9\xff\x1b[201~", false,
       kPasteKey, 15, "\xc3\xa9\xef\xbf\xbd"},
  };
  for (const PasteCase& c : cases) {
    size_t used = 99;
    std::string text;
    EXPECT_EQ(DecodeTerminalPaste(c.bytes, c.complete, used, text), c.key) << c.fault;
    EXPECT_EQ(used, c.used) << c.fault;
    EXPECT_EQ(text, c.text) << c.fault;
  }
}

// ---- Through a pseudo-terminal ---------------------------------------------------

// A pseudo-terminal: the test types on the master, the shell reads the slave.
class Pty {
 public:
  Pty() {
    // A constructor cannot hold ASSERT, which returns from its function, so a failure is only
    // recorded. The modes are read before a test changes them and serve as the reference for
    // SameModes.
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    tcgetattr(slave, &original);
  }
  ~Pty() {
    // The writer is joined before the master is closed, since it uses that descriptor, and
    // destroying a thread that is still joinable would end the program.
    if (writer_.joinable()) writer_.join();
    if (master >= 0) close(master);
    close(slave);
  }
  // Types `bytes` and returns once they are in the terminal's queue.
  void Type(std::string bytes) {
    TypeInBackground(std::move(bytes));
    writer_.join();
  }
  // Types `bytes` from a thread of its own, since a long paste fills the
  // terminal's queue before the reader takes it.
  void TypeInBackground(std::string bytes) {
    // An earlier writer is finished first: bytes keep the order of the calls, and assigning to a
    // joinable std::thread would end the program.
    if (writer_.joinable()) writer_.join();
    writer_ = std::thread([this, bytes = std::move(bytes)] {
      size_t at = 0;
      while (at < bytes.size()) {
        const ssize_t n = write(master, bytes.data() + at, bytes.size() - at);
        if (n <= 0) return;
        at += static_cast<size_t>(n);
      }
    });
  }
  // What the shell wrote to the terminal and is waiting on the master.
  std::string Written() {
    std::string got;
    char buffer[256];
    pollfd ready{master, POLLIN, 0};
    // With a timeout of 0 this takes what is waiting and does not block, so silence gives "". What
    // is read is gone, which lets a later call see just the newer output.
    while (poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN)) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }
  termios Modes() const {
    termios now{};
    tcgetattr(slave, &now);
    return now;
  }

  int master = -1, slave = -1;
  termios original{};

 private:
  std::thread writer_;
};

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

// The console is the pty's slave: keys come from it.
class PtyConsole final : public FrontEnd {
 public:
  explicit PtyConsole(int fd) : fd_(fd) {}
  void Pump(bool) override {}
  bool IsConsole(int fd) override { return fd == 0 && stdinConsole; }
  void HandlesChanged() override {}
  void WriteConsole(int, std::string_view, int) override {}
  size_t ReadConsoleLine(std::string&, size_t) override { return 0; }
  int ReadConsoleKey() override {
    while (true) {
      const int key = ReadTerminalKeyCode(fd_);
      if (key != kKeyInterrupted && key != kResizeKey) return key;
    }
  }
  void ShowMessageBox(std::string_view, std::string_view) override {}
  int ConsoleColumns() override { return 80; }
  int ConsoleRows() override { return 25; }
  std::string_view BreakEcho() override { return "^C\n"; }
  void SetTitle(std::string_view) override {}
  void Sound(unsigned, unsigned) override {}
  void DiscardTypeAhead() override {}
  void WaitForHandle(int) override {}
  bool WaitForInput(int, int) override { return true; }

  // Key mode is the test's to set on the slave: standard input is the test's.
  bool stdinConsole = false;

 private:
  int fd_;
};

class TerminalKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = &ActiveFrontEnd();
    SetFrontEnd(&console_);
    // The key reader keeps bytes it has not handed out beyond a single call, so they are dropped
    // before and after each test. The front end is a process-wide setting too and is put back.
    DiscardTerminalKeys();
  }
  void TearDown() override {
    DiscardTerminalKeys();
    SetFrontEnd(saved_);
  }
  int Key() { return ReadTerminalKeyCode(pty_.slave); }

  // Declared before console_, which takes pty_.slave when it is constructed; members are
  // constructed in this order.
  Pty pty_;
  PtyConsole console_{pty_.slave};
  FrontEnd* saved_ = nullptr;
};

TEST_F(TerminalKeys, ATenThousandCharacterPasteComesWholeAsOneKey) {
  std::string pasted, expected;
  for (int i = 0; i < 10000; ++i) {
    const char c = static_cast<char>('a' + i % 26);
    pasted += c;
    expected += c;
    // A CR after each 100 letters must come back as LF, so 10000 letters give 100 line ends; the
    // two-byte character at the end brings both strings to 10102 bytes.
    if (i % 100 == 99) {
      pasted += '\r';
      expected += '\n';
    }
  }
  pasted += "\xc3\xa9";
  expected += "\xc3\xa9";
  // Raw mode comes before the typing: in line mode the terminal would echo the bytes, turn CR into
  // LF and hold them back until a line ends.
  platform::RawTerminal keys(pty_.slave);
  pty_.TypeInBackground("\x1b[200~" + pasted + "\x1b[201~x");
  console_.stdinConsole = true;
  ConsoleKeyMode mode(kConsoleKeyPaste);  // no terminal of its own: standard input is the test's
  const TypedKey paste = ReadTypedKey(kReadNoEchoConsole);
  EXPECT_EQ(paste.code, kPasteKey);
  EXPECT_EQ(paste.text.size(), expected.size());
  EXPECT_TRUE(paste.text == expected);
  EXPECT_EQ(Key(), 'x');  // the key after the paste
}

TEST_F(TerminalKeys, APasteWithoutThePasteOptionComesAsItsCharacters) {
  platform::RawTerminal keys(pty_.slave);
  // Key() is called without kConsoleKeyPaste in force, so the CR comes as Enter, 13, and not as
  // the LF it would be in a paste's text.
  pty_.Type("\x1b[200~a\rb\x1b[201~c");
  EXPECT_EQ(Key(), 'a');
  EXPECT_EQ(Key(), 13);
  EXPECT_EQ(Key(), 'b');
  EXPECT_EQ(Key(), 'c');  // the marks dropped, none of them typed
}

TEST_F(TerminalKeys, KeysTypedTogetherComeOneByOneInOrder) {
  platform::RawTerminal keys(pty_.slave);
  // One write puts all five keys in the queue. Each call must take the bytes of one key and keep
  // the rest for the next: 1, 6, 3, 1 and 1 bytes.
  pty_.Type("a\x1b[1;5A\xe6\xbc\xa2\x7f\r");
  EXPECT_EQ(Key(), 'a');
  EXPECT_EQ(Key(), X(0x8D));
  EXPECT_EQ(Key(), U(0x6F22));
  EXPECT_EQ(Key(), 8);
  EXPECT_EQ(Key(), 13);
}

TEST_F(TerminalKeys, AnEscapeAloneIsTheEscapeKey) {
  platform::RawTerminal keys(pty_.slave);
  pty_.Type("\x1b");
  EXPECT_EQ(Key(), 27);
}

TEST_F(TerminalKeys, TheEndOfInputIsMinusOne) {
  platform::RawTerminal keys(pty_.slave);
  pty_.Type("z");
  EXPECT_EQ(Key(), 'z');
  // Closing the master hangs up the slave, whose reads then fail or end. Type has joined its
  // writer, so no thread still uses the descriptor, and -1 keeps the destructor from closing it
  // again.
  close(pty_.master);
  pty_.master = -1;
  EXPECT_EQ(Key(), -1);
}

TEST_F(TerminalKeys, ATypedCharacterComesWithItsText) {
  platform::RawTerminal keys(pty_.slave);
  console_.stdinConsole = true;
  pty_.Type("\xe2\x82\xac");
  ConsoleKeyMode mode;
  const TypedKey key = ReadTypedKey(kReadNoEchoConsole);
  EXPECT_EQ(key.code, U(0x20AC));
  EXPECT_EQ(key.text, "\xe2\x82\xac");
}

TEST(KeyMode, RawWhileHeldAndGivenBackAfterTheLastHolder) {
  Pty pty;
  {
    platform::RawTerminal outer(pty.slave);
    ASSERT_TRUE(outer.active());
    EXPECT_TRUE(platform::InKeyMode(pty.slave));
    const termios raw = pty.Modes();
    EXPECT_FALSE(raw.c_lflag & ICANON) << "line editing off";
    EXPECT_FALSE(raw.c_lflag & ECHO) << "no echo";
    EXPECT_FALSE(raw.c_lflag & ISIG) << "Ctrl+C is a byte, not SIGINT";
    EXPECT_FALSE(raw.c_iflag & ICRNL) << "Enter stays CR";
    EXPECT_TRUE(raw.c_oflag & OPOST) << "output is processed as before";
    {
      // Holders nest: the second RawTerminal must not take the raw modes for the original ones,
      // and its end must not restore them while the outer one still holds.
      platform::RawTerminal inner(pty.slave);
      EXPECT_TRUE(inner.active());
    }
    EXPECT_TRUE(SameModes(pty.Modes(), raw)) << "an inner holder leaves key mode on";
  }
  EXPECT_FALSE(platform::InKeyMode(pty.slave));
  EXPECT_TRUE(SameModes(pty.Modes(), pty.original));
}

TEST(KeyMode, BracketedPasteIsAskedForAndEnded) {
  Pty pty;
  {
    platform::RawTerminal keys(pty.slave, true);
    EXPECT_EQ(pty.Written(), "\x1b[?2004h");
  }
  EXPECT_EQ(pty.Written(), "\x1b[?2004l");
  {
    platform::RawTerminal keys(pty.slave);
    EXPECT_EQ(pty.Written(), "") << "only a holder that asks for it turns it on";
  }
}

TEST(KeyMode, AProgramGetsTheTerminalInItsOriginalModes) {
  Pty pty;
  platform::RawTerminal keys(pty.slave, true);
  // Takes the switch-on sequence out of the way, so the later check sees what starting and reaping
  // the child wrote: off for the program, on again after it.
  pty.Written();
  int readEnd = -1, writeEnd = -1;
  ASSERT_TRUE(platform::MakePipe(readEnd, writeEnd));
  platform::ChildStart start;
  start.program = "/bin/sh";
  start.arguments = {"sh", "-c", "stty -a"};
  // stty reports the modes of its standard input, so the slave goes there while the report goes to
  // the pipe.
  start.standard[0] = pty.slave;
  start.standard[1] = writeEnd;
  start.ownGroup = false;
  platform::Child child;
  ASSERT_TRUE(platform::StartChild(start, child));
  // The read loop below ends when the last write end is closed; with this copy open it would wait
  // for ever.
  close(writeEnd);
  std::string report;
  char buffer[512];
  ssize_t n;
  while ((n = read(readEnd, buffer, sizeof buffer)) > 0) report.append(buffer, n);
  close(readEnd);
  platform::ReapChild(child);
  // The leading blank matters: a mode that is off is printed as "-icanon", which the text without
  // the blank would match too. The blank after "echo" keeps "echoe" and "echok" from matching.
  EXPECT_NE(report.find(" icanon"), std::string::npos) << report;
  EXPECT_NE(report.find(" echo "), std::string::npos) << report;
  EXPECT_EQ(pty.Written(), "\x1b[?2004l\x1b[?2004h") << "no bracketed paste for the program";
  EXPECT_FALSE(pty.Modes().c_lflag & ICANON) << "key mode again afterwards";
}

// Runs `body` in a child process and gives its wait status.
int StatusOf(void (*body)(int slave), int slave) {
  const pid_t pid = fork();
  if (pid == 0) {
    body(slave);
    // _exit skips the destructors and exit handlers copied from the test program. A body that
    // returns gives status 0, which the caller takes as a crash that did not happen.
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST(KeyMode, ACrashGivesTheTerminalBack) {
  struct Crash {
    const char* fault;
    void (*body)(int slave);
  };
  const Crash crashes[] = {
      {"a fault (SIGSEGV)",
       [](int slave) {
         // A signal that kills the process runs no destructors, so the modes can come back only
         // through something the signal itself sets off.
         platform::RawTerminal keys(slave, true);
         // A page that may not be touched (not null, which the sanitizers
         // would catch before the fault).
         void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
         *static_cast<volatile int*>(page) = 1;
       }},
      {"abort (SIGABRT)",
       [](int slave) {
         platform::RawTerminal keys(slave);
         abort();
       }},
      {"SIGBUS sent by another process",
       [](int slave) {
         platform::RawTerminal keys(slave);
         kill(getpid(), SIGBUS);
       }},
  };
  for (const Crash& crash : crashes) {
    Pty pty;
    const int status = StatusOf(crash.body, pty.slave);
    // A sanitizer may turn the fault into a non-zero exit, so anything but a normal exit with 0
    // counts as a crash.
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << crash.fault << ": it ended";
    EXPECT_TRUE(SameModes(pty.Modes(), pty.original)) << crash.fault;
    const std::string written = pty.Written();
    // A body may or may not ask for bracketed paste, so on and off must be both there or both
    // absent. The terminal outlives the child because this process still holds both ends.
    EXPECT_EQ(written.find("\x1b[?2004h") != std::string::npos,
              written.find("\x1b[?2004l") != std::string::npos)
        << crash.fault << ": bracketed paste left on";
  }
}

// ---- The cursor position query ---------------------------------------------------

// In a child whose standard input and output are the slave (the console).
class ChildConsole final : public FrontEnd {
 public:
  void Pump(bool) override {}
  bool IsConsole(int fd) override { return fd == 0 || fd == 1; }
  void HandlesChanged() override {}
  void WriteConsole(int, std::string_view, int) override {}
  size_t ReadConsoleLine(std::string&, size_t) override { return 0; }
  int ReadConsoleKey() override { return ReadTerminalKeyCode(0); }
  void ShowMessageBox(std::string_view, std::string_view) override {}
  int ConsoleColumns() override { return 80; }
  int ConsoleRows() override { return 25; }
  std::string_view BreakEcho() override { return "^C\n"; }
  void SetTitle(std::string_view) override {}
  void Sound(unsigned, unsigned) override {}
  void DiscardTypeAhead() override {}
  void WaitForHandle(int) override {}
  bool WaitForInput(int, int) override { return true; }
};

// Runs `body` with the slave as handles 0 and 1 and TERM set, while
// `parent` runs here; the child's exit code.
int InChildAtConsole(Pty& pty, const char* term, int (*body)(int toParent),
                     const std::function<void(int fromChild)>& parent = {}) {
  int ends[2];
  // 101 is a failed setup and 100 a child ended by a signal, both outside the small numbers the
  // bodies return.
  if (pipe(ends) != 0) return 101;
  const pid_t pid = fork();
  if (pid == 0) {
    close(ends[0]);
    dup2(pty.slave, 0);
    dup2(pty.slave, 1);
    if (term)
      setenv("TERM", term, 1);
    else
      unsetenv("TERM");
    static ChildConsole console;
    SetFrontEnd(&console);
    _exit(body(ends[1]));
  }
  // With this copy of the write end closed, a child that dies gives the parent's read an end of
  // file instead of an endless wait. The parent's part runs before waitpid, because the child may
  // be blocked until it types.
  close(ends[1]);
  if (parent) parent(ends[0]);
  close(ends[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

// Reads the master until the cursor query has come (false when it does not
// come at all).
bool QueryArrives(Pty& pty) {
  std::string asked;
  char buffer[64];
  pollfd ready{pty.master, POLLIN, 0};
  while (asked.find("\x1b[6n") == std::string::npos) {
    if (poll(&ready, 1, 30000) <= 0) return false;  // the child has gone wrong
    const ssize_t n = read(pty.master, buffer, sizeof buffer);
    if (n <= 0) return false;
    asked.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

TEST(CursorQuery, TheAnswerGivesThePlaceAndKeysTypedMeanwhileStay) {
  Pty pty;
  const int code = InChildAtConsole(
      pty, "xterm",
      [](int) {
        int row = -1, column = -1;
        if (!QueryTerminalCursor(row, column)) return 1;
        // The answer counts from 1 and the shell from 0: "5;10" is row 4, column 9. The a and b
        // came before the answer in the same input and must be handed out afterwards, in order.
        if (row != 4 || column != 9) return 2;
        if (ReadTerminalKeyCode(0) != 'a' || ReadTerminalKeyCode(0) != 'b') return 3;
        return 0;
      },
      [&](int) {
        if (QueryArrives(pty)) pty.Type("ab\x1b[5;10R");
      });
  EXPECT_EQ(code, 0);
}

TEST(CursorQuery, ATerminalThatDoesNotAnswerCannotAddressTheCursor) {
  Pty pty;
  const int code = InChildAtConsole(pty, "xterm", [](int) {
    return ConsoleCanAddressCursor() ? 1 : 0;  // after waiting for an answer in vain
  });
  EXPECT_EQ(code, 0);
  EXPECT_NE(pty.Written().find("\x1b[6n"), std::string::npos) << "it was asked";
}

TEST(CursorQuery, AnAnswerThatComesTooLateIsNoKey) {
  Pty pty;
  const int code = InChildAtConsole(
      pty, "xterm",
      [](int toParent) {
        int row = 0, column = 0;
        if (QueryTerminalCursor(row, column)) return 1;
        if (write(toParent, "x", 1) != 1) return 2;  // given up: now the answer may come
        const int key = ReadTerminalKeyCode(0);
        return key == 'q' ? 0 : 3;  // not Ctrl+F3, which the answer's bytes also spell
      },
      [&](int fromChild) {
        char given;
        // The parent waits for the child's byte, so the answer cannot come within the query's own
        // wait. "\x1b[1;5R" has the form of a modified F3, with 5 for Ctrl; it must be swallowed
        // and the q be the first key.
        if (QueryArrives(pty) && read(fromChild, &given, 1) == 1) pty.Type("\x1b[1;5Rq");
      });
  EXPECT_EQ(code, 0);
}

TEST(CursorQuery, ADumbTerminalIsNotAsked) {
  for (const char* term : {"dumb", static_cast<const char*>(nullptr), ""}) {
    Pty pty;
    const int code = InChildAtConsole(pty, term, [](int) {
      int row = 0, column = 0;
      return ConsoleCanAddressCursor() || QueryTerminalCursor(row, column) ? 1 : 0;
    });
    EXPECT_EQ(code, 0) << (term ? term : "(unset)");
    EXPECT_EQ(pty.Written(), "") << "no query sent";
  }
}

// ---- The plain front end's key read ------------------------------------------------

// Runs `body` in a child whose controlling terminal is the slave (its
// handles 0, 1 and 2; TERM=xterm), with the plain front end, while `parent`
// runs here; the child's exit code. The child tells the parent through its
// argument when it waits for keys.
int AtPlainTerminal(Pty& pty, int (*body)(int toParent),
                    const std::function<void(int fromChild)>& parent) {
  int ends[2];
  if (pipe(ends) != 0) return 101;
  const pid_t pid = fork();
  if (pid == 0) {
    close(ends[0]);
    // Only a session leader without a controlling terminal can take one, so setsid comes before
    // TIOCSCTTY. The kernel sends the resize signal to that terminal's foreground group, which the
    // resize tests rely on.
    setsid();
    ioctl(pty.slave, TIOCSCTTY, 0);
    for (int fd = 0; fd <= 2; ++fd) dup2(pty.slave, fd);
    setenv("TERM", "xterm", 1);
    SetFrontEnd(&PlainFrontEnd());
    // The handles have just been replaced by dup2, so the front end has to look at them again
    // before keys are read.
    PlainFrontEnd().HandlesChanged();
    platform::WatchTerminalResize();
    _exit(body(ends[1]));
  }
  close(ends[1]);
  parent(ends[0]);
  close(ends[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

// Waits until the child says it reads keys.
bool ChildReads(int fromChild) {
  char ready;
  return read(fromChild, &ready, 1) == 1;
}

void Resize(Pty& pty, int columns, int rows) {
  const winsize size = {static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0,
                        0};
  ioctl(pty.master, TIOCSWINSZ, &size);
}

TEST(PlainKeys, AResizeIsAKeyForAReaderThatAsksAndTheScreenHasTheNewSize) {
  Pty pty;
  const int code = AtPlainTerminal(
      pty,
      [](int toParent) {
        ConsoleKeyMode keys(kConsoleKeyResize);
        // The count is taken before the child reports itself ready, so the coming resize cannot be
        // part of it. Rows count from 0: of 30 the last is 29.
        const int before = ConsoleResizeCount();
        if (write(toParent, "r", 1) != 1) return 1;
        if (ActiveFrontEnd().ReadConsoleKey() != kResizeKey) return 2;
        if (ScreenWidth() != 100 || ScreenLastVisibleRow() != 29) return 3;
        return ConsoleResizeCount() == before + 1 ? 0 : 4;
      },
      [&](int fromChild) {
        if (ChildReads(fromChild)) Resize(pty, 100, 30);
      });
  EXPECT_EQ(code, 0);
}

TEST(PlainKeys, AResizeIsNoKeyForAReaderThatDoesNotAsk) {
  Pty pty;
  const int code = AtPlainTerminal(
      pty,
      [](int toParent) {
        ConsoleKeyMode keys;
        if (write(toParent, "r", 1) != 1) return 1;
        // The resize must not come back as a key here; the width of 90 shows that the screen size
        // was renewed all the same.
        if (ActiveFrontEnd().ReadConsoleKey() != 'q') return 2;  // the key after the resize
        return ScreenWidth() == 90 ? 0 : 3;
      },
      [&](int fromChild) {
        if (!ChildReads(fromChild)) return;
        Resize(pty, 90, 20);
        pty.Type("q");
      });
  EXPECT_EQ(code, 0);
}

TEST(PlainKeys, CtrlCReadAsAKeyIsTheBreakAndTheKeysTypedAfterItAreGone) {
  Pty pty;
  const int code = AtPlainTerminal(
      pty,
      [](int toParent) {
        ConsoleKeyMode keys;
        if (write(toParent, "r", 1) != 1) return 1;
        // Ctrl+C comes as byte 3, and the front end turns it into the exception instead of
        // returning it. The text after it arrives in the same write, so without a discard those
        // keys would still be waiting, code 3.
        try {
          ActiveFrontEnd().ReadConsoleKey();
        } catch (const BreakUnwinding&) {
          return TerminalKeysWaiting() ? 3 : 0;
        }
        return 2;
      },
      [&](int fromChild) {
        if (ChildReads(fromChild)) pty.Type("\x03typed after");
      });
  EXPECT_EQ(code, 0);
}

TEST(PlainKeys, APasteIsOneKeyForAReaderThatAsksAndTheTerminalIsAskedToMarkIt) {
  Pty pty;
  const int code = AtPlainTerminal(
      pty,
      [](int toParent) {
        ConsoleKeyMode keys(kConsoleKeyPaste);
        if (write(toParent, "r", 1) != 1) return 1;
        const TypedKey paste = ReadTypedKey(kReadNoEchoConsole);
        if (paste.code != kPasteKey) return 2;
        return paste.text == "dir\nver\n" ? 0 : 3;
      },
      [&](int fromChild) {
        if (!ChildReads(fromChild)) return;
        std::string asked;
        char buffer[64];
        // Typing waits until paste marking has been asked for, which shows that the option reached
        // the terminal. The request may arrive in pieces or after other output.
        while (asked.find("\x1b[?2004h") == std::string::npos) {
          const ssize_t n = read(pty.master, buffer, sizeof buffer);
          if (n <= 0) return;
          asked.append(buffer, static_cast<size_t>(n));
        }
        pty.Type("\x1b[200~dir\rver\r\x1b[201~");
      });
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace crvn
