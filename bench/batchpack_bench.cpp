// Expansion of a compressed batch file, as the shell does once when it
// loads one: a batch file near the format's 64 KB limit, in MB/s of
// expanded text. Run it by hand: build/bench/batchpack_bench

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "batchpack/compress.h"
#include "batchpack/format.h"

namespace {

// A batch file of ordinary lines: commands, variables, paths, comments, and
// a few characters outside the 30 most frequent ones.
std::string SampleSource() {
  const char* lines[] = {
      "@echo off",
      ":: build every project below the current directory",
      "setlocal",
      "set TARGET=%1",
      "if \"%TARGET%\" == \"\" set TARGET=release",
      "for %%f in (*.cfg) do call :build %%f",
      "iff exist /var/tmp/build-%_pid.log then",
      "  del /q /var/tmp/build-%_pid.log",
      "endiff",
      "echo Built %@name[%f] for %TARGET% at %_time > /dev/null",
      "rem done",
      "gosub report",
      "quit 0",
      ":report",
      "echo Summary: %@eval[%count + 1] files, 100% OK — ünïcode ⟨ok⟩",
      "return",
  };
  std::string source;
  for (int round = 0; source.size() < 56000; ++round)
    for (const char* line : lines) source += std::string(line) + " " + std::to_string(round) + "\n";
  return source;
}

const std::string& Packed() {
  static const std::string packed = [] {
    std::string result;
    crvn::CompressBatchText(SampleSource(), result);
    return result;
  }();
  return packed;
}

void BM_ExpandBatchText(benchmark::State& state) {
  const std::string& packed = Packed();
  std::vector<char> out(crvn::ExpandedLength(packed));
  for (auto _ : state) {
    benchmark::DoNotOptimize(crvn::ExpandBatchText(packed, out));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
  state.counters["ratio%"] = 100.0 * static_cast<double>(packed.size()) / out.size();
}
BENCHMARK(BM_ExpandBatchText);

}  // namespace
BENCHMARK_MAIN();
