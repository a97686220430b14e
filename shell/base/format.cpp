// The shell's formatter and scanner.
//
// Formatter details that the dialect leaves open, settled here:
// - The width is a signed count: "-" left-justifies, "+" is the explicit
//   (default) right justification; a negative "*" width also left-justifies.
// - "0" pads numbers with zeros after the sign. As in C, it is ignored when
//   the number is left-justified or has a precision; text always pads with
//   blanks.
// - A precision is a minimum digit count for numbers (precision 0 prints no
//   digits for the value 0) and a maximum character count for text. A
//   negative precision counts as none.
// - L groups the digits with the country thousands separator (none when the
//   separator is NUL); zero padding from the width is not grouped.
// - An unknown conversion character is copied alone; it takes no argument and
//   no padding. A format that ends inside a conversion prints nothing more.
// - A missing argument, or one of the wrong kind (text for a number, a number
//   for text), prints nothing for that conversion, padding included. The
//   conversion still uses up its arguments, so the ones after stay in step.

#include "shell/base/format.h"

#include <algorithm>
#include <array>

#include "shell/base/country.h"

namespace crvn {

namespace {

// Widths and precisions above this never fit the buffer; clamping them keeps
// the work bounded.
constexpr int kMaxField = static_cast<int>(kFormatBufferSize);

// The output text, cut at kFormatBufferSize - 1 bytes.
class Sink {
 public:
  explicit Sink(std::string& out) : out_(out) { out_.clear(); }

  void Put(char c) {
    if (out_.size() < kCap) out_.push_back(c);
  }
  void Put(std::string_view text) { out_.append(text.substr(0, Room())); }
  void Fill(char c, size_t count) { out_.append(std::min(count, Room()), c); }
  size_t Size() const { return out_.size(); }

 private:
  static constexpr size_t kCap = kFormatBufferSize - 1;
  size_t Room() const { return kCap - std::min(out_.size(), kCap); }

  std::string& out_;
};

class ArgList {
 public:
  explicit ArgList(std::span<const FmtArg> args) : args_(args) {}
  // The next argument, or null when they are used up.
  const FmtArg* Next() { return next_ < args_.size() ? &args_[next_++] : nullptr; }

 private:
  std::span<const FmtArg> args_;
  size_t next_ = 0;
};

struct Spec {
  bool left = false;
  bool zero = false;
  bool group = false;
  bool broken = false;  // a "*" argument was missing or not a number
  int width = 0;
  int precision = -1;  // none
};

int ClampField(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, -kMaxField, kMaxField));
}

// Reads decimal digits at `pos`, clamped to kMaxField.
int ReadCount(std::string_view format, size_t& pos) {
  int value = 0;
  while (pos < format.size() && format[pos] >= '0' && format[pos] <= '9') {
    value = std::min(value * 10 + (format[pos] - '0'), kMaxField);
    ++pos;
  }
  return value;
}

// Reads a "*" value: a number argument, clamped.
int StarValue(ArgList& args, Spec& spec) {
  const FmtArg* arg = args.Next();
  if (arg == nullptr || arg->kind != FmtArg::Kind::Number) {
    spec.broken = true;
    return 0;
  }
  return ClampField(arg->number);
}

void Pad(Sink& sink, const Spec& spec, std::string_view body) {
  const size_t pad = spec.width > 0 && body.size() < static_cast<size_t>(spec.width)
                         ? spec.width - body.size()
                         : 0;
  if (!spec.left) sink.Fill(' ', pad);
  sink.Put(body);
  if (spec.left) sink.Fill(' ', pad);
}

void PutNumber(Sink& sink, const Spec& spec, bool negative, uint64_t magnitude, bool hex) {
  // Digits, least significant first; built reversed and turned at the end.
  std::string digits;
  const unsigned base = hex ? 16 : 10;
  while (magnitude != 0) {
    digits.push_back("0123456789ABCDEF"[magnitude % base]);
    magnitude /= base;
  }
  if (spec.precision < 0) {
    if (digits.empty()) digits.push_back('0');
  } else if (digits.size() < static_cast<size_t>(spec.precision)) {
    digits.append(spec.precision - digits.size(), '0');
  }
  const char separator = gCountry.thousands;
  if (spec.group && separator != '\0') {
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
      if (i != 0 && i % 3 == 0) grouped.push_back(separator);
      grouped.push_back(digits[i]);
    }
    digits.swap(grouped);
  }
  std::reverse(digits.begin(), digits.end());

  const size_t length = digits.size() + (negative ? 1 : 0);
  const size_t pad =
      spec.width > 0 && length < static_cast<size_t>(spec.width) ? spec.width - length : 0;
  if (spec.left) {
    if (negative) sink.Put('-');
    sink.Put(digits);
    sink.Fill(' ', pad);
  } else if (spec.zero && spec.precision < 0) {
    if (negative) sink.Put('-');
    sink.Fill('0', pad);
    sink.Put(digits);
  } else {
    sink.Fill(' ', pad);
    if (negative) sink.Put('-');
    sink.Put(digits);
  }
}

void PutSigned(Sink& sink, const Spec& spec, int64_t value) {
  // The magnitude is taken in unsigned arithmetic so INT64_MIN works too.
  const bool negative = value < 0;
  const uint64_t magnitude =
      negative ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  PutNumber(sink, spec, negative, magnitude, false);
}

// Formats one conversion whose specification and arguments are read.
void Convert(Sink& sink, const Spec& spec, char conversion, ArgList& args) {
  if (conversion == 'n') {
    if (!spec.broken) PutSigned(sink, spec, static_cast<int64_t>(sink.Size()));
    return;
  }
  const FmtArg* arg = args.Next();
  if (spec.broken || arg == nullptr) return;
  const bool isNumber = arg->kind == FmtArg::Kind::Number;
  switch (conversion) {
    case 'd':
      if (isNumber) PutSigned(sink, spec, static_cast<int32_t>(arg->number));
      break;
    case 'u':
      if (isNumber) PutNumber(sink, spec, false, static_cast<uint32_t>(arg->number), false);
      break;
    case 'x':
      if (isNumber) PutNumber(sink, spec, false, static_cast<uint32_t>(arg->number), true);
      break;
    case 'q':
      if (isNumber) PutSigned(sink, spec, arg->number);
      break;
    case 'c':
      if (isNumber) {
        const char c = static_cast<char>(arg->number);
        Pad(sink, spec, std::string_view(&c, 1));
      }
      break;
    case 's':
      if (!isNumber) {
        std::string_view text = arg->text;
        if (spec.precision >= 0) text = text.substr(0, spec.precision);
        Pad(sink, spec, text);
      }
      break;
    default: break;
  }
}

bool IsConversion(char c) {
  return c == 'c' || c == 'd' || c == 'u' || c == 'x' || c == 's' || c == 'q' || c == 'n';
}

}  // namespace

int FormatArgs(std::string& out, std::string_view format, std::span<const FmtArg> args) {
  Sink sink(out);
  ArgList list(args);
  size_t pos = 0;
  while (pos < format.size()) {
    const char c = format[pos++];
    if (c != '%') {
      sink.Put(c);
      continue;
    }
    Spec spec;
    const auto at = [&](char wanted) { return pos < format.size() && format[pos] == wanted; };

    // Width: [-|+] [0] (digits | *)
    if (at('-')) {
      spec.left = true;
      ++pos;
    } else if (at('+')) {
      ++pos;
    }
    if (at('0')) {
      spec.zero = true;
      ++pos;
    }
    if (at('*')) {
      ++pos;
      const int width = StarValue(list, spec);
      if (width < 0) spec.left = true;
      spec.width = width < 0 ? -width : width;
    } else {
      spec.width = ReadCount(format, pos);
    }

    // Precision: . [-|+] (digits | *)
    if (at('.')) {
      ++pos;
      bool negative = false;
      if (at('-')) {
        negative = true;
        ++pos;
      } else if (at('+')) {
        ++pos;
      }
      int precision = 0;
      if (at('*')) {
        ++pos;
        precision = StarValue(list, spec);
      } else {
        precision = ReadCount(format, pos);
      }
      if (negative) precision = -precision;
      spec.precision = precision < 0 ? -1 : precision;
    }

    if (at('L')) {
      spec.group = true;
      ++pos;
    }
    if (at('F') || at('l')) ++pos;
    if (pos >= format.size()) break;

    const char conversion = format[pos++];
    if (IsConversion(conversion)) {
      Convert(sink, spec, conversion, list);
    } else {
      sink.Put(conversion);  // "%%" and any other character
    }
  }
  return static_cast<int>(sink.Size());
}

// Scanner details settled here:
// - A blank or tab in the format matches any run of blanks and tabs in the
//   text, including none; any other character but "%" must match exactly.
// - "%%" matches a "%" in the text.
// - A width counts the characters a conversion reads (a sign included, the
//   blanks skipped before a number or "s" not). "c" reads one character by
//   default, up to the width otherwise, and needs at least one.
// - A conversion that reads nothing ends the scan: a number without digits,
//   an empty "s" or set, a "c" at the end of the text. So does an unknown
//   conversion or a set without its closing "]".
// - Numbers wrap modulo 2^32 rather than saturate.
// - A conversion whose target is missing or of an unsuitable kind still reads
//   its characters but is not counted.
namespace {

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return text_[pos_]; }
  size_t Pos() const { return pos_; }
  void Advance(size_t count = 1) { pos_ += count; }
  void SetPos(size_t pos) { pos_ = pos; }
  std::string_view Slice(size_t from) const { return text_.substr(from, pos_ - from); }

  void SkipBlanks() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t')) ++pos_;
  }

  // Reads digits of `base` up to `limit` characters; false when none.
  bool ReadDigits(unsigned base, size_t limit, uint32_t& value) {
    size_t count = 0;
    value = 0;
    while (count < limit && !AtEnd()) {
      const int digit = DigitValue(Peek());
      if (digit < 0 || static_cast<unsigned>(digit) >= base) break;
      value = value * base + static_cast<uint32_t>(digit);
      ++pos_;
      ++count;
    }
    return count != 0;
  }

 private:
  static int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  std::string_view text_;
  size_t pos_ = 0;
};

using ByteSet = std::array<bool, 256>;

// Parses a set after its "[" at `pos`; on success `pos` is past the "]".
bool ParseSet(std::string_view format, size_t& pos, ByteSet& set) {
  bool complement = false;
  if (pos < format.size() && format[pos] == '^') {
    complement = true;
    ++pos;
  }
  ByteSet members{};
  const size_t first = pos;
  for (;;) {
    if (pos >= format.size()) return false;
    const auto c = static_cast<unsigned char>(format[pos]);
    if (c == ']' && pos != first) break;  // a "]" first is a member
    if (pos + 2 < format.size() && format[pos + 1] == '-' && format[pos + 2] != ']') {
      const auto last = static_cast<unsigned char>(format[pos + 2]);
      for (unsigned b = c; b <= last; ++b) members[b] = true;
      pos += 3;
    } else {
      members[c] = true;
      ++pos;
    }
  }
  ++pos;
  for (size_t b = 0; b < set.size(); ++b) set[b] = members[b] != complement;
  return true;
}

bool StoreNumber(const ScanArg* target, uint32_t bits) {
  if (target == nullptr) return false;
  switch (target->kind) {
    case ScanArg::Kind::Int:
      *static_cast<int32_t*>(target->target) = static_cast<int32_t>(bits);
      return true;
    case ScanArg::Kind::UInt: *static_cast<uint32_t*>(target->target) = bits; return true;
    default: return false;
  }
}

bool StoreText(const ScanArg* target, std::string_view text, bool allowChar) {
  if (target == nullptr) return false;
  if (target->kind == ScanArg::Kind::Text) {
    static_cast<std::string*>(target->target)->assign(text);
    return true;
  }
  if (allowChar && target->kind == ScanArg::Kind::Char) {
    *static_cast<char*>(target->target) = text.front();
    return true;
  }
  return false;
}

}  // namespace

int ScanArgs(std::string_view text, std::string_view format, std::span<const ScanArg> args) {
  Scanner in(text);
  size_t nextArg = 0;
  int assigned = 0;
  size_t pos = 0;
  while (pos < format.size()) {
    const char c = format[pos++];
    if (c == ' ' || c == '\t') {
      in.SkipBlanks();
      continue;
    }
    if (c != '%' || (pos < format.size() && format[pos] == '%')) {
      if (c == '%') ++pos;
      if (in.AtEnd() || in.Peek() != c) break;
      in.Advance();
      continue;
    }

    bool suppress = false;
    if (pos < format.size() && format[pos] == '*') {
      suppress = true;
      ++pos;
    }
    size_t width = 0;
    while (pos < format.size() && format[pos] >= '0' && format[pos] <= '9') {
      width = std::min<size_t>(width * 10 + (format[pos] - '0'), text.size() + 1);
      ++pos;
    }
    if (pos < format.size() && (format[pos] == 'F' || format[pos] == 'l')) ++pos;
    if (pos >= format.size()) break;
    const char conversion = format[pos++];
    const size_t limit = width == 0 ? text.size() : width;

    ByteSet set{};
    if (conversion == '[' && !ParseSet(format, pos, set)) break;

    const ScanArg* target = nullptr;
    if (!suppress && nextArg < args.size()) target = &args[nextArg];
    if (!suppress) ++nextArg;

    bool stored = false;
    switch (conversion) {
      case 'd': {
        in.SkipBlanks();
        const size_t start = in.Pos();
        bool negative = false;
        size_t room = limit;
        if (!in.AtEnd() && (in.Peek() == '-' || in.Peek() == '+')) {
          negative = in.Peek() == '-';
          in.Advance();
          --room;
        }
        uint32_t value = 0;
        if (!in.ReadDigits(10, room, value)) {
          in.SetPos(start);
          return assigned;
        }
        stored = StoreNumber(target, negative ? 0u - value : value);
        break;
      }
      case 'u':
      case 'x': {
        in.SkipBlanks();
        uint32_t value = 0;
        if (!in.ReadDigits(conversion == 'x' ? 16 : 10, limit, value)) return assigned;
        stored = StoreNumber(target, value);
        break;
      }
      case 'n': stored = StoreNumber(target, static_cast<uint32_t>(in.Pos())); break;
      case 'c': {
        const size_t start = in.Pos();
        const size_t count = std::min(width == 0 ? size_t{1} : width, text.size() - start);
        if (count == 0) return assigned;
        in.Advance(count);
        stored = StoreText(target, in.Slice(start), true);
        break;
      }
      case 's': {
        in.SkipBlanks();
        const size_t start = in.Pos();
        while (in.Pos() - start < limit && !in.AtEnd() && in.Peek() != ' ' && in.Peek() != '\t') {
          in.Advance();
        }
        if (in.Pos() == start) return assigned;
        stored = StoreText(target, in.Slice(start), false);
        break;
      }
      case '[': {
        const size_t start = in.Pos();
        while (in.Pos() - start < limit && !in.AtEnd() &&
               set[static_cast<unsigned char>(in.Peek())]) {
          in.Advance();
        }
        if (in.Pos() == start) return assigned;
        stored = StoreText(target, in.Slice(start), false);
        break;
      }
      default: return assigned;
    }
    if (stored) ++assigned;
  }
  return assigned;
}

}  // namespace crvn
