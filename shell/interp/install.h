#pragma once
// Filling the seams through which the layers below reach what lies above
// them: line execution and the command table (shell/base/interpreter.h), the
// running batch file (shell/base/batch_context.h), the screen's output
// hold, which a break ends (shell/base/brk.h), and the line editor that
// reads every console line (shell/base/line_editor.h). The shell's main, the tests,
// the fuzz targets and the benchmarks call InstallInterpreter before anything
// else; the front end is theirs to choose.

namespace crvn {

void InstallInterpreter();

}  // namespace crvn
