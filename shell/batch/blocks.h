#pragma once
// The nesting state of IFF blocks and DO loops, and the skipping tests that
// line execution asks before every command.

#include <cstdint>
#include <string>

namespace crvn {

// Each count field holds 0 to 15.
struct BlockState {
  // 0: commands run; 1-0x7F: skipping the branch of a false IFF until ELSE,
  // ELSEIFF or ENDIFF; 0x80: a branch ran, the rest is skipped to ENDIFF.
  uint8_t iffSkip = 0;
  uint8_t iffDepth = 0;        // open IFF blocks
  uint8_t iffSkipNesting = 0;  // IFF blocks opened inside skipped text
  uint8_t doDepth = 0;         // DO loops whose body runs
  uint8_t doSkipNesting = 0;   // DO blocks opened inside skipped DO text
  uint8_t doLeave = 0;         // the rest of a DO body is skipped: the loop ends
};
extern BlockState gBlocks;

// Before each command: non-zero to skip it (AbandonLine ends the line or the
// pass of a DO body). IffSkipTest may rewrite the command (ELSE, ELSEIFF).
int IffSkipTest(std::string& command);
int DoSkipTest(const std::string& command);

// CALL and GOSUB save and clear the state around the lines they run; GOTO
// and a cancelled batch file clear it. The saved form is one packed word.
void ResetBlockState();
uint32_t SaveBlockState();
void RestoreBlockState(uint32_t state);
// A DO loop is running (GOTO out of it abandons the line).
bool DoLoopActive();

}  // namespace crvn
