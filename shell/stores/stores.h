#pragma once
// The shell's stores: its environment (private), the alias list and the two
// history stores (shared by the user's shells through shared memory, or by
// the shells of one session when local), and the configuration block through
// which a shell hands its options to the shells it starts.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell/stores/varlist.h"

namespace crvn::platform {
class SharedSegment;
}

namespace crvn {

// Attaches the store `name` of this user, creating it when it does not
// exist. An object of that name that this user must not trust (another
// user's, or one that others may change) is never used: the shell says so
// on standard error and the store is made under the name with the user's
// private tag, which `used` (may be null) gets. nullptr with errno.
std::unique_ptr<platform::SharedSegment> AttachOwnStore(const std::string& name, size_t size,
                                                        bool* created, std::string* used);

// The current environment, and the master one (they differ only while
// SETLOCAL has installed a copy).
VarList& Environment();
VarList& MasterEnvironment();
// The alias list, attached (or made) when first asked for.
VarList& AliasList();
// The alias list for a look-up: null while no store exists, which leaves
// none made.
const VarList* AliasListIfAny();

// Builds the environment from the process's own at start-up.
void LoadEnvironment();
// Start-up: numbers this shell from CV2_SHELL, creates its configuration
// block and, for a child of a running shell, takes that shell's options.
// Returns true for a child shell.
bool NumberShellAndInherit();
// Start-up: makes the alias and history stores ready to be attached on their
// first use; with `now` (an interactive shell, which keeps them alive for the
// others while it runs) attaches them at once and publishes the
// configuration. A store that cannot be had is reported at its first use,
// and its list is then this shell's own.
void AttachSharedStores(bool now);
// Before the process ends.
void DetachSharedStores();
// Writes the live options into this shell's configuration block for the
// shells it starts (the block is made at the first call; ChildEnvironment
// calls it before every program starts).
void PublishConfiguration();

// The store names this shell uses (for SHRALIAS and the keeper), its stores
// attached first.
std::vector<std::string> SharedStoreNames();

// The environment a started program gets: the list's entries, with
// BeginLIBPATH and EndLIBPATH around LD_LIBRARY_PATH.
std::vector<std::string> ChildEnvironment();

}  // namespace crvn
