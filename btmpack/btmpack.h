#pragma once
// BTMPACK: compresses a batch file into the format the shell expands when it
// loads it (batchpack/). The command line is
//   btmpack [/O] input_file [output_file]
// and the exit code 0 on success, 1 after the usage text, 2 after a failure.

namespace crvn {

int BtmpackMain(int argc, char** argv);

}  // namespace crvn
