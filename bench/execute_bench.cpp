// Line execution: splitting and dispatching a compound line of internal
// commands. Output goes to /dev/null so the terminal does not count.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "shell/config/options.h"
#include "shell/interp/execute.h"

namespace {

std::string CompoundLine(int commands) {
  std::string line;
  for (int i = 0; i < commands; ++i) {
    if (i) line += " & ";
    line += (i % 2) ? "echos x" : "echo a line of text";
  }
  return line;
}

void BM_ExecuteLine20Commands(benchmark::State& state) {
  crvn::InitOptions(*crvn::gOptions);
  const int devnull = open("/dev/null", O_WRONLY);
  const int saved = dup(1);
  dup2(devnull, 1);
  const std::string line = CompoundLine(20);
  for (auto _ : state) benchmark::DoNotOptimize(crvn::ExecuteLine(line, 0));
  dup2(saved, 1);
  close(saved);
  close(devnull);
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExecuteLine20Commands);

}  // namespace

BENCHMARK_MAIN();
