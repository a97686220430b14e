#include "shell/stores/stores.h"

#include <cstring>
#include <memory>
#include <string>

#include "platform/errors.h"
#include "platform/process.h"
#include "platform/shared.h"
#include "shell/base/format.h"
#include "shell/base/messages.h"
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

std::unique_ptr<platform::SharedSegment> gAliasSegment;
std::unique_ptr<platform::SharedSegment> gHistorySegment;
std::unique_ptr<platform::SharedSegment> gDirHistorySegment;
std::unique_ptr<platform::SharedSegment> gConfigSegment;
VarList gAliases;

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

// Opens or creates a history store: a header word with the list size. An
// existing store's size wins over the option.
std::unique_ptr<platform::SharedSegment> AttachHistory(const std::string& name, uint32_t& size,
                                                       bool& created) {
  created = false;
  auto segment = platform::SharedSegment::Attach(name, kHistoryReservation, &created);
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

}  // namespace

VarList& Environment() { return gEnvironment; }
VarList& MasterEnvironment() { return gEnvironment; }
VarList& AliasList() { return gAliases; }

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
  bool child = false;
  if (inherited) {
    const uint32_t parent =
        static_cast<uint32_t>(strtoul(std::string(*inherited).c_str(), nullptr, 10));
    if (platform::SharedSegment::Exists(ConfigName(parent))) {
      number = parent + 1;
      child = true;
    }
  }
  bool created = false;
  gConfigSegment = platform::SharedSegment::Attach(ConfigName(number), ConfigBlockSize(), &created);
  if (gConfigSegment && !created) std::memset(gConfigSegment->data(), 0, gConfigSegment->size());

  bool inheritedOptions = false;
  if (child) {
    if (auto parent = platform::SharedSegment::OpenExisting(ConfigName(number - 1))) {
      inheritedOptions = ReadConfigBlock({parent->data(), parent->size()}, *gOptions);
    }
  }
  if (!inheritedOptions) InitOptions(*gOptions);
  gOptions->ShellNumber = number;
  std::string variable = "CV2_SHELL=" + std::to_string(number);
  SetVar(variable, gEnvironment);
  return child;
}

bool AttachSharedStores() {
  // The sizes asked for later (a private list takes them at its next add)
  // start as the sizes in use.
  gOptions->HistoryRequested = gOptions->History;
  gOptions->DirHistoryRequested = gOptions->DirHistory;
  bool created = false;
  gAliasSegment =
      platform::SharedSegment::Attach(StoreName("HVCVOS2_A", gOptions->LocalAliases),
                                      sizeof(SharedListArea) + kAliasReservation, &created);
  bool historyCreated = false, dirHistoryCreated = false;
  gHistorySegment = AttachHistory(StoreName("HVCVOS2_H", gOptions->LocalHistory), gOptions->History,
                                  historyCreated);
  gDirHistorySegment = AttachHistory(StoreName("HVCVOS2_D", gOptions->LocalDirHistory),
                                     gOptions->DirHistory, dirHistoryCreated);
  if (!gAliasSegment || !gHistorySegment || !gDirHistorySegment) {
    ReportError(platform::kErrorNotEnoughMemory);
    return false;
  }
  // The history lists: a shared store this shell made gets the saved
  // history, and the last shell to leave a shared store saves it. A
  // session's private list is its own: it neither starts from the saved
  // history nor replaces it.
  auto attachList = [](HistoryKind kind, platform::SharedSegment& segment, bool created,
                       bool local) {
    HistoryStore store;
    store.area = segment.data();
    store.blockSize = segment.size();
    store.lock = [&segment] { return segment.Lock(kLockTimeoutMs); };
    store.unlock = [&segment] { segment.Unlock(); };
    AttachHistoryStore(kind, store, created && !local);
    if (!local)
      segment.OnLastDetach(
          [kind](const uint8_t* data, size_t size) { SaveHistoryFile(kind, data, size); });
  };
  attachList(HistoryKind::Commands, *gHistorySegment, historyCreated, gOptions->LocalHistory);
  attachList(HistoryKind::Directories, *gDirHistorySegment, dirHistoryCreated,
             gOptions->LocalDirHistory);
  auto* area = reinterpret_cast<SharedListArea*>(gAliasSegment->data());
  if (area->committed < kVarListGrowth) area->committed = kVarListGrowth;
  gAliases.kind = VarListKind::Aliases;
  gAliases.data = reinterpret_cast<char*>(gAliasSegment->data() + sizeof(SharedListArea));
  gAliases.committed = &area->committed;
  gAliases.reserved = kAliasReservation;
  gAliases.names = &area->names;
  ForgetRememberedEntries(gAliases);
  // A change waits at most ten seconds for the lock and then goes ahead.
  gAliases.lock = [] { gAliasSegment->Lock(kLockTimeoutMs); };
  gAliases.unlock = [] { gAliasSegment->Unlock(); };
  gOptions->AliasListSize = area->committed;
  return true;
}

void DetachSharedStores() {
  gAliases = VarList{};
  gAliasSegment.reset();
  DetachHistoryStore(HistoryKind::Commands);
  DetachHistoryStore(HistoryKind::Directories);
  gHistorySegment.reset();
  gDirHistorySegment.reset();
  gConfigSegment.reset();
}

void PublishConfiguration() {
  if (!gConfigSegment) return;
  const std::vector<uint8_t> block = WriteConfigBlock(*gOptions);
  std::memcpy(gConfigSegment->data(), block.data(), std::min(block.size(), gConfigSegment->size()));
}

std::vector<std::string> SharedStoreNames() {
  return {StoreName("HVCVOS2_A", gOptions->LocalAliases),
          StoreName("HVCVOS2_H", gOptions->LocalHistory),
          StoreName("HVCVOS2_D", gOptions->LocalDirHistory)};
}

std::vector<std::string> ChildEnvironment() {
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
