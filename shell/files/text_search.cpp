/*
 * Searches a file or stream for plain text, hex bytes or wildcard patterns through a window of its
 * bytes, and finds line starts and line numbers through the same window. Compile turns the typed
 * text into an anchor (a run of bytes that memchr can look for) and, for wildcards, a list of
 * elements tried at each candidate place. The search asks the window to Ensure the bytes at an
 * offset, then takes them raw or case-folded from Compared; Open must come first, and a pointer
 * into the window holds only until the next Ensure. Because folding keeps the length, offsets in
 * the folded copy are offsets in the file. error_ and stopped_ outlive a failed Ensure and tell a
 * failure or a break from text that is not there.
 */
#include "shell/files/text_search.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/handles.h"
#include "platform/io.h"
#include "shell/console/screen.h"
#include "shell/files/wildcard.h"

namespace crvn {

namespace {

// Reads that leave the window where it is (line starts and line counts
// before it) go through a buffer of this size.
constexpr size_t kScratchSize = 64 * 1024;

// Both bytes end a line for a wildcard match, whichever of them terminator_ uses for counting
// lines.
constexpr bool IsLineEnd(char32_t c) { return c == '\n' || c == '\r'; }
constexpr bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }
// These leads cover U+0080 to U+07FF; 0xC0 and 0xC1 are left out because they could only encode
// ASCII in two bytes.
constexpr bool IsTwoByteLead(unsigned char b) { return b >= 0xC2 && b <= 0xDF; }

// How often a byte occurs in text and source files, roughly (higher: more
// often). The byte of a search text that occurs least is the one memchr
// looks for.
constexpr std::array<uint8_t, 256> MakeByteRanks() {
  std::array<uint8_t, 256> rank{};
  for (int b = 0; b < 256; ++b) rank[b] = b >= 0x80 ? 60 : 30;
  // Later assignments overwrite earlier ones, so the general rank of printable characters has to
  // come before those of digits, punctuation and letters.
  for (int b = 0x21; b < 0x7F; ++b) rank[b] = 80;
  rank[0] = 90;
  rank['\t'] = 160;
  rank['\n'] = 200;
  rank['\r'] = 150;
  rank[' '] = 255;
  for (int b = '0'; b <= '9'; ++b) rank[b] = 130;
  for (const char c : std::string_view(".,;:_-=()\"'/*{}<>[]#&"))
    rank[static_cast<uint8_t>(c)] = 110;
  const std::string_view byFrequency = "etaoinsrhldcumfpgwybvkxjqz";
  for (size_t i = 0; i < byFrequency.size(); ++i) {
    const int lower = byFrequency[i];
    // 'e' gets 250 and 'z', the 26th, 250 - 150 = 100; the capitals run from 210 down to 60, so no
    // value leaves the range of a byte.
    rank[lower] = static_cast<uint8_t>(250 - 6 * i);
    rank[lower - 32] = static_cast<uint8_t>(210 - 6 * i);
  }
  return rank;
}
// The ranks only steer which byte MakeAnchor picks as the key: a poor value costs speed but cannot
// change what is found.
constexpr std::array<uint8_t, 256> kByteRank = MakeByteRanks();

// The count of `t` in p[0, n): sixteen bytes at a time where the processor
// has SSE2 (every x86-64 one), eight elsewhere.
size_t CountByte(const unsigned char* p, size_t n, unsigned char t) {
  // i is shared by the wide loop and the byte loop at the end, which counts the tail that does not
  // fill a whole step.
  size_t count = 0, i = 0;
#if defined(__SSE2__)
  const __m128i pattern = _mm_set1_epi8(static_cast<char>(t));
  while (i + 16 <= n) {
    // Each byte of `sums` counts up to 255 hits before it is added up.
    __m128i sums = _mm_setzero_si128();
    // A block ends on a whole number of 16-byte steps and after 4080 bytes at most, before a byte
    // of `sums` could overflow. With 5000 bytes left the first block takes 4080, the second 912,
    // and 8 remain for the byte loop.
    const size_t blockEnd = std::min(n - (n - i) % 16, i + 255 * 16);
    for (; i < blockEnd; i += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      // An equal byte compares as 0xFF, which is -1, so subtracting the result adds one to that
      // byte's count.
      sums = _mm_sub_epi8(sums, _mm_cmpeq_epi8(bytes, pattern));
    }
    // The sum of differences against zero adds up the eight byte counts of each half into a 64-bit
    // number; the two halves are then added.
    const __m128i total = _mm_sad_epu8(sums, _mm_setzero_si128());
    count += static_cast<size_t>(_mm_cvtsi128_si64(total)) +
             static_cast<size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(total, total)));
  }
#else
  constexpr uint64_t kOnes = 0x0101010101010101ULL, kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  // The multiplication copies t into all eight bytes of the word.
  const uint64_t pattern = kOnes * t;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    const uint64_t x = word ^ pattern;  // a zero byte where the byte is t
    // The high bit of each byte of `nonZero` is set where x's byte is not 0.
    const uint64_t nonZero = ((x & kLow7) + kLow7) | x;
    // Adding 0x7F to the low seven bits carries into a byte's high bit unless they are zero, and
    // never into the next byte (0x7F + 0x7F = 0xFE); or-ing x in catches 0x80. What stays clear is
    // a zero byte.
    const uint64_t zeros = (~nonZero & ~kLow7) >> 7;  // 1 in each byte that was t
    // The product gathers the sum of the eight ones and zeros in the top byte; it is 8 at most, so
    // nothing overflows.
    count += (zeros * kOnes) >> 56;
  }
#endif
  for (; i < n; ++i) count += p[i] == t;
  return count;
}

using Anchor = SearchPattern::Anchor;

// The anchor lies whole at `at`.
bool AnchorAt(const unsigned char* at, const Anchor& anchor) {
  // The caller must have made sure that anchor.text.size() bytes can be read at `at`; no bound is
  // checked here.
  const auto* text = reinterpret_cast<const unsigned char*>(anchor.text.data());
  if (anchor.exact) return std::memcmp(at, text, anchor.text.size()) == 0;
  // Only the searched bytes go through the table: the anchor's text was folded when it was made.
  const unsigned char* fold = anchor.fold.get();
  for (size_t i = 0; i < anchor.text.size(); ++i)
    if (fold[at[i]] != text[i]) return false;
  return true;
}

// The first place in [begin, end) where the anchor lies whole: memchr for
// its key byte (each of its forms in turn, the nearest hit first), each hit
// compared whole. Where the key byte turns out to be common, an exact
// anchor goes to memmem for the rest.
const unsigned char* FindForward(const unsigned char* begin, const unsigned char* end,
                                 const Anchor& anchor) {
  const size_t n = anchor.size();
  // This test must precede the pointer arithmetic below, which would otherwise put scanEnd before
  // the first possible key place.
  if (static_cast<size_t>(end - begin) < n) return nullptr;
  const size_t key = anchor.key;
  // The key byte cannot lie so late that the rest of the anchor would pass the end. With 100
  // bytes, n = 5 and key = 2 the key is looked for at 2 to 97, which gives starts from 0 to 95.
  const unsigned char* const scanEnd = end - (n - 1 - key);
  const unsigned char* scan = begin + key;
  auto next = [&](int which, const unsigned char* from) {
    const void* hit = std::memchr(from, anchor.keyBytes[which], scanEnd - from);
    // scanEnd stands for "no hit", so that comparing the two hits still picks the nearer one when
    // one form has run out.
    return hit ? static_cast<const unsigned char*>(hit) : scanEnd;
  };
  // One pending hit is kept for each form of the key byte, and only the form just used is searched
  // again. Neither form is thus scanned for twice over the same bytes.
  const unsigned char* hits[2] = {next(0, scan), anchor.keyCount > 1 ? next(1, scan) : scanEnd};
  size_t misses = 0;
  while (true) {
    const int which = hits[1] < hits[0] ? 1 : 0;
    const unsigned char* hit = hits[which];
    if (hit >= scanEnd) return nullptr;
    const unsigned char* start = hit - key;
    if (AnchorAt(start, anchor)) return start;
    hits[which] = hit + 1 < scanEnd ? next(which, hit + 1) : scanEnd;
    // The switch comes after more than 64 misses when they are denser than one in 16 bytes: 65
    // misses within 1000 bytes switch (1040 > 1000), within 2000 they do not. A folded anchor
    // stays here because memmem compares bytes as they are.
    if (anchor.exact && ++misses > 64 && misses * 16 > static_cast<size_t>(hit - begin)) {
      // Starts up to this one are ruled out already, since the key byte of an earlier start would
      // have been hit earlier.
      const unsigned char* from = start + 1;
      return static_cast<const unsigned char*>(
          memmem(from, static_cast<size_t>(end - from), anchor.text.data(), n));
    }
  }
}

// The last place that starts in [begin, limit) where the anchor lies whole
// inside [begin, end).
const unsigned char* FindBackward(const unsigned char* begin, const unsigned char* limit,
                                  const unsigned char* end, const Anchor& anchor) {
  const size_t n = anchor.size();
  if (static_cast<size_t>(end - begin) < n) return nullptr;
  // The bound is exclusive: in 100 bytes an anchor of 5 can start at 95 at the latest, so the
  // bound is 96 unless `limit` is lower.
  const unsigned char* lastStart = std::min(limit, end - n + 1);  // exclusive
  if (lastStart <= begin) return nullptr;
  const size_t key = anchor.key;
  const unsigned char* const scanBegin = begin + key;
  auto previous = [&](int which, const unsigned char* before) -> const unsigned char* {
    if (before <= scanBegin) return nullptr;
    return static_cast<const unsigned char*>(
        memrchr(scanBegin, anchor.keyBytes[which], before - scanBegin));
  };
  // This is exclusive too: it is the place the key byte would have for an anchor starting at
  // lastStart.
  const unsigned char* scanEnd = lastStart + key;
  const unsigned char* hits[2] = {previous(0, scanEnd),
                                  anchor.keyCount > 1 ? previous(1, scanEnd) : nullptr};
  while (true) {
    // The hit nearer the end is tried first, so the first anchor that compares whole is the last
    // one in the range.
    const int which = hits[1] > hits[0] ? 1 : 0;
    const unsigned char* hit = hits[which];
    if (!hit) return nullptr;
    const unsigned char* start = hit - key;
    if (AnchorAt(start, anchor)) return start;
    hits[which] = previous(which, hit);
  }
}

// One character of the compared bytes.
struct Character {
  char32_t code;
  size_t length;  // 0: the bytes end inside it
};

// A byte that is no part of a well-formed UTF-8 character stands for itself
// above the last code point.
constexpr char32_t kMalformed = 0x110000;

// Decodes the character at d[at], which must lie below n. Length 0 is returned only when the bytes
// so far are well formed but stop at n, which lets callers ask for more instead of treating a cut
// character as malformed.
Character DecodeAt(const unsigned char* d, size_t at, size_t n, bool utf8) {
  const unsigned char lead = d[at];
  if (!utf8 || lead < 0x80) return {lead, 1};
  // low and high bound the next continuation byte; some leads narrow them for the first one.
  unsigned count = 0, low = 0x80, high = 0xBF;
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    count = 1;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    count = 2;
    code = lead & 0x0F;
    // The narrowed ranges shut out overlong forms (after E0 and F0), surrogates (after ED) and
    // code points above U+10FFFF (after F4).
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    count = 3;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    // A stray continuation byte, C0, C1 and F5 to FF end up here; FF becomes 0x1100FF, which no
    // real character equals.
    return {kMalformed + lead, 1};
  }
  for (unsigned k = 1; k <= count; ++k) {
    if (at + k >= n) return {0, 0};
    const unsigned next = d[at + k];
    // Only the lead is used up, so the byte that did not fit is decoded afresh as a possible start
    // of its own.
    if (next < low || next > high) return {kMalformed + lead, 1};
    low = 0x80;
    high = 0xBF;
    // For E2 82 AC the code goes from 0x02 to 0x82 to 0x20AC.
    code = (code << 6) | (next & 0x3F);
  }
  return {code, count + 1};
}

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ','; }

// The -1 doubles as the test for the end of a run of digits in ParseHex.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// ---- Case folding

CaseFolding CaseFolding::ForCurrentCodePage() {
  const int page = CurrentCodePage();
  return page == kCodePageUtf8 ? Utf8() : Bytes(page);
}

CaseFolding CaseFolding::Bytes(int codePage) {
  CaseFolding folding(Kind::Bytes);
  folding.codePage_ = codePage;
  std::shared_ptr<unsigned char[]> table(new unsigned char[256]);
  for (unsigned b = 0; b < 256; ++b) {
    table[b] = static_cast<unsigned char>((b >= 'a' && b <= 'z') ? b - 32 : b);
    if (b < 0x80) continue;
    // Upper-casing goes through Unicode and back. A character whose upper case the page lacks
    // keeps its own byte, so the table stays one byte to one byte.
    const char32_t character = CodePageToUnicode(codePage, static_cast<uint8_t>(b));
    const int upper = UnicodeToCodePage(codePage, NationalUpper(character));
    if (upper >= 0) table[b] = static_cast<unsigned char>(upper);
  }
  folding.table_ = std::move(table);
  return folding;
}

// Folds in[from, to) to the same places in `out`. `valid` is how far `in` holds bytes: a two-byte
// character that begins at to - 1 is read and written one byte past `to`, so `out` must have room
// up to `valid`.
void CaseFolding::Apply(const unsigned char* in, unsigned char* out, size_t from, size_t to,
                        size_t valid) const {
  if (from >= to) return;
  switch (kind_) {
    case Kind::Exact: std::memcpy(out + from, in + from, to - from); return;
    case Kind::Bytes:
      for (size_t i = from; i < to; ++i) out[i] = table_[in[i]];
      return;
    case Kind::Utf8: break;
  }
  // ASCII letters in a loop the compiler makes wide; then the two-byte
  // characters, the only ones the national upper-casing changes (their
  // upper case has two bytes too).
  for (size_t i = from; i < to; ++i) {
    const unsigned char c = in[i];
    // The unsigned subtraction wraps for bytes below 'a', so one comparison tests both ends of the
    // range: 'q' (0x71) becomes 0x51, while '[' (0x5B) gives 0xFA and stays.
    out[i] = static_cast<unsigned char>(c - (static_cast<unsigned char>(c - 'a') < 26 ? 32 : 0));
  }
  constexpr uint64_t kHighBits = 0x8080808080808080ULL;
  for (size_t i = from; i < to;) {
    // Eight bytes without a high bit are plain ASCII, which the first loop has finished.
    if (i + 8 <= to) {
      uint64_t word;
      std::memcpy(&word, in + i, 8);
      if ((word & kHighBits) == 0) {
        i += 8;
        continue;
      }
    }
    const unsigned char c = in[i];
    // A lead that is the last valid byte is left as it is; Refold comes back to it when its second
    // byte has been read.
    if (IsTwoByteLead(c) && i + 1 < valid && IsContinuation(in[i + 1])) {
      const char32_t code = (static_cast<char32_t>(c & 0x1F) << 6) | (in[i + 1] & 0x3F);
      const char32_t upper = NationalUpper(code);
      // Only a result that again takes two bytes is stored, which keeps the folded copy in step
      // with the raw bytes. Where é (C3 A9, U+00E9) has the upper case U+00C9, C3 89 is written.
      if (upper != code && upper >= 0x80 && upper < 0x800) {
        out[i] = static_cast<unsigned char>(0xC0 | (upper >> 6));
        out[i + 1] = static_cast<unsigned char>(0x80 | (upper & 0x3F));
      }
      i += 2;
      continue;
    }
    ++i;
  }
}

std::string CaseFolding::Fold(std::string_view text) const {
  std::string folded(text);
  Apply(reinterpret_cast<const unsigned char*>(text.data()),
        reinterpret_cast<unsigned char*>(folded.data()), 0, text.size(), text.size());
  return folded;
}

// ---- Patterns

std::optional<std::string> SearchPattern::ParseHex(std::string_view text, Error* error,
                                                   size_t* errorAt) {
  auto refuse = [&](Error why, size_t at) -> std::optional<std::string> {
    if (error) *error = why;
    if (errorAt) *errorAt = at;
    return std::nullopt;
  };
  std::string bytes;
  for (size_t i = 0; i < text.size();) {
    if (IsSeparator(text[i])) {
      ++i;
      continue;
    }
    const size_t start = i;
    while (i < text.size() && HexValue(text[i]) >= 0) ++i;
    // A bad character is reported at the start of its group of digits: for "0D 1x" errorAt is 3.
    if (i < text.size() && !IsSeparator(text[i])) return refuse(Error::BadHex, start);
    const size_t digits = i - start;
    // A single digit is a whole byte, so "A" gives 0x0A. Longer groups are read in pairs: "0D0A"
    // and "0D 0A" give the same two bytes, while "ABC" is refused.
    if (digits == 1) {
      bytes += static_cast<char>(HexValue(text[start]));
    } else if (digits % 2 != 0) {
      return refuse(Error::OddDigits, start);
    } else {
      for (size_t k = start; k < i; k += 2)
        bytes += static_cast<char>(HexValue(text[k]) * 16 + HexValue(text[k + 1]));
    }
  }
  // Text of nothing but separators is refused as well, so a parsed result holds at least one byte.
  if (bytes.empty()) return refuse(Error::Empty, 0);
  if (error) *error = Error::None;
  return bytes;
}

SearchPattern::Anchor SearchPattern::MakeAnchor(std::string text, const unsigned char* fold) {
  Anchor anchor;
  anchor.text = std::move(text);
  if (fold) {
    // The table is copied because LiteralAnchor builds its own on the stack, while the anchor
    // lives on in the pattern.
    std::shared_ptr<unsigned char[]> table(new unsigned char[256]);
    std::memcpy(table.get(), fold, 256);
    anchor.fold = std::move(table);
    anchor.exact = false;
  }
  // The key: the byte whose forms occur least, of those with two forms at
  // most; -1 when every byte has more.
  int best = -1;
  for (size_t i = 0; i < anchor.text.size(); ++i) {
    const auto folded = static_cast<unsigned char>(anchor.text[i]);
    unsigned char forms[2] = {folded, folded};
    int count = 0, weight = 0;
    for (unsigned b = 0; b < 256; ++b) {
      // Collects the bytes that fold to this one. In "QUEUE" with only ASCII letters folded, Q
      // weighs 66 + 106 = 172, U 316 and E 460, so Q becomes the key.
      if ((fold ? fold[b] : b) != folded) continue;
      if (count < 2) forms[count] = static_cast<unsigned char>(b);
      ++count;
      weight += kByteRank[b];
    }
    // keyBytes has room for two forms only, and a byte that nothing folds to could never be hit.
    // On equal weight the earlier byte stays the key.
    if (count == 0 || count > 2 || (best >= 0 && weight >= best)) continue;
    best = weight;
    anchor.key = i;
    anchor.keyBytes[0] = forms[0];
    anchor.keyBytes[1] = forms[1];
    anchor.keyCount = count;
  }
  // No key means that the anchor cannot be searched for in this form; Compile looks at keyCount
  // and falls back to the folded copy.
  if (best < 0) anchor.keyCount = 0;
  return anchor;
}

SearchPattern::Anchor SearchPattern::LiteralAnchor(std::string text, const CaseFolding& folding) {
  // Searched in the file's own bytes, each byte folded alone: exact bytes,
  // a single-byte page, or UTF-8 when the text is ASCII (a longer
  // character then never equals a part of it).
  const bool ascii = std::all_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (folding.kind() == CaseFolding::Kind::Exact) return MakeAnchor(std::move(text), nullptr);
  // Folding single bytes cannot upper-case a two-byte character, so a zero keyCount sends such
  // text to the folded copy.
  if (folding.kind() == CaseFolding::Kind::Utf8 && !ascii) {
    Anchor none = MakeAnchor(std::move(text), nullptr);
    none.keyCount = 0;
    return none;
  }
  // The table is made by folding each byte alone. For UTF-8 a lone lead or continuation byte stays
  // as it is, so only the ASCII letters change.
  unsigned char table[256];
  for (unsigned b = 0; b < 256; ++b) {
    const unsigned char in = static_cast<unsigned char>(b);
    folding.Apply(&in, &table[b], 0, 1, 1);
  }
  return MakeAnchor(std::move(text), table);
}

// Chooses among three forms: an anchor compared with the raw bytes (direct_), an anchor of folded
// text compared exactly with the folded copy, and wildcard elements with an anchor only when they
// begin with a literal. Returns nothing, with the reason in `error`, for empty text or bad hex.
std::optional<SearchPattern> SearchPattern::Compile(std::string_view text,
                                                    const SearchOptions& options, Error* error,
                                                    size_t* errorAt) {
  if (error) *error = Error::None;
  SearchPattern pattern;
  pattern.utf8_ = CurrentCodePage() == kCodePageUtf8;
  // Hex digits become an exact anchor, so wildcards, backquotes and matchCase play no part for
  // them.
  if (options.hex) {
    std::optional<std::string> bytes = ParseHex(text, error, errorAt);
    if (!bytes) return std::nullopt;
    pattern.anchor_ = MakeAnchor(std::move(*bytes), nullptr);
    return pattern;
  }
  bool literal = options.literal;
  // Backquotes around the text switch the wildcards off: `a*b` looks for a star. The length test
  // keeps a lone backquote from counting as both ends, and a bare pair leaves empty text, which is
  // refused below.
  if (text.size() >= 2 && text.front() == '`' && text.back() == '`') {
    text = text.substr(1, text.size() - 2);
    literal = true;
  }
  if (text.empty()) {
    if (error) *error = Error::Empty;
    return std::nullopt;
  }
  pattern.folding_ = options.matchCase ? CaseFolding::Exact() : CaseFolding::ForCurrentCodePage();
  const CaseFolding& folding = pattern.folding_;
  if (literal || text.find_first_of("*?[") == std::string_view::npos) {
    pattern.anchor_ = LiteralAnchor(folding.Fold(text), folding);
    pattern.direct_ = pattern.anchor_.keyCount > 0;
    // The text is folded already and so is the copy it is searched in, hence an exact anchor
    // without a table.
    if (!pattern.direct_) pattern.anchor_ = MakeAnchor(pattern.anchor_.text, nullptr);
    return pattern;
  }

  // The characters of the text in the code page (whole UTF-8 sequences).
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  // Never returns length 0: a character cut off by the end of the text counts as one malformed
  // byte, so the loops below always move on.
  auto characterAt = [&](size_t at) {
    Character c = DecodeAt(bytes, at, text.size(), pattern.utf8_);
    if (c.length == 0) c = {kMalformed + bytes[at], 1};
    return c;
  };
  // The bounds of a set are folded like the searched bytes, because InSet compares them with
  // characters decoded from the folded copy.
  auto foldedCode = [&](size_t at, size_t length) {
    const std::string folded = folding.Fold(text.substr(at, length));
    const Character c = DecodeAt(reinterpret_cast<const unsigned char*>(folded.data()), 0,
                                 folded.size(), pattern.utf8_);
    return c.length == 0 ? kMalformed + bytes[at] : c.code;
  };
  std::vector<Element>& elements = pattern.elements_;
  // Neighbouring literal characters grow one element, which gives a longer anchor and fewer steps
  // for MatchAt.
  auto literalTail = [&]() -> std::string& {
    if (elements.empty() || elements.back().kind != Element::Kind::Literal)
      elements.push_back(Element::Of(Element::Kind::Literal));
    return elements.back().bytes;
  };
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '*') {
      // A leading star adds nothing; several in a row are one.
      if (!elements.empty() && elements.back().kind != Element::Kind::Star)
        elements.push_back(Element::Of(Element::Kind::Star));
      ++i;
      continue;
    }
    if (c == '?') {
      elements.push_back(Element::Of(Element::Kind::AnyChar));
      ++i;
      continue;
    }
    if (c == '[') {
      // The first ']' closes the set, so a ']' cannot be a member of one.
      const size_t close = text.find(']', i + 1);
      std::string_view body =
          close == std::string_view::npos ? std::string_view() : text.substr(i + 1, close - i - 1);
      const bool negated = !body.empty() && body[0] == '!';
      // "[]", "[!]" and a '[' without a ']' hold no members; they fall through to the literal
      // below.
      if (close != std::string_view::npos && body.size() > (negated ? 1u : 0u)) {
        Element set = Element::Of(Element::Kind::Set);
        set.negated = negated;
        size_t k = i + 1 + (negated ? 1 : 0);
        while (k < close) {
          const Character first = characterAt(k);
          if (first.code == '?') {
            set.any = true;
            k += first.length;
            continue;
          }
          const char32_t low = foldedCode(k, first.length);
          k += first.length;
          // A '-' makes a range only when a character follows it inside the set: "[a-f]" is a
          // range, "[a-]" is 'a' and '-'.
          if (k + 1 < close && text[k] == '-') {
            const Character last = characterAt(k + 1);
            const char32_t high = foldedCode(k + 1, last.length);
            // The bounds are put in order after folding, so "[f-a]" selects the same as "[a-f]".
            set.ranges.emplace_back(std::min(low, high), std::max(low, high));
            k += 1 + last.length;
          } else {
            set.ranges.emplace_back(low, low);
          }
        }
        elements.push_back(std::move(set));
        i = close + 1;
        continue;
      }
      // A '[' that opens no set is itself.
    }
    const size_t length = characterAt(i).length;
    literalTail() += text.substr(i, length);
    i += length;
  }
  // MatchAt compares literals by memcmp with the window's folded copy, so they must be stored in
  // folded form.
  for (Element& element : elements)
    if (element.kind == Element::Kind::Literal) element.bytes = folding.Fold(element.bytes);
  // Only stars: the rest of the line from anywhere.
  if (elements.empty()) elements.push_back(Element::Of(Element::Kind::Star));
  // "*abc" arrives here too, since its leading star was dropped: it is searched for just as "abc"
  // is, without MatchAt.
  if (elements.size() == 1 && elements[0].kind == Element::Kind::Literal) {
    pattern.anchor_ = LiteralAnchor(elements[0].bytes, folding);
    pattern.direct_ = pattern.anchor_.keyCount > 0;
    if (!pattern.direct_) pattern.anchor_ = MakeAnchor(elements[0].bytes, nullptr);
    pattern.elements_.clear();
  } else {
    // Matched in the folded copy: the bytes there compare as they are.
    pattern.wildcard_ = true;
    // With exact matching there is no folded copy to wait for; the raw bytes serve.
    pattern.direct_ = folding.kind() == CaseFolding::Kind::Exact;
    // A pattern that begins with '?' or a set gets no anchor, so the search tries MatchAt at one
    // character after another.
    if (elements[0].kind == Element::Kind::Literal)
      pattern.anchor_ = MakeAnchor(elements[0].bytes, nullptr);
  }
  return pattern;
}

SearchPattern::Element SearchPattern::Element::Of(Kind kind) {
  Element element;
  element.kind = kind;
  return element;
}

// ---- The search

class PatternSearch {
 public:
  PatternSearch(TextWindow& window, const SearchPattern& pattern)
      : window_(window), pattern_(pattern) {
    // Clears a break left by an earlier search. A read error is kept: Ensure goes on refusing
    // until the window is opened again.
    window_.stopped_ = false;
  }

  SearchResult Forward(int64_t from, TextMatch& match);
  SearchResult Backward(int64_t from, TextMatch& match);

 private:
  // NeedMore means the held bytes ran out before the outcome was known; MatchAt returns it only
  // while `atEnd` is false.
  enum class Step { Match, NoMatch, NeedMore };
  using Element = SearchPattern::Element;

  // Ensure only says no; this finds out why, and a read error outranks a break.
  SearchResult Ended() const {
    if (window_.error_ != 0) return SearchResult::Failed;
    if (window_.stopped_) return SearchResult::Stopped;
    return SearchResult::NotFound;
  }
  // Has to be called again after each Ensure, which may have moved the bytes or read new ones.
  const unsigned char* Data() {
    return pattern_.direct_ ? window_.Compared(CaseFolding::Exact())
                            : window_.Compared(pattern_.folding_);
  }
  bool InSet(const Element& set, char32_t code) const {
    bool hit = set.any;
    for (const auto& [low, high] : set.ranges)
      if (code >= low && code <= high) hit = true;
    // A '?' in a negated set therefore matches nothing: "[!?]" sets hit and negated alike.
    return hit != set.negated;
  }
  // Tries a match at d[p], of the n bytes held (`atEnd`: no more follow).
  // A star that reaches a line end without a fit of the rest leaves
  // `resume` there: no later start before that line end can match, since
  // it would try fewer places for the rest.
  Step MatchAt(const unsigned char* d, size_t p, size_t n, bool atEnd, size_t& matchEnd,
               size_t& resume) const;
  // A candidate that needs more bytes than the window holds after it: the
  // window moves so that it holds as much as it can after it, and the
  // match is tried once more, as far as that reaches. `resume` as above,
  // as a file offset.
  bool MatchMoved(int64_t at, TextMatch& match, SearchResult& ended, int64_t& resume);

  TextWindow& window_;
  const SearchPattern& pattern_;
};

PatternSearch::Step PatternSearch::MatchAt(const unsigned char* d, size_t p, size_t n, bool atEnd,
                                           size_t& matchEnd, size_t& resume) const {
  const std::vector<Element>& elements = pattern_.elements_;
  const bool utf8 = pattern_.utf8_;
  resume = p + 1;
  size_t i = 0, q = p;
  // Only the last star is ever widened, as earlier ones have taken as little as they could. For
  // "a*bc" in "abxbc" the star starts empty at 1, "bc" fails at 1 and 2 and fits at 3, and the
  // match ends at 5.
  size_t starElement = SIZE_MAX, starAt = 0;
  while (true) {
    if (i == elements.size()) {
      matchEnd = q;
      return Step::Match;
    }
    const Element& element = elements[i];
    bool fits = false;
    switch (element.kind) {
      case Element::Kind::Star:
        if (i + 1 == elements.size()) {
          // A trailing star takes the rest of the line.
          size_t k = q;
          while (k < n && d[k] != '\n' && d[k] != '\r') ++k;
          // Without a line end in sight the length of the match is still open.
          if (k == n && !atEnd) return Step::NeedMore;
          matchEnd = k;
          return Step::Match;
        }
        starElement = i;
        starAt = q;
        ++i;
        continue;
      case Element::Kind::Literal: {
        const size_t length = element.bytes.size();
        // Compares what is held of the literal first: a difference there settles the matter
        // without more bytes, and only a fitting beginning asks for them.
        const size_t have = std::min(length, n - q);
        fits = std::memcmp(d + q, element.bytes.data(), have) == 0;
        if (fits && have < length) {
          if (!atEnd) return Step::NeedMore;
          fits = false;
        }
        if (fits) q += length;
        break;
      }
      case Element::Kind::AnyChar:
      case Element::Kind::Set: {
        if (q >= n) {
          if (!atEnd) return Step::NeedMore;
          break;
        }
        Character c = DecodeAt(d, q, n, utf8);
        if (c.length == 0) {
          if (!atEnd) return Step::NeedMore;
          c = {kMalformed + d[q], 1};
        }
        // Even a negated set such as "[!a]" stops at a line end, so '?' and sets never carry a
        // match into the next line.
        if (IsLineEnd(c.code)) break;
        fits = element.kind == Element::Kind::AnyChar || InSet(element, c.code);
        if (fits) q += c.length;
        break;
      }
    }
    if (fits) {
      ++i;
      continue;
    }
    // The last star takes one character more, never a line end.
    if (starElement == SIZE_MAX) return Step::NoMatch;
    if (starAt >= n) {
      if (!atEnd) return Step::NeedMore;
      // At the end of the source later starts need not be tried either, as the star has covered
      // what was left.
      resume = n;
      return Step::NoMatch;
    }
    Character c = DecodeAt(d, starAt, n, utf8);
    if (c.length == 0) {
      if (!atEnd) return Step::NeedMore;
      c = {kMalformed + d[starAt], 1};
    }
    if (IsLineEnd(c.code)) {
      resume = starAt;
      return Step::NoMatch;
    }
    // The star grows by a whole character, so the rest is never tried in the middle of a UTF-8
    // sequence.
    starAt += c.length;
    q = starAt;
    i = starElement + 1;
  }
}

bool PatternSearch::MatchMoved(int64_t at, TextMatch& match, SearchResult& ended, int64_t& resume) {
  resume = at + 1;
  // A full step is the longest length Ensure grants. When it fails without an error or a break,
  // `ended` stays NotFound and the caller goes on from `resume`.
  if (!window_.Ensure(at, kTextWindowStep)) {
    ended = Ended();
    return false;
  }
  const unsigned char* d = Data();
  // The window may have moved, so the place is worked out again from the file offset.
  const size_t p = static_cast<size_t>(at - window_.base_);
  size_t end = 0, after = 0;
  // Passing true for atEnd rules out another NeedMore, which could otherwise ask for ever on an
  // endless line; a trailing star then ends where the held bytes do.
  const Step step = MatchAt(d, p, window_.valid_, true, end, after);
  resume = window_.base_ + static_cast<int64_t>(after);
  if (step != Step::Match) return false;
  match = {at, end - p};
  return true;
}

SearchResult PatternSearch::Forward(int64_t from, TextMatch& match) {
  const SearchPattern::Anchor& anchor = pattern_.anchor_;
  const bool wildcard = pattern_.wildcard_;
  // With an anchor of 5 bytes overlap is 4: after a window of 1000 bytes at base 0 the search goes
  // on at 996, the first start whose anchor could not lie whole in it.
  const size_t overlap = anchor.empty() ? 0 : anchor.size() - 1;
  int64_t pos = std::max<int64_t>(from, 0);
  while (true) {
    if (!window_.Ensure(pos, overlap + 1)) return Ended();
    const unsigned char* d = Data();
    const int64_t base = window_.base_;
    const size_t n = window_.valid_;
    const size_t start = static_cast<size_t>(pos - base);
    bool moved = false;
    for (size_t p = start; p < n;) {
      size_t c = p;
      if (!anchor.empty()) {
        const unsigned char* hit = FindForward(d + p, d + n, anchor);
        if (!hit) break;
        c = static_cast<size_t>(hit - d);
        if (!wildcard) {
          match = {base + static_cast<int64_t>(c), anchor.size()};
          return SearchResult::Found;
        }
      } else if (pattern_.utf8_ && IsContinuation(d[c])) {
        ++p;
        continue;
      }
      size_t end = 0, resume = 0;
      const Step step = MatchAt(d, c, n, window_.endInside_, end, resume);
      if (step == Step::Match) {
        match = {base + static_cast<int64_t>(c), end - c};
        return SearchResult::Found;
      }
      if (step == Step::NeedMore) {
        const int64_t at = base + static_cast<int64_t>(c);
        SearchResult ended = SearchResult::NotFound;
        int64_t after = 0;
        if (MatchMoved(at, match, ended, after)) return SearchResult::Found;
        // Anything but NotFound is a read error or a break and ends the search; a mere mismatch
        // goes on from `after`.
        if (ended != SearchResult::NotFound) return ended;
        pos = after;
        moved = true;
        break;
      }
      // `resume` may lie far ahead, at the line end a star ran into, which spares a long line from
      // being scanned again for each of its starts.
      p = resume;
    }
    if (moved) continue;
    if (window_.endInside_) return SearchResult::NotFound;
    // What begins in the last `overlap` bytes may go on after the window.
    pos = base + static_cast<int64_t>(std::max(start, n - std::min(n, overlap)));
  }
}

// Finds the last match that starts before `from`. `limit` only moves down: to a candidate that was
// given up, to the window's base, or once to the end of the source when `from` lies beyond it.
SearchResult PatternSearch::Backward(int64_t from, TextMatch& match) {
  const SearchPattern::Anchor& anchor = pattern_.anchor_;
  const bool wildcard = pattern_.wildcard_;
  const size_t need = anchor.empty() ? 1 : anchor.size();
  int64_t limit = from;  // matches start before it
  while (limit > 0) {
    // Asks for the byte before the limit together with a whole anchor, so one that crosses the
    // seam between two windows is seen in one piece.
    if (!window_.Ensure(limit - 1, need, true)) {
      if (window_.error_ != 0 || window_.stopped_) return Ended();
      // Before what a stream still holds: gone.
      if (limit - 1 < window_.base_) return SearchResult::NotFound;
      // From beyond the end: from the end.
      const int64_t end = window_.End();
      if (end < 0) return Ended();
      if (end >= limit) return SearchResult::NotFound;  // before what a stream holds
      limit = end;
      continue;
    }
    const unsigned char* d = Data();
    const int64_t base = window_.base_;
    const size_t n = window_.valid_;
    size_t e = static_cast<size_t>(std::min<int64_t>(limit - base, static_cast<int64_t>(n)));
    bool moved = false;
    while (e > 0) {
      size_t c = e - 1;
      if (!anchor.empty()) {
        // Only the start must lie before e; the anchor itself may run on to the end of the held
        // bytes, so a match that reaches over `from` is found.
        const unsigned char* hit = FindBackward(d, d + e, d + n, anchor);
        if (!hit) break;
        c = static_cast<size_t>(hit - d);
        if (!wildcard) {
          match = {base + static_cast<int64_t>(c), anchor.size()};
          return SearchResult::Found;
        }
      } else if (pattern_.utf8_ && IsContinuation(d[c])) {
        e = c;
        continue;
      }
      size_t end = 0, resume = 0;
      const Step step = MatchAt(d, c, n, window_.endInside_, end, resume);
      if (step == Step::Match) {
        match = {base + static_cast<int64_t>(c), end - c};
        return SearchResult::Found;
      }
      if (step == Step::NeedMore) {
        const int64_t at = base + static_cast<int64_t>(c);
        SearchResult ended = SearchResult::NotFound;
        int64_t after = 0;
        if (MatchMoved(at, match, ended, after)) return SearchResult::Found;
        if (ended != SearchResult::NotFound) return ended;
        // The candidate itself is ruled out now. MatchMoved's `after` points forward and is of no
        // use in this direction.
        limit = at;
        moved = true;
        break;
      }
      e = c;
    }
    if (moved) continue;
    if (base == 0) return SearchResult::NotFound;
    limit = base;
  }
  return SearchResult::NotFound;
}

// Forward accepts a match at `from` itself, backward only one that starts before it: passing the
// offset of the last match finds the previous one.
SearchResult FindText(TextWindow& window, const SearchPattern& pattern, int64_t from, bool backward,
                      TextMatch& match) {
  if (!window.allocated()) return SearchResult::Failed;
  PatternSearch search(window, pattern);
  return backward ? search.Backward(from, match) : search.Forward(from, match);
}

// ---- The window

TextWindow::TextWindow() : raw_(new (std::nothrow) unsigned char[kTextWindowSize]) {}

TextWindow::~TextWindow() = default;

// Starts over at offset 0 and fills the window; the buffers and the progress function are kept.
// Nothing in this class closes `fd`, so it stays the caller's.
int TextWindow::Open(int fd, bool seekable) {
  fd_ = fd;
  seekable_ = seekable;
  base_ = 0;
  valid_ = 0;
  endInside_ = false;
  error_ = 0;
  stopped_ = false;
  foldedValid_ = false;
  linesBefore_ = 0;
  anchorOffset_ = 0;
  anchorLine_ = 0;
  if (!raw_) return ENOMEM;
  if (!Fill()) return error_;
  // Files with CR LF count by their LF, so each line counts once. CR serves only when the first
  // window holds no LF at all.
  terminator_ = std::memchr(raw_.get(), '\n', valid_) ? '\n' : '\r';
  return 0;
}

bool TextWindow::ReadAt(unsigned char* into, size_t size, int64_t offset, size_t& got) {
  got = 0;
  while (true) {
    // A stream ignores the offset and gives what comes next, so callers must ask for the bytes
    // right after the last ones read.
    const ssize_t read =
        seekable_ ? platform::ReadAt(fd_, into, size, offset) : platform::ReadSome(fd_, into, size);
    if (read >= 0) {
      got = static_cast<size_t>(read);
      return true;
    }
    if (errno != EINTR) {
      error_ = errno;
      return false;
    }
    // A break arrived while a pipe was read: the progress function sees it.
    if (progress_ && !progress_()) {
      stopped_ = true;
      return false;
    }
  }
}

// Appends after valid_ until the window is full or the end is met. A short read from a stream is
// no end: reading goes on until a read gives nothing.
bool TextWindow::Fill() {
  while (valid_ < kTextWindowSize && !endInside_) {
    if (progress_ && !progress_()) {
      stopped_ = true;
      return false;
    }
    const size_t wanted = kTextWindowSize - valid_;
    size_t got = 0;
    if (!ReadAt(raw_.get() + valid_, wanted, base_ + static_cast<int64_t>(valid_), got))
      return false;
    if (got == 0) {
      endInside_ = true;
      break;
    }
    const size_t before = valid_;
    valid_ += got;
    // Only the new bytes are folded, so a window filled by many small reads is not folded over and
    // over.
    if (foldedValid_) Refold(before, valid_);
    // A file gives less than asked for only at its end.
    if (seekable_ && got < wanted) endInside_ = true;
  }
  return true;
}

// When the old bytes ended in C3, Apply left it alone; once A9 has arrived, starting one byte
// earlier lets the pair be folded together.
void TextWindow::Refold(size_t from, size_t to) {
  // A character cut by the old end of the bytes is folded whole now.
  if (from > 0 && folding_.kind() == CaseFolding::Kind::Utf8 && IsTwoByteLead(raw_[from - 1]))
    --from;
  folding_.Apply(raw_.get(), folded_.get(), from, to, valid_);
}

const unsigned char* TextWindow::Compared(const CaseFolding& folding) {
  if (folding.kind() == CaseFolding::Kind::Exact) return raw_.get();
  if (!folded_) {
    folded_.reset(new (std::nothrow) unsigned char[kTextWindowSize]);
    if (!folded_) return raw_.get();  // then case matters after all
  }
  // The copy is kept between calls: Fill and the slides keep it up to date, so only a different
  // folding or a newly opened source needs the whole window folded.
  if (!foldedValid_ || !(folding_ == folding)) {
    folding_ = folding;
    folding_.Apply(raw_.get(), folded_.get(), 0, valid_, valid_);
    foldedValid_ = true;
  }
  return folded_.get();
}

// Needs a full window, which Ensure sees to: the upper of its two steps moves down and the lower
// one is dropped.
bool TextWindow::SlideForward() {
  // The line ends about to be dropped now lie before the window, so they must be counted before
  // the bytes are overwritten. A negative count means unknown and stays so.
  if (linesBefore_ >= 0)
    linesBefore_ += static_cast<int64_t>(CountByte(raw_.get(), kTextWindowStep, terminator_));
  std::memmove(raw_.get(), raw_.get() + kTextWindowStep, kTextWindowStep);
  if (foldedValid_) std::memmove(folded_.get(), folded_.get() + kTextWindowStep, kTextWindowStep);
  base_ += static_cast<int64_t>(kTextWindowStep);
  valid_ = kTextWindowStep;
  return Fill();
}

// Needs a seekable source and a base of at least one step. base_ is a multiple of the step
// throughout, so a window that does not start at 0 has that room.
bool TextWindow::SlideBack() {
  if (progress_ && !progress_()) {
    stopped_ = true;
    return false;
  }
  const size_t keep = std::min(valid_, kTextWindowStep);
  std::memmove(raw_.get() + kTextWindowStep, raw_.get(), keep);
  if (foldedValid_) std::memmove(folded_.get() + kTextWindowStep, folded_.get(), keep);
  // The end stays inside only if nothing is pushed out at the top, that is when no more than one
  // step was held.
  endInside_ = endInside_ && valid_ <= kTextWindowStep;
  base_ -= static_cast<int64_t>(kTextWindowStep);
  valid_ = kTextWindowStep + keep;
  size_t done = 0;
  while (done < kTextWindowStep) {
    size_t got = 0;
    if (!ReadAt(raw_.get() + done, kTextWindowStep - done, base_ + static_cast<int64_t>(done), got))
      return false;
    if (got == 0) {
      error_ = EIO;  // the file shrank under the window
      return false;
    }
    done += got;
  }
  if (linesBefore_ >= 0)
    linesBefore_ -= static_cast<int64_t>(CountByte(raw_.get(), kTextWindowStep, terminator_));
  // Only the step just read needs folding; giving valid_ as the limit lets a two-byte character
  // across the seam be folded whole.
  if (foldedValid_) folding_.Apply(raw_.get(), folded_.get(), 0, kTextWindowStep, valid_);
  return true;
}

// Drops the window and reads a new one whose base is `offset` rounded down to a step. With steps
// of S, offset 5S + 10 gives base 5S, or 4S when searching backwards if the wanted bytes still
// fit.
bool TextWindow::Jump(int64_t offset, size_t length, bool backward) {
  const int64_t step = static_cast<int64_t>(kTextWindowStep);
  int64_t base = offset / step * step;
  // Searching backwards, the room before the offset is what is read next.
  if (backward && base >= step && (offset - base) + static_cast<int64_t>(length) <= step)
    base -= step;
  base_ = base;
  // A folded copy need not be marked stale: with valid_ at 0, Fill folds everything it reads from
  // the start.
  valid_ = 0;
  endInside_ = false;
  // The line ends before an arbitrary base are unknown, which LineNumber then makes up for by
  // other means.
  linesBefore_ = base == 0 ? 0 : -1;
  if (!Fill()) return false;
  if (valid_ > 0 || base_ == 0) return true;
  // The source ends before the offset: the window holds its last part.
  platform::FileVersion version;
  const int64_t size = platform::VersionOf(fd_, version) ? static_cast<int64_t>(version.size) : 0;
  // size - 1 keeps the last byte in the window: a file of exactly 3S bytes gives base 2S, where 3S
  // would be empty again.
  base = size > 0 ? (size - 1) / step * step : 0;
  // A size that does not lead back before the empty place is of no help, so the window goes to the
  // start.
  if (base >= base_) base = 0;
  if (backward && base >= step) base -= step;
  base_ = base;
  endInside_ = false;
  linesBefore_ = base == 0 ? 0 : -1;
  if (!Fill()) return false;
  // The window ends where the file did a moment ago: that is its end.
  if (base_ + static_cast<int64_t>(valid_) >= size) endInside_ = true;
  return true;
}

// Moves the window until it holds `length` bytes from `offset`, or fewer when the source ends
// first. False means an error, a break, an offset at or past the end, or one a stream has already
// dropped. A success may have changed base_, so callers must recompute their indexes.
bool TextWindow::Ensure(int64_t offset, size_t length, bool backward) {
  if (offset < 0 || !raw_ || error_ != 0) return false;
  // With one step at most, the wanted bytes fit into the two steps of the window wherever in a
  // step they begin.
  length = std::clamp<size_t>(length, 1, kTextWindowStep);
  while (true) {
    const int64_t end = base_ + static_cast<int64_t>(valid_);
    if (offset >= base_ && offset < end &&
        (offset + static_cast<int64_t>(length) <= end || endInside_))
      return true;
    if (offset >= base_) {
      if (endInside_) return false;
      if (valid_ < kTextWindowSize) {  // a read came short before
        if (!Fill()) return false;
        continue;
      }
      // Sliding reads one step at a time, so it pays only for near offsets. A stream has no choice
      // and reads through everything in between.
      if (seekable_ && offset >= end + static_cast<int64_t>(kTextWindowStep)) {
        if (!Jump(offset, length, backward)) return false;
      } else if (!SlideForward()) {
        return false;
      }
      continue;
    }
    if (!seekable_) return false;
    if (offset >= base_ - static_cast<int64_t>(kTextWindowStep)) {
      if (!SlideBack()) return false;
    } else if (!Jump(offset, length, backward)) {
      return false;
    }
  }
}

// For a seekable source this goes straight to the last byte and then confirms the end by reading;
// a stream is read through, which drops its earlier bytes. Returns -1 on an error or a break.
int64_t TextWindow::End() {
  if (seekable_) {
    platform::FileVersion version;
    if (platform::VersionOf(fd_, version) && version.size > 0)
      Ensure(static_cast<int64_t>(version.size) - 1, 1, true);
  }
  while (!endInside_) {
    if (error_ != 0 || stopped_) return -1;
    // The byte at the end of the window is asked for to make it read on; a refusal that has set
    // endInside_ is the answer wanted, not a failure.
    if (!Ensure(base_ + static_cast<int64_t>(valid_), 1) && !endInside_) return -1;
  }
  return base_ + static_cast<int64_t>(valid_);
}

// Leaves the window where it is. Looks for the last terminator before `offset`, not at it: in
// "abc\ndef" offset 6 gives 4, and offset 4 gives 4 again.
int64_t TextWindow::LineStart(int64_t offset) {
  if (offset <= 0 || !raw_) return 0;
  const int64_t end = base_ + static_cast<int64_t>(valid_);
  int64_t to = offset;
  if (offset > base_ && offset <= end) {
    const void* found = memrchr(raw_.get(), terminator_, static_cast<size_t>(offset - base_));
    if (found) return base_ + (static_cast<const unsigned char*>(found) - raw_.get()) + 1;
    to = base_;
  }
  if (to <= 0) return 0;
  // A stream cannot go back, so the first byte still held passes for the start of the line.
  if (!seekable_) return std::min(base_, offset);
  if (!scratch_) scratch_.reset(new (std::nothrow) unsigned char[kScratchSize]);
  // Without the buffer the best known answer is given: a place inside the line, not its true
  // start.
  if (!scratch_) return to;
  while (to > 0) {
    const int64_t from = std::max<int64_t>(0, to - static_cast<int64_t>(kScratchSize));
    const size_t size = static_cast<size_t>(to - from);
    const ssize_t got = platform::ReadAt(fd_, scratch_.get(), size, from);
    if (got != static_cast<ssize_t>(size)) return to;  // cannot look further back
    const void* found = memrchr(scratch_.get(), terminator_, size);
    if (found) return from + (static_cast<const unsigned char*>(found) - scratch_.get()) + 1;
    to = from;
  }
  return 0;
}

// Returns -1 when no further line begins, which includes a source that ends right after its last
// terminator. Unlike LineStart this may move the window.
int64_t TextWindow::NextLineStart(int64_t offset) {
  int64_t at = std::max<int64_t>(offset, 0);
  while (true) {
    if (!Ensure(at, 1)) return -1;
    const size_t i = static_cast<size_t>(at - base_);
    const void* found = std::memchr(raw_.get() + i, terminator_, valid_ - i);
    if (found) {
      // Made into a file offset before Ensure is called, which may move the bytes `found` points
      // to.
      const int64_t next = base_ + (static_cast<const unsigned char*>(found) - raw_.get()) + 1;
      return Ensure(next, 1) ? next : -1;
    }
    at = base_ + static_cast<int64_t>(valid_);
  }
}

// Counts the terminators in [from, to) through the scratch buffer, leaving the window alone. A
// source that ends early gives the count so far; -1 stands for an error or a break.
int64_t TextWindow::CountTerminators(int64_t from, int64_t to) {
  if (!scratch_) scratch_.reset(new (std::nothrow) unsigned char[kScratchSize]);
  if (!scratch_) return -1;
  int64_t count = 0;
  while (from < to) {
    if (progress_ && !progress_()) {
      stopped_ = true;
      return -1;
    }
    const size_t size = static_cast<size_t>(std::min<int64_t>(to - from, kScratchSize));
    const ssize_t got = platform::ReadAt(fd_, scratch_.get(), size, from);
    if (got <= 0) return got < 0 ? -1 : count;
    count += static_cast<int64_t>(CountByte(scratch_.get(), static_cast<size_t>(got), terminator_));
    from += got;
  }
  return count;
}

int64_t TextWindow::LineNumber(int64_t offset) {
  if (!raw_) return -1;
  offset = std::max<int64_t>(offset, 0);
  const int64_t end = base_ + static_cast<int64_t>(valid_);
  const bool inWindow = offset >= base_ && offset <= end;
  int64_t line = -1;
  // The ways are tried from cheap to dear: from the last answer within the window, from the
  // window's base when its count is known, and last by reading the file between the two offsets.
  if (inWindow && anchorOffset_ >= base_ && anchorOffset_ <= end) {
    const int64_t low = std::min(offset, anchorOffset_), high = std::max(offset, anchorOffset_);
    const auto between = static_cast<int64_t>(
        CountByte(raw_.get() + (low - base_), static_cast<size_t>(high - low), terminator_));
    line = offset >= anchorOffset_ ? anchorLine_ + between : anchorLine_ - between;
  } else if (inWindow && linesBefore_ >= 0) {
    line = linesBefore_ + static_cast<int64_t>(CountByte(
                              raw_.get(), static_cast<size_t>(offset - base_), terminator_));
  } else if (seekable_) {
    const int64_t low = std::min(offset, anchorOffset_), high = std::max(offset, anchorOffset_);
    const int64_t between = CountTerminators(low, high);
    if (between >= 0)
      line = offset >= anchorOffset_ ? anchorLine_ + between : anchorLine_ - between;
  }
  if (line >= 0) {
    anchorOffset_ = offset;
    anchorLine_ = line;
  }
  return line;
}

// The view points into the window and holds only until the window moves. Text longer than `limit`
// is cut there.
std::string_view TextWindow::LineText(int64_t lineStart, size_t limit) {
  if (!seekable_ && lineStart < base_) lineStart = base_;
  if (limit == 0 || !Ensure(lineStart, limit)) return {};
  const size_t i = static_cast<size_t>(lineStart - base_);
  size_t n = std::min(valid_ - i, limit);
  const unsigned char* p = raw_.get() + i;
  if (const void* lf = std::memchr(p, '\n', n))
    n = static_cast<size_t>(static_cast<const unsigned char*>(lf) - p);
  // Searches only what lies before the LF, so the earlier line end wins: "ab\r\ncd" gives "ab".
  if (const void* cr = std::memchr(p, '\r', n))
    n = static_cast<size_t>(static_cast<const unsigned char*>(cr) - p);
  return std::string_view(reinterpret_cast<const char*>(p), n);
}

// Returns 0 or an errno value, EINTR standing for a break. The caller owns `spooled` on success;
// it is -1 on every failure.
int SpoolStream(int fd, int& spooled, const std::function<bool()>& progress) {
  spooled = -1;
  // Closed again on every way out, a break through `progress` included.
  struct Spool {
    int fd;
    ~Spool() {
      if (fd >= 0) platform::CloseHandle(fd);
    }
  } out{platform::CreateAnonymousFile("crvn-input")};
  if (out.fd < 0) return errno;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kTextWindowStep]);
  if (!buffer) return ENOMEM;
  while (true) {
    if (progress && !progress()) return EINTR;
    const ssize_t got = platform::ReadSome(fd, buffer.get(), kTextWindowStep);
    if (got < 0) {
      // An interrupted read goes round the loop again, so `progress` decides whether it was a
      // break.
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) break;
    if (!platform::WriteAll(out.fd, std::string_view(buffer.get(), static_cast<size_t>(got))))
      return errno;
  }
  spooled = out.fd;
  // Clearing the field hands the descriptor over; the destructor would close it otherwise.
  out.fd = -1;
  return 0;
}

}  // namespace crvn
