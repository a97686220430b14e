// The text search of the viewer and FFIND: patterns (plain, wildcard,
// hexadecimal, case), forward and backward search through the window, the
// line terminators and the line bookkeeping, matches across the window's
// blocks, NUL bytes, and pipes.

#include "shell/files/text_search.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include "shell/console/screen.h"

namespace crvn {
namespace {

// A file holding `content`, removed again with the object.
class TempFile {
 public:
  // mkstemp overwrites the six X in place, so the name needs a writable array and is copied to
  // path_ only after the call. The write leaves the descriptor's offset at the end of the content,
  // and nothing here rewinds it.
  explicit TempFile(const std::string& content) {
    char name[] = "/tmp/crvn-text-search-XXXXXX";
    fd_ = mkstemp(name);
    path_ = name;
    EXPECT_EQ(write(fd_, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  }
  ~TempFile() {
    close(fd_);
    unlink(path_.c_str());
  }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  std::string path_;
};

// A pipe fed with `content` by a thread of its own (more than a pipe holds).
class FedPipe {
 public:
  explicit FedPipe(std::string content) : content_(std::move(content)) {
    // The search may stop reading before the feeder is done.
    signal(SIGPIPE, SIG_IGN);
    // ends[0] is the read end and stays with the object; ends[1] is handed to the feeder thread,
    // which closes it.
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    read_ = ends[0];
    const int writeEnd = ends[1];
    // The thread reads content_ through this, so the object must stay where it is until the
    // destructor has joined the thread.
    feeder_ = std::thread([this, writeEnd] {
      size_t done = 0;
      while (done < content_.size()) {
        const ssize_t wrote = write(writeEnd, content_.data() + done, content_.size() - done);
        // With SIGPIPE ignored, a write after the read end was closed returns -1, and the loop
        // ends here instead of the signal ending the process.
        if (wrote <= 0) break;
        done += static_cast<size_t>(wrote);
      }
      // Closing the write end is what gives the reader its end of file; without it a search that
      // runs through the whole pipe would wait forever.
      close(writeEnd);
    });
  }
  ~FedPipe() {
    // The read end must be closed before the join. If a search stopped early, the feeder may be
    // blocked writing to a full pipe, and only the close makes that write fail so that the thread
    // can finish.
    close(read_);
    feeder_.join();
  }
  int fd() const { return read_; }

 private:
  std::string content_;
  int read_ = -1;
  std::thread feeder_;
};

// A pattern that does not compile is recorded as a failure, and "?" is returned in its place, so
// the caller goes on with a usable pattern instead of dereferencing an empty optional. ASSERT_TRUE
// cannot be used because the function returns a value.
SearchPattern Compiled(std::string_view text, SearchOptions options = {}) {
  std::optional<SearchPattern> pattern = SearchPattern::Compile(text, options);
  EXPECT_TRUE(pattern.has_value()) << text;
  return pattern ? *pattern : *SearchPattern::Compile("?", {});
}

// Where the first match from `from` is (-1: none), and its length.
TextMatch First(const std::string& content, std::string_view text, SearchOptions options = {},
                int64_t from = 0, bool backward = false) {
  TempFile file(content);
  TextWindow window;
  EXPECT_EQ(window.Open(file.fd(), true), 0);
  TextMatch match;
  const SearchPattern pattern = Compiled(text, options);
  // Any result but Found, a stopped search included, resets the match, so the tables can expect
  // offset -1 whatever FindText left in it.
  if (FindText(window, pattern, from, backward, match) != SearchResult::Found) match = {};
  return match;
}

// The flags are, in order, match case, literal and hexadecimal. The default {} in the tables means
// a pattern with wildcards that ignores case.
constexpr SearchOptions kCase{true, false, false};
constexpr SearchOptions kLiteral{false, true, false};
constexpr SearchOptions kHex{false, false, true};

TEST(TextSearch, PatternsFindTheirFirstMatch) {
  struct Case {
    const char* fault;
    // A std::string, since some rows hold NUL bytes and give their length explicitly; a plain C
    // string would end at the first NUL.
    std::string content;
    const char* text;
    SearchOptions options;
    int64_t offset;
    size_t length;
  };
  // Offsets and lengths count bytes, not characters: "a?z" over an e acute in UTF-8 has length 4.
  // For "foo*)" the match begins at 5 and stops at the first ')' at 10, which gives length 6. In
  // the rows with 5000 repeated letters, "eex" can only match at 5000, because the x stands at
  // 5002 after two more e's.
  const Case cases[] = {
      {"a plain text is found where it begins", "say hello world", "hello", {}, 4, 5},
      {"case is ignored without match case", "int MAIN(void)", "main(", {}, 4, 5},
      {"match case refuses the other case", "int MAIN(void) main(", "main(", kCase, 15, 5},
      {"a plain text that is not there", "nothing here", "absent", {}, -1, 0},
      {"? is one character", "xx main yy", "m?in", {}, 3, 4},
      {"? is one UTF-8 character, not a byte", "a\xC3\xA9z", "a?z", {}, 0, 4},
      {"* takes the shortest run", "call foo(a) then bar(b)", "foo*)", {}, 5, 6},
      {"* never crosses a line end", "ab\ncd", "a*d", {}, -1, 0},
      {"? never matches a line end", "ab\ncd", "b?c", {}, -1, 0},
      {"a trailing * takes the rest of the line", "x key=value\nnext", "key*", {}, 2, 9},
      {"a leading * adds nothing", "some text", "*text", {}, 5, 4},
      {"a lone * matches at the start", "abc", "*", {}, 0, 3},
      {"a set is one of its characters", "a1 b2 c3", "[c-d][0-9]", {}, 6, 2},
      {"a negated set refuses its characters", "aaab", "a[!a]", {}, 2, 2},
      {"[?] in a set is any character", "-x-", "-[?]-", {}, 0, 3},
      {"a set ignores case without match case", "VALUE", "v[a]lue", {}, 0, 5},
      {"a set keeps case with match case", "VALUE value", "v[a]lue", kCase, 6, 5},
      {"a [ without a ] is itself", "a[b", "a[b", {}, 0, 3},
      {"literal takes wildcards as themselves", "a*b axb", "a*b", kLiteral, 0, 3},
      {"literal does not match the wildcard's meaning", "axb", "a*b", kLiteral, -1, 0},
      {"back-quotes take the text literally", "what? why", "`t?`", {}, 3, 2},
      {"national letters match in either case", "caf\xC3\xA9!", "CAF\xC3\x89", {}, 0, 5},
      {"a national letter inside a wildcard pattern",
       "\xC3\xA9t\xC3\xA9 x",
       "\xC3\x89?\xC3\x89",
       {},
       0,
       5},
      {"hex bytes are found", "xAB", "41 42", kHex, 1, 2},
      {"hex is exact: no case folding", "ab AB", "41 42", kHex, 3, 2},
      {"hex groups of two digits per byte", "a\r\nb", "0d0a", kHex, 1, 2},
      {"hex finds a NUL byte", std::string("a\0b\0c", 5), "00 63", kHex, 3, 2},
      {"a text is found after NUL bytes", std::string("\0\0\0text", 7), "text", {}, 3, 4},
      {"a wildcard runs over NUL bytes", std::string("a\0\0b", 4), "a*b", {}, 0, 4},
      {"a key byte common in the text", std::string(5000, 'e') + "eex", "eex", {}, 5000, 3},
      {"a key byte common when case is ignored",
       std::string(5000, 'E') + "eex",
       "EEX",
       {},
       5000,
       3},
  };
  for (const Case& c : cases) {
    const TextMatch match = First(c.content, c.text, c.options);
    EXPECT_EQ(match.offset, c.offset) << c.fault;
    // A row that expects no match has no meaningful length, so only the offset is checked there.
    if (c.offset >= 0) {
      EXPECT_EQ(match.length, c.length) << c.fault;
    }
  }
}

TEST(TextSearch, HexadecimalTexts) {
  struct Case {
    const char* fault;
    const char* text;
    std::string bytes;  // empty: refused
    SearchPattern::Error error;
    // The index where the offending group of digits begins, not the offending character: in "41
    // 4g" it is 3 although the g stands at 4. It is compared only for refused texts.
    size_t at;
  };
  const Case cases[] = {
      {"blanks separate bytes", "0d 0a 1a", "\r\n\x1a", SearchPattern::Error::None, 0},
      {"one digit is a byte", "d a", "\r\n", SearchPattern::Error::None, 0},
      {"commas separate bytes", "41,42", "AB", SearchPattern::Error::None, 0},
      {"upper- and lower-case digits", "fF Aa", "\xff\xaa", SearchPattern::Error::None, 0},
      {"an odd count of digits is refused", "41 414", "", SearchPattern::Error::OddDigits, 3},
      {"a letter that is no digit is refused", "41 4g", "", SearchPattern::Error::BadHex, 3},
      {"a 0x prefix is no digit", "0x41", "", SearchPattern::Error::BadHex, 0},
      {"nothing but blanks is no text", "  ", "", SearchPattern::Error::Empty, 0},
  };
  for (const Case& c : cases) {
    SearchPattern::Error error = SearchPattern::Error::None;
    // 99 is no expected position, so a refused row passes only if ParseHex really sets the
    // position.
    size_t at = 99;
    const std::optional<std::string> bytes = SearchPattern::ParseHex(c.text, &error, &at);
    // value_or makes a refused text look like an empty one; the comparison of the error below
    // tells why it was refused.
    EXPECT_EQ(bytes.value_or(""), c.bytes) << c.fault;
    EXPECT_EQ(error, c.error) << c.fault;
    if (!bytes) {
      EXPECT_EQ(at, c.at) << c.fault;
    }
  }
  // Compile has to refuse what cannot be searched for: an empty text, and in hexadecimal mode a
  // group with a letter that is no digit.
  EXPECT_FALSE(SearchPattern::Compile("", {}).has_value());
  EXPECT_FALSE(SearchPattern::Compile("41 4x", kHex).has_value());
}

TEST(TextSearch, BackwardFindsTheLastMatchBeforeThePosition) {
  struct Case {
    const char* fault;
    std::string content;
    const char* text;
    int64_t from;
    int64_t offset;
  };
  // The x's stand at 4, 10 and 18, and the lines begin at 0, 6 and 12. The position limits where a
  // match may start: from 18 the x at 18 is left out and the one at 10 is found. A position of
  // 1000, far past the 20 bytes, counts as the end.
  const std::string lines = "one x\ntwo x\nthree x\n";
  const Case cases[] = {
      {"from the end: the last match", lines, "x", 1000, 18},
      {"a match that starts before the position", lines, "x", 18, 10},
      {"a match that starts at the position is not taken", lines, "two", 6, -1},
      {"a wildcard backwards", lines, "t*x", 1000, 12},
      {"nothing before the first", lines, "one", 0, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(First(c.content, c.text, {}, c.from, true).offset, c.offset) << c.fault;
}

// Content larger than the window, with the text placed at `at`: every
// place around a block's edge is found forwards and backwards, in a file
// and (forwards) in a pipe.
TEST(TextSearch, MatchesAcrossTheWindowsBlocks) {
  const int64_t step = static_cast<int64_t>(kTextWindowStep);
  // The word has six bytes, so step - 3 splits it evenly over a block edge, step - 1 leaves one
  // byte before the edge and 2 * step - 5 leaves one after it. Places 0, step and 2 * step + 1
  // cover words that are not split.
  const int64_t places[] = {
      0,           step - 3, step - 1, step, 2 * step - 2, 2 * step - 5, 2 * step + 1, 3 * step - 4,
      5 * step + 7};
  for (const int64_t at : places) {
    std::string content(static_cast<size_t>(6 * step), 'z');
    // Line ends after every 80 letters keep the lines short, as a wildcard does not run past a
    // line end.
    for (size_t i = 80; i < content.size(); i += 81) content[i] = '\n';
    // Replacing six bytes by six keeps the size, and doing it after the line ends are set means
    // that none can fall inside the word.
    content.replace(static_cast<size_t>(at), 6, "needle");
    // The same place is tried as plain text, in the other case, with each wildcard and with a set
    // at the front, since a match over a block edge must not depend on the kind of pattern.
    for (const char* text : {"needle", "NEEDLE", "ne?dle", "ne*le", "[n]eedle"}) {
      EXPECT_EQ(First(content, text).offset, at) << text << " forwards at " << at;
      EXPECT_EQ(First(content, text, {}, 1 << 30, true).offset, at)
          << text << " backwards at " << at;
      // The bytes of a pipe can be read only once, so each pattern gets a fresh pipe and a fresh
      // window.
      FedPipe pipe(content);
      TextWindow window;
      ASSERT_EQ(window.Open(pipe.fd(), false), 0);
      TextMatch match;
      ASSERT_EQ(FindText(window, Compiled(text), 0, false, match), SearchResult::Found)
          << text << " in a pipe at " << at;
      EXPECT_EQ(match.offset, at) << text << " in a pipe";
    }
  }
}

// The lines of a text cut where its terminator says: LF when the first
// block holds one (CR LF files included), CR otherwise.
TEST(TextSearch, LineTerminatorsAndLines) {
  struct Case {
    const char* fault;
    std::string content;
    char terminator;
    const char* text;
    int64_t lineStart;
    // Lines are counted from 0: in "first\nsecond\nthird key\n" the third line begins at 13 and
    // has number 2.
    int64_t lineNumber;
    std::string line;
  };
  const Case cases[] = {
      {"LF lines", "first\nsecond\nthird key\n", '\n', "key", 13, 2, "third key"},
      {"CR LF lines end before the CR", "a\r\nb key\r\nc\r\n", '\n', "key", 3, 1, "b key"},
      {"CR lines, no LF anywhere", "a\rb\rc key\rd", '\r', "key", 4, 2, "c key"},
      {"a match in the first line", "key first\nsecond", '\n', "key", 0, 0, "key first"},
      {"a last line without a line end", "a\nb key", '\n', "key", 2, 1, "b key"},
      {"NUL bytes stay in the line", std::string("a\nb\0key\n", 8), '\n', "key", 2, 1,
       std::string("b\0key", 5)},
  };
  for (const Case& c : cases) {
    TempFile file(c.content);
    TextWindow window;
    ASSERT_EQ(window.Open(file.fd(), true), 0);
    EXPECT_EQ(window.terminator(), c.terminator) << c.fault;
    TextMatch match;
    ASSERT_EQ(FindText(window, Compiled(c.text), 0, false, match), SearchResult::Found) << c.fault;
    // The match may lie in the middle of its line, so its start is looked up first; the number and
    // the text are then asked for that start. The text comes without its line end, and without the
    // CR of a CR LF pair.
    const int64_t start = window.LineStart(match.offset);
    EXPECT_EQ(start, c.lineStart) << c.fault;
    EXPECT_EQ(window.LineNumber(start), c.lineNumber) << c.fault;
    EXPECT_EQ(window.LineText(start, 511), c.line) << c.fault;
  }
}

TEST(TextSearch, NextLineStartAndTheLastLine) {
  TempFile file("one\ntwo\nthree");
  TextWindow window;
  ASSERT_EQ(window.Open(file.fd(), true), 0);
  // The lines begin at 0, 4 and 8. Any position within a line will do: 5 lies inside "two" and
  // still leads to 8.
  EXPECT_EQ(window.NextLineStart(0), 4);
  EXPECT_EQ(window.NextLineStart(5), 8);
  EXPECT_EQ(window.NextLineStart(9), -1) << "the last line has no line after it";
  TempFile ended("one\n");
  // The window is opened again on another file, so nothing kept from the first one may show in the
  // answer.
  ASSERT_EQ(window.Open(ended.fd(), true), 0);
  EXPECT_EQ(window.NextLineStart(0), -1) << "a final line end starts no line";
}

// Line numbers far into a file, forwards and backwards, after the window
// moved and after it jumped; and in a pipe, whose earlier bytes are gone.
TEST(TextSearch, LineNumbersAfterTheWindowMoved) {
  std::string content;
  for (int line = 0; line < 40000; ++line) content += "line " + std::to_string(line) + "\n";
  auto offsetOfLine = [&](int line) {
    return static_cast<int64_t>(content.find("line " + std::to_string(line) + "\n"));
  };
  TempFile file(content);
  TextWindow window;
  ASSERT_EQ(window.Open(file.fd(), true), 0);
  // The order goes back and forth on purpose: every search starts at 0 again, so the line count
  // has to hold after the window returned to the start and moved on.
  for (const int line : {39999, 20000, 35000, 3, 12345}) {
    TextMatch match;
    const std::string text = "line " + std::to_string(line) + "\n";
    ASSERT_EQ(FindText(window, Compiled(text, kCase), 0, false, match), SearchResult::Found);
    EXPECT_EQ(match.offset, offsetOfLine(line));
    EXPECT_EQ(window.LineNumber(match.offset), line) << "forwards to line " << line;
  }
  TextMatch last;
  ASSERT_EQ(FindText(window, Compiled("line 3999", kCase), window.End(), true, last),
            SearchResult::Found);
  EXPECT_EQ(window.LineNumber(window.LineStart(last.offset)), 39999) << "backwards from the end";

  FedPipe pipe(content);
  ASSERT_EQ(window.Open(pipe.fd(), false), 0);
  TextMatch match;
  ASSERT_EQ(FindText(window, Compiled("line 30000\n", kCase), 0, false, match),
            SearchResult::Found);
  EXPECT_EQ(window.LineNumber(match.offset), 30000) << "a pipe counts the lines it passes";
  EXPECT_EQ(FindText(window, Compiled("line 1\n", kCase), match.offset, true, match),
            SearchResult::NotFound)
      << "a pipe's bytes before the window are gone";
}

TEST(TextSearch, ALineLongerThanTheWindow) {
  // "start\n" fills bytes 0 to 5, so the long line begins at 6, and its key lies more than three
  // window sizes further on.
  std::string content = "start\n" + std::string(3 * kTextWindowSize, 'a') + " key\nafter\n";
  TempFile file(content);
  TextWindow window;
  ASSERT_EQ(window.Open(file.fd(), true), 0);
  TextMatch match;
  ASSERT_EQ(FindText(window, Compiled("key"), 0, false, match), SearchResult::Found);
  EXPECT_EQ(window.LineStart(match.offset), 6) << "the line's start lies before the window";
  EXPECT_EQ(window.LineNumber(6), 1);
  // The second argument caps the bytes returned, so a huge line yields just its first 511.
  EXPECT_EQ(window.LineText(6, 511), std::string(511, 'a'));
  EXPECT_EQ(window.NextLineStart(match.offset), static_cast<int64_t>(content.find("after")));
}

TEST(TextSearch, APipeSpooledCanBeSearchedBackwards) {
  std::string content;
  // Ten lines of 12 bytes come before the mark's line, and "early " takes six more, so the match
  // is expected at 126, far from the end where the search begins.
  for (int i = 0; i < 30000; ++i) content += (i == 10 ? "early mark\n" : "filler text\n");
  FedPipe pipe(content);
  int spooled = -1;
  // SpoolStream has to take in the whole pipe and hand back a new descriptor, which is then opened
  // as seekable, unlike the pipe itself. The test closes that descriptor itself at the end.
  ASSERT_EQ(SpoolStream(pipe.fd(), spooled, {}), 0);
  TextWindow window;
  ASSERT_EQ(window.Open(spooled, true), 0);
  TextMatch match;
  EXPECT_EQ(FindText(window, Compiled("mark"), window.End(), true, match), SearchResult::Found);
  EXPECT_EQ(match.offset, static_cast<int64_t>(content.find("mark")));
  close(spooled);
}

TEST(TextSearch, AStopFromTheProgressFunction) {
  // The content holds no 'y' and spans several windows, so the search has to go on reading and
  // cannot end early with a match.
  const std::string content(4 * kTextWindowSize, 'x');
  TempFile file(content);
  TextWindow window;
  ASSERT_EQ(window.Open(file.fd(), true), 0);
  // A progress function that returns false asks for a stop. The search must then report Stopped,
  // which differs from NotFound because the rest of the text was not looked at.
  window.SetProgress([] { return false; });
  TextMatch match;
  EXPECT_EQ(FindText(window, Compiled("y"), 0, false, match), SearchResult::Stopped);
  EXPECT_TRUE(window.stopped());
}

// Under a single-byte code page each byte is one character, upper-cased
// through the page: 0x82 (e acute) and 0x90 (E acute) of code page 437.
TEST(TextSearch, ASingleByteCodePage) {
  // The code page is a setting shared with the other tests, some of which need UTF-8. The checks
  // below use EXPECT, so a failure among them still reaches the line that sets UTF-8 again.
  ASSERT_TRUE(SetCodePage(kCodePage437));
  EXPECT_EQ(First("caf\x82 x", "CAF\x90").offset, 0);
  EXPECT_EQ(First("x\x82z", "x?z").length, 3u) << "? is one byte";
  // With match case, 0x82 and 0x90 stay different bytes, so the match of the first check must
  // disappear.
  EXPECT_EQ(First("caf\x82", "CAF\x90", kCase).offset, -1);
  SetCodePage(kCodePageUtf8);
}

}  // namespace
}  // namespace crvn
