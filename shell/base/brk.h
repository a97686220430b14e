#pragma once
// Breaks. A Ctrl+C (SIGINT in plain mode, the key in the window) ends in
// BreakUnwind, which throws the one exception type of the shell. It is caught
// only at the recovery points: the command loop, each command of ExecuteLine,
// and the batch loop with its ON handlers. Nothing else in the shell throws.

namespace crvn {

struct BreakUnwinding {
  int value = -1;
};

// The value of the unwinding that ends a command whose output pipe lost its
// reader: quiet, and not a break.
constexpr int kBrokenPipeUnwind = -2;
[[noreturn]] void UnwindForBrokenPipe();

// Releases what a break must release and unwinds to the nearest recovery point.
[[noreturn]] void BreakUnwind();

// Called by a front end's pump when Ctrl+C arrived: prints "^C", sets the
// break flags and unwinds.
[[noreturn]] void HandleCtrlC();

// A handle that the running command holds open (START, TYPE and others): a
// break closes it. Forget it when the command closes it itself.
void RecordOpenHandle(int handle);
void ForgetOpenHandle();

// The output hold (Ctrl+S) belongs to the screen, above this layer; a break
// ends it through the function its owner installs here.
void SetOutputHoldRelease(void (*release)());

// Dispatches pending events of the front end; with `wait`, blocks until one
// arrives. Throws through BreakUnwind when a break is pending.
void PumpMessages(bool wait);

}  // namespace crvn
