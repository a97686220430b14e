#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "batchpack/compress.h"
#include "batchpack/format.h"

namespace crvn {
namespace {

using namespace std::string_literals;

std::string Compress(const std::string& source) {
  std::string packed;
  EXPECT_EQ(CompressBatchText(source, packed), CompressStatus::kCompressed);
  return packed;
}

std::string Expand(const std::string& packed) {
  std::string text;
  EXPECT_EQ(ExpandBatchFile(packed, text), ExpandStatus::kExpanded);
  return text;
}

// Every byte value that is neither a line feed nor a Ctrl+Z, followed by a
// carriage return: far more than the table's 30 characters.
std::string AllBytesLine() {
  std::string line;
  for (int c = 0; c < 256; ++c)
    if (c != '\n' && c != 0x1A && c != '\r') line += static_cast<char>(c);
  return line + '\r';
}

TEST(BatchPack, RoundTripKeepsTheKeptLines) {
  struct Case {
    const char* fault;
    std::string source;
    std::string expanded;
  };
  const std::string longLine(5000, 'x');
  const Case cases[] = {
      {"empty source", "", ""},
      {"lines ended by a line feed alone run together", "a\nbc\n", "a\rbc\r"},
      {"carriage return of CR LF lost or doubled", "a\r\nbc\r\n", "a\rbc\r"},
      {"mixed endings", "a\r\nb\nc\rd\n", "a\rb\rc\rd\r"},
      {"last line without a line feed lost", "a\nlast", "a\rlast\r"},
      {"blank lines kept", "\n\n\na\n\n", "a\r"},
      {"trailing blanks kept, or removed before a carriage return", "x \t\ny  \r\n", "x\ry  \r"},
      {"comment rules", "::c\nrem x\nREM x\nrem >f\n  rem y\nrem\n:label\n",
       "rem >f\r  rem y\rrem\r:label\r"},
      {"text after a Ctrl+Z compressed",
       "a\nb\x1A"
       "c\nd\n",
       "a\rb\r"},
      {"bytes of 128 and above or NUL mangled", "caf\xC3\xA9 \xFF\x80"s + '\0' + "z\n",
       "caf\xC3\xA9 \xFF\x80"s + '\0' + "z\r"},
      {"characters outside the table", AllBytesLine() + "\n", AllBytesLine()},
      {"long line cut", longLine + "\r\n" + longLine, longLine + "\r" + longLine + "\r"},
  };
  for (const Case& c : cases) {
    const std::string packed = Compress(c.source);
    EXPECT_TRUE(IsCompressedBatch(packed)) << c.fault;
    EXPECT_EQ(ExpandedLength(packed), c.expanded.size()) << c.fault;
    EXPECT_EQ(Expand(packed), c.expanded) << c.fault;
  }
}

// Exact bytes, so that files written here expand anywhere the format is read.
TEST(BatchPack, LayoutOfTheFile) {
  struct Case {
    const char* fault;
    std::string source;
    std::string packed;
  };
  const Case cases[] = {
      // a a b CR: 'a' is most frequent; CR (13) beats 'b' (98) on an equal count.
      {"table order or single codes", "aab\n",
       "\xEB\xBE\x04\x00"
       "a\rb"s +
           std::string(27, '\0') + "\x22\x43"},
      // Three codes 3 4 2: the last byte is completed with a 0 code.
      {"odd code count not completed with 0", "ab\n",
       "\xEB\xBE\x03\x00\rab"s + std::string(27, '\0') + "\x34\x20"},
      // NUL occurs most often but cannot be in the table, where 0 marks unused
      // places: it is coded in full (0 0 0), twice.
      {"NUL entered in the table", "\0\0x\n"s,
       "\xEB\xBE\x04\x00\rx"s + std::string(28, '\0') + "\x00\x00\x00\x32"s},
  };
  for (const Case& c : cases) EXPECT_EQ(Compress(c.source), c.packed) << c.fault;
}

TEST(BatchPack, ExpandsEveryKindOfCode) {
  // Table places 0 (code 2), 13 (code 15), 14 (codes 1 0), 29 (codes 1 15)
  // and a character in full (codes 0 lo hi).
  const std::string packed =
      "\xEB\xBE\x05\x00"
      "abcdefghijklmnopqrstuvwxyz0123"s +
      "\x2F\x10\x1F\x01\x40";
  EXPECT_EQ(Expand(packed), "ano3A");
}

TEST(BatchPack, RefusesTruncatedAndHostileFiles) {
  const std::string header = "\xEB\xBE\x05\x00"s + std::string(30, 'z');
  struct Case {
    const char* fault;
    std::string file;
    size_t room;
    ExpandStatus status;
  };
  const Case cases[] = {
      {"plain text taken as compressed", "@echo off\r\n", 100, ExpandStatus::kNotCompressed},
      {"one signature byte is enough", "\xEB", 100, ExpandStatus::kNotCompressed},
      {"table read past the file's end", "\xEB\xBE\x05\x00zz", 100, ExpandStatus::kHeaderTruncated},
      {"count trusted without codes", header, 100, ExpandStatus::kCodesTruncated},
      // Two codes 0 and 0 start a character in full that needs one more.
      {"character in full cut short", "\xEB\xBE\x01\x00"s + std::string(30, 'z') + '\0', 100,
       ExpandStatus::kCodesTruncated},
      {"count beyond 64 KB of codes",
       "\xEB\xBE\xFF\xFF"s + std::string(30, 'z') + std::string(1000, '\x22'), 70000,
       ExpandStatus::kCodesTruncated},
      {"output smaller than the count", header + "\x22\x22\x22", 4, ExpandStatus::kOutputTooSmall},
  };
  for (const Case& c : cases) {
    std::vector<char> out(c.room, '#');
    EXPECT_EQ(ExpandBatchText(c.file, out).status, c.status) << c.fault;
    std::string text = "stale";
    EXPECT_EQ(ExpandBatchFile(c.file, text),
              c.status == ExpandStatus::kOutputTooSmall ? ExpandStatus::kExpanded : c.status)
        << c.fault;
  }
}

TEST(BatchPack, EveryCutOfAFileIsRefusedAndNothingIsWrittenPastTheCount) {
  const std::string expanded = "echo one\rset X=\xC3\xA9\x01\rgoto end\r";
  const std::string packed = Compress("echo one\nset X=\xC3\xA9\x01\ngoto end\n");
  ASSERT_EQ(Expand(packed), expanded);
  for (size_t size = 0; size < packed.size(); ++size) {
    // An exact copy, so that a sanitizer sees any read past the cut.
    const std::string cut = packed.substr(0, size);
    std::vector<char> out(expanded.size() + 8, '#');
    const ExpandResult result = ExpandBatchText(cut, out);
    EXPECT_NE(result.status, ExpandStatus::kExpanded) << "cut at " << size;
    EXPECT_LT(result.length, expanded.size()) << "cut at " << size;
    EXPECT_EQ(std::string(out.begin(), out.begin() + result.length),
              expanded.substr(0, result.length))
        << "cut at " << size;
  }
  std::vector<char> out(expanded.size() + 8, '#');
  ASSERT_EQ(ExpandBatchText(packed, out).length, expanded.size());
  EXPECT_TRUE(std::all_of(out.begin() + expanded.size(), out.end(), [](char c) {
    return c == '#';
  })) << "written past the count";
}

TEST(BatchPack, SizeLimit) {
  // A kept line of n characters plus its carriage return adds n + 2 to the
  // size total, which must stay below 65504.
  struct Case {
    const char* fault;
    std::string source;
    CompressStatus status;
  };
  const Case cases[] = {
      {"largest line refused", std::string(65501, 'x') + "\n", CompressStatus::kCompressed},
      {"line at the limit accepted", std::string(65502, 'x') + "\n", CompressStatus::kTooLarge},
      {"limit applied per line instead of to the total",
       std::string(40000, 'x') + "\n" + std::string(40000, 'y'), CompressStatus::kTooLarge},
      {"endless line without line feeds", std::string(200000, 'x'), CompressStatus::kTooLarge},
      {"over-long comment counted", "::" + std::string(200000, 'x') + "\nok\n",
       CompressStatus::kCompressed},
      {"over-long run of trailing blanks counted", "ok" + std::string(200000, ' ') + "\n",
       CompressStatus::kCompressed},
      {"compressed file compressed again", Compress("echo\n"), CompressStatus::kAlreadyCompressed},
  };
  for (const Case& c : cases) {
    std::string packed;
    EXPECT_EQ(CompressBatchText(c.source, packed), c.status) << c.fault;
  }
  std::string packed;
  ASSERT_EQ(CompressBatchText("ok" + std::string(200000, ' ') + "\n", packed),
            CompressStatus::kCompressed);
  EXPECT_EQ(Expand(packed), "ok\r");
}

// Lines split across the reader's blocks, whatever size the reads come in.
TEST(BatchPack, LineReaderIsIndependentOfReadSizes) {
  const std::string source = "first\r\n::x\nsecond  \n\nthird\x1Alost\n";
  for (size_t chunk : {1, 2, 5, 1024}) {
    size_t offset = 0;
    BatchLineReader reader([&](char* buffer, size_t size) {
      const size_t count = std::min({size, chunk, source.size() - offset});
      source.copy(buffer, count, offset);
      offset += count;
      return static_cast<std::ptrdiff_t>(count);
    });
    std::vector<std::string> lines;
    std::string line;
    while (reader.Next(line) == BatchLineReader::Result::kLine) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"first\r", "second\r", "third\r"}))
        << "reads of " << chunk;
  }

  int calls = 0;
  BatchLineReader failing([&](char* buffer, size_t) -> std::ptrdiff_t {
    if (calls++ > 0) return -1;
    std::memcpy(buffer, "ok\npartial", 10);
    return 10;
  });
  std::string line;
  EXPECT_EQ(failing.Next(line), BatchLineReader::Result::kLine);
  EXPECT_EQ(failing.Next(line), BatchLineReader::Result::kReadError);
}

}  // namespace
}  // namespace crvn
