#pragma once
// The text search that the file viewer and FFIND share: a window of bounded
// size over a file or a pipe, the patterns it is searched for, and the line
// bookkeeping that tells where a match's line starts and which line it is.
//
// A TextWindow holds at most kTextWindowSize bytes of its source, from an
// offset that is a multiple of kTextWindowStep (half the window). It moves
// in steps of half its size: forwards the second half moves to the front and
// the next half is read, backwards the first half moves up and the half
// before it is read; a position further away is read afresh. A file is read
// with positioned reads and may be visited anywhere; a pipe is read as it
// comes and only moves forwards (only what the window holds can be seen
// again). The first block decides the line terminator: LF when it holds
// one, otherwise CR. The window counts the terminators it moves past, so
// that the number of a line is known without reading the file again.
//
// A SearchPattern is compiled once from the user's text: a plain text, a
// wildcard pattern (`*`, `?`, `[set]`) unless taken literally, or a
// sequence of hexadecimal byte values. Without match case, the pattern and
// the file are compared in upper case (ASCII letters, and the national
// letters of the code page). FindText searches forwards or backwards from a
// position and moves the window as it goes; a match it reports is in the
// window when it returns. A plain text is searched at memory speed: its
// rarest byte is looked for with memchr and each place it is found is
// compared whole.
//
// Wildcards keep to one line: `*` takes any run of characters and `?` any
// one character, never a line end (LF or CR); `[set]` is one character of
// the set (`[a-z]`, `[!0-9]`, `[?]` any). A leading `*` adds nothing (a
// match may begin anywhere), a trailing `*` takes the rest of the line, and
// a `*` between takes the shortest run after which the rest fits. A match
// is at most kTextWindowStep bytes long.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace crvn {

constexpr size_t kTextWindowSize = 256 * 1024;
constexpr size_t kTextWindowStep = kTextWindowSize / 2;

// How the bytes of a text compare when case does not matter: the upper-case
// form of each byte (a single-byte code page), or of each character (UTF-8,
// where a national letter keeps its length in bytes when upper-cased).
class CaseFolding {
 public:
  enum class Kind : uint8_t { Exact, Utf8, Bytes };
  // The folding of the code page in force.
  static CaseFolding ForCurrentCodePage();
  static CaseFolding Exact() { return CaseFolding(Kind::Exact); }
  static CaseFolding Utf8() { return CaseFolding(Kind::Utf8); }
  // The folding of a single-byte code page.
  static CaseFolding Bytes(int codePage);

  Kind kind() const { return kind_; }
  bool operator==(const CaseFolding& other) const {
    return kind_ == other.kind_ && codePage_ == other.codePage_;
  }
  // Writes the folded form of in[from, to) to out[from, to); a UTF-8
  // character that begins before `to` is folded whole, its last byte at
  // `to` or beyond included, as far as `valid` bytes reach. `from` must not
  // lie inside a character that an earlier call folded.
  void Apply(const unsigned char* in, unsigned char* out, size_t from, size_t to,
             size_t valid) const;
  // The folded form of a text.
  std::string Fold(std::string_view text) const;

 private:
  explicit CaseFolding(Kind kind) : kind_(kind) {}
  Kind kind_;
  int codePage_ = 0;
  std::shared_ptr<const unsigned char[]> table_;  // Bytes: the upper case of each byte
};

// What a search is asked for.
struct SearchOptions {
  bool matchCase = false;
  bool literal = false;  // `*`, `?` and `[` are themselves
  bool hex = false;      // the text is hexadecimal byte values
};

class TextWindow;

// A compiled search text.
class SearchPattern {
 public:
  // Why a text gives no pattern.
  enum class Error { None, Empty, BadHex, OddDigits };

  // Compiles `text`. A text enclosed in back-quotes is taken literally.
  // A hexadecimal text is a sequence of byte values separated by blanks,
  // tabs or commas: a group of one or two digits is one byte, a longer
  // group of an even count of digits is read two digits to a byte
  // ("0d0a" is 0D 0A); a longer group of an odd count (OddDigits) or
  // anything but digits and separators (BadHex) is refused, and `errorAt`
  // receives where the refused group begins.
  static std::optional<SearchPattern> Compile(std::string_view text, const SearchOptions& options,
                                              Error* error = nullptr, size_t* errorAt = nullptr);

  // The byte values of a hexadecimal text, or nothing (see Compile).
  static std::optional<std::string> ParseHex(std::string_view text, Error* error = nullptr,
                                             size_t* errorAt = nullptr);

  bool wildcard() const { return wildcard_; }
  const CaseFolding& folding() const { return folding_; }

  struct Element {
    enum class Kind : uint8_t { Literal, AnyChar, Star, Set };
    Kind kind = Kind::Literal;
    std::string bytes;  // Literal: the (folded) bytes
    // Set: ranges of characters (code points in UTF-8, bytes otherwise),
    // `any` for `[?]`.
    std::vector<std::pair<char32_t, char32_t>> ranges;
    bool negated = false;
    bool any = false;
    static Element Of(Kind kind);
  };

  // The literal the candidates are found by: the whole text of a literal
  // pattern, or the first element of a wildcard pattern when it is one.
  // It is looked for by one byte of it, the one least likely to occur in a
  // text, in each form that folds to it (two at most: a letter's cases).
  struct Anchor {
    std::string text;  // folded
    size_t key = 0;    // where the byte looked for stands in it
    unsigned char keyBytes[2] = {0, 0};
    int keyCount = 1;
    // The bytes are compared folded through this table (not `exact`).
    bool exact = true;
    std::shared_ptr<const unsigned char[]> fold;
    bool empty() const { return text.empty(); }
    size_t size() const { return text.size(); }
  };

 private:
  friend class PatternSearch;
  SearchPattern() = default;
  std::vector<Element> elements_;
  bool wildcard_ = false;
  bool utf8_ = true;  // characters are UTF-8 sequences (else single bytes)
  CaseFolding folding_ = CaseFolding::Exact();
  static Anchor MakeAnchor(std::string text, const unsigned char* fold);
  static Anchor LiteralAnchor(std::string text, const CaseFolding& folding);
  Anchor anchor_;
  // A literal pattern is searched in the file's own bytes, the case of its
  // letters ignored as they are compared; a wildcard pattern, or a text
  // with letters of more than two forms, in the window's folded copy.
  bool direct_ = true;
};

// One match: where it starts and how many bytes it takes.
struct TextMatch {
  int64_t offset = -1;
  size_t length = 0;
};

enum class SearchResult { Found, NotFound, Stopped, Failed };

// Searches forwards for the first match that starts at or after `from`, or
// backwards for the last match that starts before `from`. Failed: a read
// failed (window.error()); Stopped: the progress function said so.
SearchResult FindText(TextWindow& window, const SearchPattern& pattern, int64_t from, bool backward,
                      TextMatch& match);

class TextWindow {
 public:
  TextWindow();
  ~TextWindow();
  TextWindow(const TextWindow&) = delete;
  TextWindow& operator=(const TextWindow&) = delete;

  // False when the window's memory could not be had.
  bool allocated() const { return raw_ != nullptr; }

  // Starts on `fd` (the caller keeps it open while the window is used): a
  // file read from its start with positioned reads, or (not `seekable`) a
  // stream read from where it stands. Reads the first block and decides the
  // line terminator. Returns 0 or the errno of the read.
  int Open(int fd, bool seekable);
  // Called before each read of the source; a false answer stops the
  // search or the move that needed the read. It may also throw (a break).
  void SetProgress(std::function<bool()> progress) { progress_ = std::move(progress); }

  char terminator() const { return terminator_; }
  bool seekable() const { return seekable_; }
  // The errno of the read that failed, or 0; whether the progress function
  // stopped a read.
  int error() const { return error_; }
  bool stopped() const { return stopped_; }

  // The bytes held: from file offset base(), length() of them.
  int64_t base() const { return base_; }
  size_t length() const { return valid_; }
  const char* data() const { return reinterpret_cast<const char*>(raw_.get()); }
  // The source ends inside the window (at base() + length()).
  bool endInside() const { return endInside_; }

  // Makes [offset, offset + length) present, length at most
  // kTextWindowStep, or as much of it as the source holds; when the window
  // must be read afresh, `backward` asks for the room before offset. False
  // when offset lies at or beyond the end, before what a stream still
  // holds, or when a read failed or was stopped.
  bool Ensure(int64_t offset, size_t length, bool backward = false);

  // The size of the source: for a stream, it is read to its end (the window
  // then holds its last part). -1 when a read failed or was stopped.
  int64_t End();

  // The start of the line that holds `offset` (the position after the last
  // terminator before it); for a stream no earlier than base().
  int64_t LineStart(int64_t offset);
  // The start of the line after the one that holds `offset`, or -1 when
  // that line is the last (the window moves forwards as far as needed).
  int64_t NextLineStart(int64_t offset);
  // The number of the line that holds `offset`: the terminators before it
  // (the first line is 0). -1 when it cannot be known (a failed read).
  int64_t LineNumber(int64_t offset);
  // The bytes of the line that starts at `lineStart`, up to its first CR
  // or LF, the end of the source, or `limit` bytes (at most
  // kTextWindowStep). They lie in the window: the text is good until the
  // window moves.
  std::string_view LineText(int64_t lineStart, size_t limit);

 private:
  friend class PatternSearch;

  // The bytes a pattern compares: folded ones when it ignores case.
  const unsigned char* Compared(const CaseFolding& folding);
  bool Fill();
  bool SlideForward();
  bool SlideBack();
  bool Jump(int64_t offset, size_t length, bool backward);
  void Refold(size_t from, size_t to);
  bool ReadAt(unsigned char* into, size_t size, int64_t offset, size_t& got);
  int64_t CountTerminators(int64_t from, int64_t to);

  std::unique_ptr<unsigned char[]> raw_;
  std::unique_ptr<unsigned char[]> folded_;
  CaseFolding folding_ = CaseFolding::Exact();
  bool foldedValid_ = false;
  std::unique_ptr<unsigned char[]> scratch_;  // reads that leave the window where it is
  std::function<bool()> progress_;
  int fd_ = -1;
  bool seekable_ = true;
  int64_t base_ = 0;
  size_t valid_ = 0;
  bool endInside_ = false;
  char terminator_ = '\n';
  int error_ = 0;
  bool stopped_ = false;
  // Terminators before base_, or -1 after a jump.
  int64_t linesBefore_ = 0;
  // The last line number given, where it was asked.
  int64_t anchorOffset_ = 0;
  int64_t anchorLine_ = 0;
};

// Copies a stream to its end into a new file of its own, which no name
// reaches, so that it can be searched backwards. Returns 0 and the file in
// `spooled` (the caller closes it), or the errno. `progress` as in
// TextWindow::SetProgress.
int SpoolStream(int fd, int& spooled, const std::function<bool()>& progress);

}  // namespace crvn
