// The console's write path: 100 MB of mixed output (lines of 60 to 200
// characters, some of them coloured with SGR sequences) written into a
// 200,000-cell screen buffer, the way captured program output arrives: one
// line per call, and in 4 KB blocks as a pipe delivers them; and lines of
// East Asian text with accented Latin words and ASCII between them (UTF-8,
// half the characters wide), which take the character-at-a-time path.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/console/screen_buffer.h"

namespace {

constexpr size_t kCells = 200000;
constexpr int kColumns = 80;
constexpr size_t kTotalBytes = 100u << 20;
constexpr size_t kBlockBytes = 4096;

// About 1 MB of lines, written over and over to make up the 100 MB.
std::vector<std::string> SampleLines() {
  std::vector<std::string> lines;
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t bound) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % bound;
  };
  size_t bytes = 0;
  while (bytes < (1u << 20)) {
    const size_t length = 60 + next(141);
    // Most lines plain; some with a coloured word or two (a compiler's
    // "error:", a listing's directory names).
    size_t colouredWords = next(10) < 3 ? 1 + next(2) : 0;
    std::string line;
    while (line.size() < length) {
      if (colouredWords > 0 && next(40) == 0) {
        --colouredWords;
        line += "\x1b[3" + std::to_string(1 + next(7)) + "m";
        const size_t word = 4 + next(12);
        for (size_t k = 0; k < word; ++k) line += static_cast<char>('a' + next(26));
        line += "\x1b[0m";
      } else {
        line += static_cast<char>(' ' + next(95));
      }
    }
    line += "\r\n";
    bytes += line.size();
    lines.push_back(std::move(line));
  }
  return lines;
}

void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  }
  out += static_cast<char>(0x80 | (c & 0x3F));
}

// About 1 MB of lines of 40 to 100 characters: half of them CJK ideographs
// (two cells each), a sixth accented Latin letters, the rest ASCII.
std::vector<std::string> WideLines() {
  std::vector<std::string> lines;
  uint32_t seed = 54321;
  auto next = [&seed](uint32_t bound) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % bound;
  };
  size_t bytes = 0;
  while (bytes < (1u << 20)) {
    const size_t characters = 40 + next(61);
    std::string line;
    for (size_t k = 0; k < characters; ++k) {
      const uint32_t kind = next(6);
      if (kind < 3)
        AppendUtf8(line, 0x4E00 + next(0x5000));
      else if (kind == 3)
        AppendUtf8(line, 0xC0 + next(0x40));
      else
        line += static_cast<char>(' ' + next(95));
    }
    line += "\r\n";
    bytes += line.size();
    lines.push_back(std::move(line));
  }
  return lines;
}

void Prepare(crvn::ScreenBuffer& screen) {
  // The default settings: ANSI on, as the shell has it by default.
  screen.Resize(kCells, kColumns);
  screen.SetWindowSize(kColumns, 25);
}

void BM_ScreenWriteLines(benchmark::State& state) {
  const std::vector<std::string> lines = SampleLines();
  crvn::ScreenBuffer screen;
  Prepare(screen);
  size_t written = 0;
  for (auto _ : state) {
    size_t bytes = 0;
    while (bytes < kTotalBytes) {
      for (const std::string& line : lines) {
        screen.Write(line, -1, 0);
        bytes += line.size();
      }
    }
    written += bytes;
    benchmark::DoNotOptimize(screen.CursorRow());
  }
  state.SetBytesProcessed(static_cast<int64_t>(written));
  state.counters["MB/s"] =
      benchmark::Counter(static_cast<double>(written) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScreenWriteLines)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScreenWriteBlocks(benchmark::State& state) {
  std::string text;
  for (const std::string& line : SampleLines()) text += line;
  crvn::ScreenBuffer screen;
  Prepare(screen);
  size_t written = 0;
  for (auto _ : state) {
    size_t bytes = 0;
    while (bytes < kTotalBytes) {
      // Blocks cut anywhere, through escape sequences included.
      for (size_t at = 0; at < text.size(); at += kBlockBytes) {
        const std::string_view block = std::string_view(text).substr(at, kBlockBytes);
        screen.Write(block, -1, 0);
        bytes += block.size();
      }
    }
    written += bytes;
    benchmark::DoNotOptimize(screen.CursorRow());
  }
  state.SetBytesProcessed(static_cast<int64_t>(written));
  state.counters["MB/s"] =
      benchmark::Counter(static_cast<double>(written) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScreenWriteBlocks)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScreenWriteWideLines(benchmark::State& state) {
  const std::vector<std::string> lines = WideLines();
  crvn::ScreenBuffer screen;
  Prepare(screen);
  size_t written = 0;
  for (auto _ : state) {
    size_t bytes = 0;
    while (bytes < kTotalBytes / 4) {
      for (const std::string& line : lines) {
        screen.Write(line, -1, 0);
        bytes += line.size();
      }
    }
    written += bytes;
    benchmark::DoNotOptimize(screen.CursorRow());
  }
  state.SetBytesProcessed(static_cast<int64_t>(written));
  state.counters["MB/s"] =
      benchmark::Counter(static_cast<double>(written) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScreenWriteWideLines)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
