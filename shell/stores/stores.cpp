#include "shell/stores/stores.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/errors.h"
#include "platform/process.h"
#include "platform/shared.h"
#include "shell/base/format.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/state.h"
#include "shell/config/inifile.h"
#include "shell/config/options.h"
#include "shell/stores/history.h"
#include "shell/stores/libpath.h"

namespace crvn {

namespace {

// The environment may grow far beyond the 4096 bytes it starts with; the
// reservation only guards against a runaway loop.
constexpr size_t kEnvironmentReservation = 1 << 20;
constexpr size_t kAliasReservation = 65535;
constexpr size_t kHistoryReservation = 32767 + 4;
constexpr int kLockTimeoutMs = 10000;

// A shared list's area: the committed size, then the list.
struct SharedListArea {
  uint32_t committed;
  uint32_t names;  // the list's names count (VarList::names)
};

// The reservation is allocated but not touched: only the committed part is
// ever written, so the untouched pages cost nothing at start-up.
std::unique_ptr<char[]> gEnvironmentBlock;
uint32_t gEnvironmentCommitted = 0;
uint32_t gEnvironmentNames = 0;
VarList gEnvironment;

// The shared stores are attached when first needed (an interactive shell
// attaches them all at its start): a transient shell that runs no alias and
// keeps no history never maps them, and one that starts no other shell makes
// no configuration block.
std::unique_ptr<platform::SharedSegment> gAliasSegment;
std::unique_ptr<platform::SharedSegment> gHistorySegment;
std::unique_ptr<platform::SharedSegment> gDirHistorySegment;
std::unique_ptr<platform::SharedSegment> gConfigSegment;
VarList gAliases;
bool gAliasesTried = false;
bool gHistoryTried[2] = {false, false};
bool gConfigTried = false;
// Where a shared store cannot be had at all, the list lives in this
// process alone.
std::unique_ptr<uint8_t[]> gPrivateAliases;
std::unique_ptr<uint8_t[]> gPrivateHistory[2];

std::string StoreName(const char* base, bool local) {
  std::string name = base;
  if (local) name += ".s" + std::to_string(gShell.sessionId);
  return name;
}

std::string ConfigName(uint32_t number) {
  std::string name;
  FormatText(name, "CRVN.%03d.SHELL.%03d", 119, number);
  return name;
}

// Store names that an object this user must not use (another user's, or
// one that others may change) had taken: the stores go under the name with
// the user's private tag instead.
std::vector<std::string> gUntrustedNames;
std::string gStoreTag;

bool FoundUntrusted(const std::string& name) {
  return std::find(gUntrustedNames.begin(), gUntrustedNames.end(), name) != gUntrustedNames.end();
}

std::string TaggedName(const std::string& name) { return gStoreTag + "." + name; }

std::string OwnStoreName(const std::string& name) {
  return FoundUntrusted(name) ? TaggedName(name) : name;
}

// Says which store cannot be used and why, and takes the private tag.
void RefuseStore(const std::string& name, const std::string& taken, platform::StoreProbe probe,
                 bool renew) {
  const int message =
      probe == platform::StoreProbe::kOpenToOthers ? kMsgStoreOpenToOthers : kMsgStoreOfAnotherUser;
  PrintErr("%s \"/dev/shm%s\"\n", MessageText(message), platform::SharedObjectName(taken));
  if (!FoundUntrusted(name)) gUntrustedNames.push_back(name);
  if (gStoreTag.empty() || renew) gStoreTag = platform::PrivateStoreTag(renew, nullptr);
}

}  // namespace

std::unique_ptr<platform::SharedSegment> AttachOwnStore(const std::string& name, size_t size,
                                                        bool* created, std::string* used) {
  std::string actual = OwnStoreName(name);
  for (int attempt = 0; attempt < 4; ++attempt) {
    auto segment = platform::SharedSegment::Attach(actual, size, created);
    if (segment || errno != EACCES) {
      if (used) *used = actual;
      return segment;
    }
    const platform::StoreProbe probe = platform::SharedSegment::Probe(actual);
    // A tagged name taken as well: someone saw it in use and took it after
    // it was gone. A new tag replaces it.
    RefuseStore(name, actual, probe, actual != name);
    actual = TaggedName(name);
  }
  errno = EACCES;
  return nullptr;
}

namespace {

std::unique_ptr<platform::SharedSegment> AttachStore(const std::string& name, size_t size,
                                                     bool* created) {
  return AttachOwnStore(name, size, created, nullptr);
}

// The name under which the existing store `name` is to be found (the tagged
// name when an untrusted object holds the plain one).
std::string ExistingStoreName(const std::string& name) {
  if (FoundUntrusted(name)) return TaggedName(name);
  const platform::StoreProbe probe = platform::SharedSegment::Probe(name);
  if (probe == platform::StoreProbe::kOtherOwner || probe == platform::StoreProbe::kOpenToOthers) {
    RefuseStore(name, name, probe, false);
    return TaggedName(name);
  }
  return name;
}

// Opens or creates a history store: a header word with the list size. An
// existing store's size wins over the option.
std::unique_ptr<platform::SharedSegment> AttachHistory(const std::string& name, uint32_t& size,
                                                       bool& created) {
  created = false;
  auto segment = AttachStore(name, kHistoryReservation, &created);
  if (!segment) return nullptr;
  uint32_t header;
  if (created) {
    std::memcpy(segment->data(), &size, sizeof size);
  } else {
    std::memcpy(&header, segment->data(), sizeof header);
    if (header >= 256 && header + 4 <= kHistoryReservation) size = header;
  }
  return segment;
}

// A store that cannot be had is no reason to end the shell: it says why,
// and the list is its own from then on.
void ReportNoStore(const std::string& name) {
  const int error =
      errno == 0 ? platform::kErrorNotEnoughMemory : platform::Os2ErrorFromErrno(errno);
  PrintErr("%s \"%s\"\n", MessageText(error), name);
}

// The history list of `kind`: the shared store (a store this shell made gets
// the saved history, and the last shell to leave one saves it), or a list of
// this process alone when no store can be had. A session's private list is
// its own: it neither starts from the saved history nor replaces it.
void AttachHistoryList(HistoryKind kind) {
  const int index = kind == HistoryKind::Directories;
  if (gHistoryTried[index]) return;
  gHistoryTried[index] = true;
  const bool commands = kind == HistoryKind::Commands;
  const bool local = commands ? gOptions->LocalHistory : gOptions->LocalDirHistory;
  uint32_t& size = commands ? gOptions->History : gOptions->DirHistory;
  const std::string name = StoreName(commands ? "HVCVOS2_H" : "HVCVOS2_D", local);
  std::unique_ptr<platform::SharedSegment>& segment =
      commands ? gHistorySegment : gDirHistorySegment;
  bool created = false;
  segment = AttachHistory(name, size, created);
  HistoryStore store;
  if (segment) {
    platform::SharedSegment& shared = *segment;
    store.area = shared.data();
    store.blockSize = shared.size();
    store.lock = [&shared] { return shared.Lock(kLockTimeoutMs); };
    store.unlock = [&shared] { shared.Unlock(); };
    if (!local)
      shared.OnLastDetach(
          [kind](const uint8_t* data, size_t bytes) { SaveHistoryFile(kind, data, bytes); });
  } else {
    ReportNoStore(name);
    gPrivateHistory[index].reset(new uint8_t[kHistoryReservation]());
    std::memcpy(gPrivateHistory[index].get(), &size, sizeof size);
    store.area = gPrivateHistory[index].get();
    store.blockSize = kHistoryReservation;
  }
  AttachHistoryStore(kind, store, segment && created && !local);
}

void AttachAliasList() {
  if (gAliasesTried) return;
  gAliasesTried = true;
  bool created = false;
  const std::string name = StoreName("HVCVOS2_A", gOptions->LocalAliases);
  gAliasSegment = AttachStore(name, sizeof(SharedListArea) + kAliasReservation, &created);
  uint8_t* data;
  if (gAliasSegment) {
    data = gAliasSegment->data();
    // A change waits at most ten seconds for the lock and then goes ahead.
    gAliases.lock = [] { gAliasSegment->Lock(kLockTimeoutMs); };
    gAliases.unlock = [] { gAliasSegment->Unlock(); };
  } else {
    ReportNoStore(name);
    gPrivateAliases.reset(new uint8_t[sizeof(SharedListArea) + kAliasReservation]());
    data = gPrivateAliases.get();
  }
  auto* area = reinterpret_cast<SharedListArea*>(data);
  if (area->committed < kVarListGrowth) area->committed = kVarListGrowth;
  gAliases.kind = VarListKind::Aliases;
  gAliases.data = reinterpret_cast<char*>(data + sizeof(SharedListArea));
  gAliases.committed = &area->committed;
  gAliases.reserved = kAliasReservation;
  gAliases.names = &area->names;
  ForgetRememberedEntries(gAliases);
  gOptions->AliasListSize = area->committed;
}

}  // namespace

VarList& Environment() { return gEnvironment; }
VarList& MasterEnvironment() { return gEnvironment; }
VarList& AliasList() {
  AttachAliasList();
  return gAliases;
}

const VarList* AliasListIfAny() {
  if (!gAliasesTried) {
    // Without a store there is no alias to find, and the first look-ups make
    // none: each asks again, so an alias another shell defines meanwhile is
    // found. A shell still looking after that many runs a batch file or a
    // loop, where attaching once costs less than asking at every command.
    constexpr int kLookUpsBeforeAttaching = 16;
    static int lookUps = 0;
    const std::string name = StoreName("HVCVOS2_A", gOptions->LocalAliases);
    if (++lookUps <= kLookUpsBeforeAttaching &&
        platform::SharedSegment::Probe(OwnStoreName(name)) == platform::StoreProbe::kMissing)
      return nullptr;
    AttachAliasList();
  }
  return &gAliases;
}

void LoadEnvironment() {
  gEnvironmentBlock.reset(new char[kEnvironmentReservation]);
  gEnvironmentCommitted = kVarListGrowth;
  gEnvironment.kind = VarListKind::Environment;
  gEnvironment.data = gEnvironmentBlock.get();
  // Bytes past a list's end are zero (the list relies on it); later growth
  // is cleared as it is committed.
  std::memset(gEnvironment.data, 0, gEnvironmentCommitted);
  gEnvironment.committed = &gEnvironmentCommitted;
  gEnvironment.reserved = kEnvironmentReservation;
  gEnvironment.names = &gEnvironmentNames;
  ++gEnvironmentNames;
  ForgetRememberedEntries(gEnvironment);
  // The names a program was given keep their case: on Linux another case is
  // another variable, and the programs the shell starts must see them so.
  size_t used = 0;
  for (const std::string& entry : platform::ProcessEnvironment()) {
    const size_t equals = entry.find('=');
    if (equals == 0 || equals == std::string::npos) continue;
    if (used + entry.size() + 2 + kVarListReserve > kEnvironmentReservation) break;
    std::memcpy(gEnvironment.data + used, entry.data(), entry.size());
    used += entry.size() + 1;
    gEnvironment.data[used - 1] = '\0';
  }
  gEnvironment.data[used] = '\0';
  while (used + 1 + kVarListReserve > gEnvironmentCommitted)
    gEnvironmentCommitted += kVarListGrowth;
  std::memset(gEnvironment.data + used, 0, gEnvironmentCommitted - used);
  gOptions->EnvironmentSize = gEnvironmentCommitted;
}

bool NumberShellAndInherit() {
  const std::optional<std::string_view> inherited = FindVar("CV2_SHELL", gEnvironment);
  uint32_t number = 0;
  bool inheritedOptions = false;
  if (inherited) {
    const uint32_t parent =
        static_cast<uint32_t>(strtoul(std::string(*inherited).c_str(), nullptr, 10));
    // The parent's block is read, not joined: it does not change while the
    // shells it starts take it.
    std::vector<uint8_t> block;
    const std::string name = ConfigName(parent);
    bool found = platform::SharedSegment::ReadExisting(OwnStoreName(name), block);
    if (!found && errno == EACCES)
      found = platform::SharedSegment::ReadExisting(ExistingStoreName(name), block);
    if (found) {
      number = parent + 1;
      inheritedOptions = ReadConfigBlock({block.data(), block.size()}, *gOptions);
    }
  }
  if (!inheritedOptions) InitOptions(*gOptions);
  gOptions->ShellNumber = number;
  std::string variable = "CV2_SHELL=" + std::to_string(number);
  SetVar(variable, gEnvironment);
  return number != 0;
}

void AttachSharedStores(bool now) {
  // The sizes asked for later (a private list takes them at its next add)
  // start as the sizes in use.
  gOptions->HistoryRequested = gOptions->History;
  gOptions->DirHistoryRequested = gOptions->DirHistory;
  SetHistoryAttacher(AttachHistoryList);
  if (!now) return;
  AttachAliasList();
  AttachHistoryList(HistoryKind::Commands);
  AttachHistoryList(HistoryKind::Directories);
  PublishConfiguration();
}

void DetachSharedStores() {
  gAliases = VarList{};
  gAliasSegment.reset();
  DetachHistoryStore(HistoryKind::Commands);
  DetachHistoryStore(HistoryKind::Directories);
  gHistorySegment.reset();
  gDirHistorySegment.reset();
  gConfigSegment.reset();
  gAliasesTried = gConfigTried = false;
  gHistoryTried[0] = gHistoryTried[1] = false;
  // A shell that found a killed one's trace removes whatever that shell and
  // its children left: a history that nobody holds any more is saved first,
  // as its last shell would have saved it.
  if (platform::AbandonedStoresSeen()) {
    platform::SweepAbandonedStores([](std::string_view name, const uint8_t* data, size_t size) {
      for (HistoryKind kind : {HistoryKind::Commands, HistoryKind::Directories}) {
        const std::string base = kind == HistoryKind::Commands ? "HVCVOS2_H" : "HVCVOS2_D";
        // The shared list under its plain or its tagged name (never a
        // session's list, which is not saved).
        if (name == base || (name.starts_with('t') && name.ends_with("." + base)))
          SaveHistoryFile(kind, data, size);
      }
    });
  }
}

void PublishConfiguration() {
  if (!gConfigSegment) {
    if (gConfigTried) return;
    gConfigTried = true;
    bool created = false;
    gConfigSegment = AttachStore(ConfigName(gOptions->ShellNumber), ConfigBlockSize(), &created);
    if (!gConfigSegment) return;
    // A block left by a killed shell of this number holds its options.
    if (!created) std::memset(gConfigSegment->data(), 0, gConfigSegment->size());
  }
  const std::vector<uint8_t> block = WriteConfigBlock(*gOptions);
  std::memcpy(gConfigSegment->data(), block.data(), std::min(block.size(), gConfigSegment->size()));
}

std::vector<std::string> SharedStoreNames() {
  // The keeper keeps what this shell uses: a transient shell attaches its
  // stores first, and a store under a tagged name is named so.
  AttachAliasList();
  AttachHistoryList(HistoryKind::Commands);
  AttachHistoryList(HistoryKind::Directories);
  return {OwnStoreName(StoreName("HVCVOS2_A", gOptions->LocalAliases)),
          OwnStoreName(StoreName("HVCVOS2_H", gOptions->LocalHistory)),
          OwnStoreName(StoreName("HVCVOS2_D", gOptions->LocalDirHistory))};
}

std::vector<std::string> ChildEnvironment() {
  // A shell among the programs finds this shell's options.
  PublishConfiguration();
  std::vector<std::string> entries;
  std::string libraryPath;
  bool hasLibraryPath = false;
  ForEachEntry(gEnvironment, [&](std::string_view entry) {
    if (entry.starts_with("LD_LIBRARY_PATH=")) {
      libraryPath = std::string(entry.substr(16));
      hasLibraryPath = true;
      return;
    }
    entries.emplace_back(entry);
  });
  const std::optional<std::string> begin = QueryExtLibPath(LibPathPart::Begin);
  const std::optional<std::string> end = QueryExtLibPath(LibPathPart::End);
  std::string combined;
  auto add = [&](std::string_view part) {
    if (part.empty()) return;
    if (!combined.empty()) combined += ':';
    combined += part;
  };
  if (begin) add(*begin);
  add(libraryPath);
  if (end) add(*end);
  if (hasLibraryPath || !combined.empty()) entries.push_back("LD_LIBRARY_PATH=" + combined);
  return entries;
}

}  // namespace crvn
