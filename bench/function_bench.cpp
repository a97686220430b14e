// Variable functions: the cost of one call of @LEN, @SUBSTR and @WORD, the
// way variable expansion makes it (CallVariableFunction with the expanded
// argument text), on a short argument and on one 64 times as long, so that
// the cost of the call itself shows apart from the work on the text; and
// the same three as references that expansion reads out of a command.

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "shell/config/options.h"
#include "shell/stores/stores.h"
#include "shell/vars/expand.h"
#include "shell/vars/functions.h"

namespace {

std::string Repeated(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

void Call(benchmark::State& state, std::string_view name, const std::string& arguments) {
  crvn::InitOptions(*crvn::gOptions);
  std::string result;
  for (auto _ : state) {
    benchmark::DoNotOptimize(crvn::CallVariableFunction(name, arguments, result));
    benchmark::DoNotOptimize(result.data());
  }
  state.counters["calls/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Short: a few characters, the call's own cost. Long: the work on 64 times
// the text.
const int kShort = 1, kLong = 64;

void BM_Len(benchmark::State& state) {
  Call(state, "LEN", Repeated("hello world ", static_cast<int>(state.range(0))));
}
BENCHMARK(BM_Len)->Arg(kShort)->Arg(kLong);

void BM_Substr(benchmark::State& state) {
  Call(state, "SUBSTR", Repeated("hello world ", static_cast<int>(state.range(0))) + ",3,5");
}
BENCHMARK(BM_Substr)->Arg(kShort)->Arg(kLong);

void BM_Word(benchmark::State& state) {
  Call(state, "WORD", "1," + Repeated("hello world ", static_cast<int>(state.range(0))));
}
BENCHMARK(BM_Word)->Arg(kShort)->Arg(kLong);

// The three as a DO loop's body has them: references in a command that
// expansion reads, the variable's value expanded into each.
void BM_ExpandThreeFunctions(benchmark::State& state) {
  crvn::InitOptions(*crvn::gOptions);
  crvn::LoadEnvironment();
  crvn::SetVar("S=the quick brown fox", crvn::Environment());
  const std::string line = "set r=%@len[%s] %@substr[%s,4,5] %@word[2,%s]";
  std::string text;
  for (auto _ : state) {
    text = line;
    benchmark::DoNotOptimize(crvn::ExpandVariables(text, crvn::kExpandCommand));
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExpandThreeFunctions);

}  // namespace
BENCHMARK_MAIN();
