/*
 * Takes a snapshot of the environment, aliases, current directory and five special characters, and
 * later puts it back. The snapshot hangs on the current batch frame, so each frame holds at most
 * one and a second save is refused until the first is restored. Outside a batch file both commands
 * do nothing and return 0.
 */
#include "shell/batch/local.h"

#include <memory>

#include "platform/dirs.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "shell/base/country.h"
#include "shell/base/messages.h"
#include "shell/base/state.h"
#include "shell/config/options.h"
#include "shell/config/settings.h"
#include "shell/files/navigation.h"
#include "shell/stores/stores.h"

namespace crvn {

namespace {

std::vector<std::string> EntriesOf(const VarList& list) {
  std::vector<std::string> entries;
  ForEachEntry(list, [&entries](std::string_view entry) { entries.emplace_back(entry); });
  return entries;
}

// Replaces the list's entries by `entries`.
void PutBack(VarList& list, const std::vector<std::string>& entries) {
  // Clearing first also drops entries added since the snapshot, which setting the old ones alone
  // would leave behind.
  ClearVarList(list);
  for (const std::string& entry : entries) SetVar(entry, list);
}

// Saving and restoring pair these by index, so the order must match LocalState::characters. The
// addresses are taken from gOptions once, on the first call.
uint8_t* const* SavedCharacterFields() {
  static uint8_t* const fields[5] = {&gOptions->ParameterChar, &gOptions->EscapeChar,
                                     &gOptions->CommandSep, &gOptions->DecimalChar,
                                     &gOptions->ThousandsChar};
  return fields;
}

}  // namespace

int CmdSetlocal(int, char**) {
  BatchFrame* frame = CurrentBatchFrame();
  if (!frame) return 0;
  if (frame->local) return ReportError(kMsgEnvironmentSaved);
  auto local = std::make_unique<LocalState>();
  for (int i = 0; i < 5; ++i) local->characters[i] = *SavedCharacterFields()[i];
  local->environment = EntriesOf(Environment());
  local->aliases = EntriesOf(AliasList());
  local->directory = platform::CurrentDirectory();
  frame->local = std::move(local);
  return 0;
}

int EndLocal(BatchFrame& frame) {
  // Moving the snapshot out empties the frame's slot, so a new SETLOCAL is accepted even if
  // changing the directory fails below.
  const std::unique_ptr<LocalState> local = std::move(frame.local);
  if (!local) return ReportError(kMsgMissingSetlocal);
  PutBack(Environment(), local->environment);
  PutBack(AliasList(), local->aliases);
  for (int i = 0; i < 5; ++i) *SavedCharacterFields()[i] = local->characters[i];
  ApplySettings();
  if (local->directory.empty()) return 0;
  // Not quiet: a batch file that goes on in another directory than the one
  // it saved must be told.
  return ChangeDirectory(local->directory, kChangeDrive | kChangeNoIndex);
}

int CmdEndlocal(int, char**) {
  BatchFrame* frame = CurrentBatchFrame();
  if (!frame) return 0;
  return EndLocal(*frame);
}

}  // namespace crvn
