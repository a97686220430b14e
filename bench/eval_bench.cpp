// The expression evaluator: a typical SET /A expression, a decimal one with
// a places suffix, and the worst case of the power operator. Error messages
// go to /dev/null.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "shell/config/options.h"
#include "shell/vars/eval.h"

namespace {

void Evaluate(benchmark::State& state, const std::string& expression) {
  crvn::InitOptions(*crvn::gOptions);
  std::string result;
  const int devnull = open("/dev/null", O_WRONLY);
  const int saved = dup(2);
  dup2(devnull, 2);  // error messages
  for (auto _ : state) {
    benchmark::DoNotOptimize(crvn::EvaluateExpression(expression, result));
    benchmark::DoNotOptimize(result.data());
  }
  dup2(saved, 2);
  close(saved);
  close(devnull);
  state.counters["evals/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_EvalInteger(benchmark::State& state) { Evaluate(state, "(12345 * 67 + 89) / 3 % 1000"); }
BENCHMARK(BM_EvalInteger);

// What a batch loop's counter asks for on every pass (SET /A n=%n+1).
void BM_EvalCounter(benchmark::State& state) { Evaluate(state, "41999+1"); }
BENCHMARK(BM_EvalCounter);

void BM_EvalDecimal(benchmark::State& state) {
  Evaluate(state, "1,234.5678 * 3.14159265 / 7 - 0.125=0.2");
}
BENCHMARK(BM_EvalDecimal);

// The slowest evaluation there is: a base that neither settles nor overflows
// spends the whole power budget before it is reported as an overflow.
void BM_EvalPowerBudget(benchmark::State& state) {
  Evaluate(state, "0.99999999**9999999999999999");
}
BENCHMARK(BM_EvalPowerBudget)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
