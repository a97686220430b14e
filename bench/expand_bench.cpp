// Variable expansion: a command with ten references (environment variables,
// an internal variable, an indirect reference, a nested value) expanded
// again and again. Compare with bash doing ten variables in an echo:
//   time bash -c 'a=1;b=2;c=3;d=4;e=5;f=6;g=7;h=8;i=9;j=10;
//     for ((n=0;n<100000;n++)); do echo "$a $b $c $d $e $f $g $h $i $j" >/dev/null; done'

#include <benchmark/benchmark.h>

#include <string>

#include "shell/config/options.h"
#include "shell/stores/stores.h"
#include "shell/vars/expand.h"

namespace {

void BM_ExpandTenReferences(benchmark::State& state) {
  crvn::InitOptions(*crvn::gOptions);
  crvn::LoadEnvironment();
  for (const char* entry :
       {"A=alpha", "B=beta", "C=gamma", "D=delta", "E=epsilon", "F=zeta", "NAME=A", "NESTED=%B%"})
    crvn::SetVar(entry, crvn::Environment());
  const std::string line =
      "echo %A% %B% %C% %D% %E% %F% %_cwd %[%NAME%] %NESTED% %undefined%x > nul";
  std::string text;
  for (auto _ : state) {
    text = line;
    benchmark::DoNotOptimize(crvn::ExpandVariables(text, crvn::kExpandCommand));
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExpandTenReferences)->Iterations(100000);

}  // namespace
BENCHMARK_MAIN();
