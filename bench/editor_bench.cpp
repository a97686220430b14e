// The line editor's key loop, fed by a scripted key source: a front end that
// is the console (as the window is: keys from a list, output into the screen
// model, which is what the window paints) and never has a further key
// waiting, so that every key is handled and drawn before the next. And
// file-name completion's first match in a directory of 100,000 files.
//
//   build/bench/editor_bench
//
// A keystroke is its share of one whole input: keys typed at the end of a
// line of up to the command line's 1023 characters, or typed at the start of
// a long line (each moving the whole rest of it), then Enter.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/base/frontend.h"
#include "shell/base/line_editor.h"
#include "shell/console/screen.h"
#include "shell/editor/completion.h"

namespace {

class ScriptedConsole final : public crvn::FrontEnd {
 public:
  std::vector<int> keys;
  size_t next = 0;

  void Pump(bool) override {}
  bool IsConsole(int) override { return true; }
  void HandlesChanged() override {}
  void WriteConsole(int, std::string_view text, int attribute) override {
    crvn::ScreenWrite(text, attribute, 0);
  }
  size_t ReadConsoleLine(std::string&, size_t) override { return 0; }
  int ReadConsoleKey() override { return next < keys.size() ? keys[next++] : -1; }
  void ShowMessageBox(std::string_view, std::string_view) override {}
  int ConsoleColumns() override { return 80; }
  int ConsoleRows() override { return 25; }
  std::string_view BreakEcho() override { return "^C\n"; }
  void SetTitle(std::string_view) override {}
  void Sound(unsigned, unsigned) override {}
  void DiscardTypeAhead() override {}
  bool WindowFrontEndActive() override { return true; }
  void WaitForHandle(int) override {}
  bool WaitForInput(int, int) override { return false; }  // every key is drawn
};

ScriptedConsole& Console() {
  static ScriptedConsole console;
  static const bool installed = [] {
    crvn::SetFrontEnd(&console);
    crvn::ScreenSetWindowSize(80, 25);
    return true;
  }();
  (void)installed;
  return console;
}

void RunInput(ScriptedConsole& console, std::string& line, uint32_t flags) {
  console.next = 0;
  crvn::ScreenWrite("\n$ ", -1, 0);
  benchmark::DoNotOptimize(crvn::EditLine(line, 1023, flags));
}

// Keys typed at the end of the line, up to its length, then Enter.
void BM_TypeAtTheEnd(benchmark::State& state) {
  ScriptedConsole& console = Console();
  const int length = static_cast<int>(state.range(0));
  console.keys.clear();
  for (int i = 0; i < length; ++i) console.keys.push_back('a' + i % 26);
  console.keys.push_back(13);
  std::string line;
  for (auto _ : state) RunInput(console, line, crvn::kEditCommandLine);
  if (static_cast<int>(line.size()) != length) state.SkipWithError("the line came back wrong");
  state.counters["per_key"] = benchmark::Counter(
      static_cast<double>(console.keys.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TypeAtTheEnd)->Arg(80)->Arg(500)->Arg(1023)->Unit(benchmark::kMillisecond);

// A long line kept for editing: Home, then 100 characters typed at its
// start, each moving the rest of the line on (the worst case of drawing).
void BM_TypeAtTheStart(benchmark::State& state) {
  ScriptedConsole& console = Console();
  const int length = static_cast<int>(state.range(0));
  const std::string initial(static_cast<size_t>(length), 'x');
  console.keys = {327};  // Home
  for (int i = 0; i < 100; ++i) console.keys.push_back('a' + i % 26);
  console.keys.push_back(13);
  std::string line;
  for (auto _ : state) {
    line = initial;
    RunInput(console, line, crvn::kEditCommandLine | crvn::kEditKeepText);
  }
  state.counters["per_key"] = benchmark::Counter(
      static_cast<double>(console.keys.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TypeAtTheStart)->Arg(400)->Arg(923)->Unit(benchmark::kMillisecond);

// A directory of 100,000 files, made once.
const std::string& BigDirectory() {
  static const std::string directory = [] {
    const std::string path = "/tmp/crvn-editor-bench-" + std::to_string(::getuid());
    if (!std::filesystem::exists(path + "/file099999.txt")) {
      std::filesystem::create_directories(path);
      char name[32];
      for (int i = 0; i < 100000; ++i) {
        std::snprintf(name, sizeof name, "/file%06d.txt", i);
        std::ofstream(path + name);
      }
    }
    return path;
  }();
  return directory;
}

// The first match completion shows: for a word most names begin with, for
// one only one name begins with (wherever the listing has it), and for one
// that none does (the whole directory read).
void BM_CompletionFirstMatch(benchmark::State& state) {
  static const char* const kWords[] = {"file0", "file054321", "zzz"};
  const std::string word = BigDirectory() + "/" + kWords[state.range(0)];
  state.SetLabel(kWords[state.range(0)]);
  const crvn::CompletionPattern pattern = crvn::MakeCompletionPattern(word);
  crvn::CompletionContext context;
  for (auto _ : state) {
    std::string first;
    crvn::CompletionMatches(pattern, context, [&](const crvn::CompletionMatch& match) {
      first = match.text;
      return false;
    });
    benchmark::DoNotOptimize(first);
  }
}
BENCHMARK(BM_CompletionFirstMatch)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
