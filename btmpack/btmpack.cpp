#include "btmpack/btmpack.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "batchpack/compress.h"
#include "batchpack/format.h"

namespace crvn {
namespace {

constexpr const char* kBanner = "BTMPACK " BTMPACK_VERSION "  Batch file compressor for Corvane\n";
constexpr const char* kUsage = "\nUsage:  BTMPACK [/O] input_file [output_file]\n";

enum Failure {
  kNoFailure = 0,
  kSameNames,
  kOutputExists,
  kCannotOpenInput,
  kCannotOpenOutput,
  kInputSeek,
  kInputRead,
  kOutputWrite,
  kOutputSeek,
  kTooLarge,
  kAlreadyCompressed,
  kUnknownFailure,
};

// Indexed by Failure - 1.
constexpr const char* kFailureTexts[] = {
    "Input and output files must have different names",
    "Cannot overwrite existing output file",
    "Cannot open input file",
    "Cannot open output file",
    "Seek error on input file",
    "Error reading input file",
    "Error writing output file",
    "Seek error on output file",
    "File too large to compress",
    "Input file is already compressed",
    "Unknown error",
};
static_assert(std::size(kFailureTexts) == kUnknownFailure);

// Code is written out in blocks of this size as it fills.
constexpr size_t kOutputBlock = 1024;
// A ratio above this (in percent) earns the warning.
constexpr uint32_t kIneffectiveRatio = 95;

struct Arguments {
  bool overwrite = false;
  const char* input = nullptr;
  const char* output = nullptr;
};

// False when the usage text is due.
bool ParseArguments(int argc, char** argv, Arguments& args) {
  if (argc < 2 || std::strcmp(argv[1], "/?") == 0) return false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg[0] == '/' && (arg[1] == 'O' || arg[1] == 'o'))
      args.overwrite = true;
    else if (!args.input)
      args.input = arg;
    else if (!args.output)
      args.output = arg;
    else
      return false;
  }
  return args.input != nullptr;
}

// The input's name with its extension replaced by (or, without one,
// followed by) ".btm". A dot in a directory name is no extension.
std::string DefaultOutputName(std::string_view input) {
  const size_t nameStart = input.rfind('/') + 1;  // npos + 1 is 0
  const size_t dot = input.rfind('.');
  const size_t stemEnd = dot != std::string_view::npos && dot >= nameStart ? dot : input.size();
  return std::string(input.substr(0, stemEnd)) + ".btm";
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// Names that differ can still name one file ("a.bat" and "./a.bat", links);
// creating the output would then empty the input before it is read.
bool SameFile(const char* input, const char* output) {
  std::error_code error;
  return EqualIgnoringCase(input, output) || std::filesystem::equivalent(input, output, error);
}

bool Exists(const char* name) {
  std::error_code error;
  return std::filesystem::exists(name, error);
}

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

bool WriteAll(std::FILE* file, std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

// One pass over the kept lines of the input, from its start. `take` is given
// each line and may stop the pass with a failure.
Failure ReadPass(std::FILE* input, const std::function<Failure(const std::string&)>& take) {
  if (std::fseek(input, 0, SEEK_SET) != 0) return kInputSeek;
  BatchLineReader reader([input](char* buffer, size_t size) -> std::ptrdiff_t {
    const size_t got = std::fread(buffer, 1, size, input);
    if (got == 0 && std::ferror(input)) return -1;
    return static_cast<std::ptrdiff_t>(got);
  });
  std::string line;
  for (unsigned kept = 1;; ++kept) {
    switch (reader.Next(line)) {
      case BatchLineReader::Result::kEnd: return kNoFailure;
      case BatchLineReader::Result::kReadError: return kInputRead;
      case BatchLineReader::Result::kTooLarge: return kTooLarge;
      case BatchLineReader::Result::kLine: break;
    }
    std::printf("Compressing line %u\r", kept);
    if (const Failure failure = take(line)) return failure;
  }
}

struct Outcome {
  Failure failure = kNoFailure;
  uint32_t bytesWritten = 0;  // code bytes and the header
  uint32_t sizeTotal = 0;
};

Outcome Compress(const Arguments& args) {
  if (SameFile(args.input, args.output)) return {kSameNames};
  if (!args.overwrite && Exists(args.output)) return {kOutputExists};
  const File input(std::fopen(args.input, "rb"));
  if (!input) return {kCannotOpenInput};
  char start[2];
  const size_t got = std::fread(start, 1, sizeof start, input.get());
  if (got < sizeof start && std::ferror(input.get())) return {kInputRead};
  if (IsCompressedBatch(std::string_view(start, got))) return {kAlreadyCompressed};
  File output(std::fopen(args.output, "w+b"));
  if (!output) return {kCannotOpenOutput};

  BatchPacker packer;
  Outcome outcome;
  if ((outcome.failure = ReadPass(input.get(), [&](const std::string& line) {
         packer.Count(line);
         return kNoFailure;
       })))
    return outcome;
  packer.FixTable();

  // The header goes first with a count of 0 and is written again at the end.
  if (!WriteAll(output.get(), packer.Header())) return {kOutputWrite};
  auto writeCodes = [&](size_t atLeast) {
    while (packer.ReadyCodes().size() >= atLeast && !packer.ReadyCodes().empty()) {
      const std::string_view block = packer.ReadyCodes().substr(0, kOutputBlock);
      if (!WriteAll(output.get(), block)) return false;
      outcome.bytesWritten += static_cast<uint32_t>(block.size());
      packer.TakeCodes(block.size());
    }
    return true;
  };
  if ((outcome.failure = ReadPass(input.get(), [&](const std::string& line) {
         if (!packer.Encode(line)) return kTooLarge;
         return writeCodes(kOutputBlock) ? kNoFailure : kOutputWrite;
       })))
    return outcome;
  packer.Finish();
  if (!writeCodes(1) || std::fflush(output.get()) != 0) return {kOutputWrite};
  if (std::fseek(output.get(), 0, SEEK_SET) != 0) return {kOutputSeek};
  if (!WriteAll(output.get(), packer.Header())) return {kOutputWrite};
  // Buffered data reaches the file only now: a full disk shows here.
  if (std::fclose(output.release()) != 0) return {kOutputWrite};
  outcome.bytesWritten += kPackHeaderSize;
  outcome.sizeTotal = packer.SizeTotal();
  return outcome;
}

}  // namespace

int BtmpackMain(int argc, char** argv) {
  std::fputs(kBanner, stdout);
  Arguments args;
  if (!ParseArguments(argc, argv, args)) {
    std::fputs(kUsage, stdout);
    return 1;
  }
  std::string defaultOutput;
  if (!args.output) {
    defaultOutput = DefaultOutputName(args.input);
    args.output = defaultOutput.c_str();
  }
  std::printf("\nCompressing %s to %s\n", args.input, args.output);

  const Outcome outcome = Compress(args);
  if (outcome.failure != kNoFailure) {
    std::fflush(stdout);  // the progress stays before the message on a terminal
    std::fprintf(stderr, "\nBTMPACK failed:  %s\n", kFailureTexts[outcome.failure - 1]);
    return 2;
  }
  const uint32_t ratio = outcome.sizeTotal ? outcome.bytesWritten * 100 / outcome.sizeTotal : 0;
  std::printf("Compression completed; file compressed to %d%% of original size\n",
              static_cast<int>(ratio));
  if (ratio > kIneffectiveRatio)
    std::fputs("Warning:  BTMPACK is not effective at compressing small files!\n", stdout);
  return 0;
}

}  // namespace crvn
