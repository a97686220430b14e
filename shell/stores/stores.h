#pragma once
// The shell's stores: its environment (private), the alias list and the two
// history stores (shared by the user's shells through shared memory, or by
// the shells of one session when local), and the configuration block through
// which a shell hands its options to the shells it starts.

#include <cstdint>
#include <string>
#include <vector>

#include "shell/stores/varlist.h"

namespace crvn {

// The current environment, and the master one (they differ only while
// SETLOCAL has installed a copy).
VarList& Environment();
VarList& MasterEnvironment();
VarList& AliasList();

// Builds the environment from the process's own at start-up.
void LoadEnvironment();
// Start-up: numbers this shell from CV2_SHELL, creates its configuration
// block and, for a child of a running shell, takes that shell's options.
// Returns true for a child shell.
bool NumberShellAndInherit();
// Start-up: attaches the alias and history stores (creating them when this
// is the first shell). Returns false after reporting when they cannot be had.
bool AttachSharedStores();
// Before the process ends.
void DetachSharedStores();
// Writes the live options into this shell's configuration block for the
// shells it starts.
void PublishConfiguration();

// The store names this shell uses (for SHRALIAS and the keeper).
std::vector<std::string> SharedStoreNames();

// The environment a started program gets: the list's entries, with
// BeginLIBPATH and EndLIBPATH around LD_LIBRARY_PATH.
std::vector<std::string> ChildEnvironment();

}  // namespace crvn
