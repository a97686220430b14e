#include "shell/stores/varlist.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "shell/base/ascii.h"
#include "shell/base/messages.h"
#include "shell/config/options.h"

namespace crvn {

namespace {

// Does the entry's name match `name`? In the alias list one `*` in the entry
// marks the shortest accepted abbreviation.
bool NameMatches(std::string_view entry, std::string_view name, bool aliases) {
  size_t e = 0, n = 0;
  bool abbreviated = false;
  while (true) {
    if (aliases && e < entry.size() && entry[e] == '*') {
      abbreviated = true;
      ++e;
      if (n < name.size() && name[n] == '*') ++n;
      continue;
    }
    const bool entryEnds = e >= entry.size() || entry[e] == '=';
    if (n >= name.size()) return entryEnds || abbreviated;
    if (entryEnds || AsciiUpper(entry[e]) != AsciiUpper(name[n])) return false;
    ++e;
    ++n;
  }
}

// The entry that `name` names: its offset, or npos. Scanning a list costs a
// pass over all its text, so where a name was found last is remembered per
// list and checked before it is trusted: an entry starts after a NUL (values
// hold none) and every byte past the list's end is zero (changes clear what
// they free), so a remembered place that still holds a matching name is the
// entry, wherever other changes moved things.
//
// A name found missing is remembered with the list's names count and is
// missing still while the count stays: only an entry added, removed or a
// list emptied changes which names there are (a changed value does not).
//
// The places are kept in a small table indexed by a hash of the list and the
// upper-cased name; a newer name takes an older one's slot. Names longer
// than a slot holds are looked up by scanning.
struct Remembered {
  const char* list = nullptr;
  uint8_t length = 0;
  char name[31];      // upper-cased
  size_t offset = 0;  // npos: missing
  uint32_t names = 0;
};
std::array<Remembered, 128> gRemembered;

// The slot for `name` in `list`, and whether it holds that name now; null
// when the name is too long to be remembered.
Remembered* RememberedSlot(std::string_view name, const VarList& list, bool& holds) {
  holds = false;
  if (name.size() > sizeof Remembered::name) return nullptr;
  char upper[sizeof Remembered::name];
  uint64_t hash = reinterpret_cast<uintptr_t>(list.data) * 0x9E3779B97F4A7C15ull;
  for (size_t i = 0; i < name.size(); ++i) {
    upper[i] = AsciiUpper(name[i]);
    hash = (hash ^ static_cast<unsigned char>(upper[i])) * 0x100000001B3ull;
  }
  // The top bits of a final mix: every character has reached them.
  hash = (hash ^ (hash >> 29)) * 0xBF58476D1CE4E5B9ull;
  Remembered& slot = gRemembered[(hash >> 57) % gRemembered.size()];
  holds = slot.list == list.data && slot.length == name.size() &&
          std::memcmp(slot.name, upper, name.size()) == 0;
  if (!holds) {
    // Taken for this name; FindEntry makes it valid when it fills it in.
    slot.list = nullptr;
    slot.length = static_cast<uint8_t>(name.size());
    std::memcpy(slot.name, upper, name.size());
  }
  return &slot;
}

uint32_t NamesCount(const VarList& list) {
  return list.names ? __atomic_load_n(list.names, __ATOMIC_ACQUIRE) : 0;
}

void NamesChanged(VarList& list) {
  if (list.names) __atomic_add_fetch(list.names, 1, __ATOMIC_RELEASE);
}

size_t ScanForEntry(std::string_view name, const VarList& list) {
  const bool aliases = list.kind == VarListKind::Aliases;
  size_t offset = 0;
  while (list.data[offset] != '\0') {
    const std::string_view entry(list.data + offset);
    if (NameMatches(entry, name, aliases)) return offset;
    offset += entry.size() + 1;
  }
  return std::string_view::npos;
}

// True when the entry at `entry` (at most `room` bytes, NUL-ended within
// them) is the one of `name`. A variable's name is compared up to its '='
// without measuring the value first; an alias (whose name may be
// abbreviated) goes through NameMatches.
bool HoldsName(const char* entry, size_t room, std::string_view name, bool aliases) {
  if (aliases) return NameMatches(std::string_view(entry, strnlen(entry, room)), name, true);
  if (name.size() >= room) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (entry[i] == '\0' || entry[i] == '=' || AsciiUpper(entry[i]) != AsciiUpper(name[i]))
      return false;
  return entry[name.size()] == '=' || entry[name.size()] == '\0';
}

size_t FindEntry(std::string_view name, const VarList& list) {
  if (!list.data) return std::string_view::npos;
  const bool aliases = list.kind == VarListKind::Aliases;
  bool holds = false;
  Remembered* slot = RememberedSlot(name, list, holds);
  const uint32_t names = NamesCount(list);
  if (holds) {
    const size_t offset = slot->offset;
    if (offset == std::string_view::npos && list.names && slot->names == names) return offset;
    const size_t limit = list.committed ? *list.committed : 0;
    if (offset < limit && (offset == 0 || list.data[offset - 1] == '\0') &&
        list.data[offset] != '\0' && HoldsName(list.data + offset, limit - offset, name, aliases))
      return offset;
  }
  const size_t offset = ScanForEntry(name, list);
  // A missing name is worth remembering only where the names count tells
  // when it may have come.
  if (slot && (offset != std::string_view::npos || list.names)) {
    slot->list = list.data;
    slot->offset = offset;
    slot->names = names;
  } else if (slot) {
    slot->list = nullptr;
  }
  return offset;
}

// True when `name` was found missing and no name has come or gone since: a
// shared list's lock is not needed to know that (the names count is read
// atomically, and a name added at this moment by another shell is simply
// seen by the next look).
bool KnownMissing(std::string_view name, const VarList& list) {
  if (!list.data || !list.names) return false;
  bool holds = false;
  const Remembered* slot = RememberedSlot(name, list, holds);
  return holds && slot->offset == std::string_view::npos && slot->names == NamesCount(list);
}

struct Locked {
  const VarList& list;
  explicit Locked(const VarList& l) : list(l) {
    if (list.lock) list.lock();
  }
  ~Locked() {
    if (list.unlock) list.unlock();
  }
};

int OutOfSpace(const VarList& list) {
  return ReportError(list.kind == VarListKind::Environment ? kMsgOutOfEnvironment
                                                           : kMsgOutOfAliasSpace);
}

// Makes room for `needed` bytes in use; false when the reservation is reached.
bool Commit(VarList& list, size_t needed) {
  size_t committed = *list.committed;
  while (needed + kVarListReserve > committed) {
    if (committed + kVarListGrowth > list.reserved) return false;
    committed += kVarListGrowth;
  }
  if (committed != *list.committed) {
    std::memset(list.data + *list.committed, 0, committed - *list.committed);
    *list.committed = static_cast<uint32_t>(committed);
    if (list.kind == VarListKind::Environment)
      gOptions->EnvironmentSize = static_cast<uint32_t>(committed);
    else
      gOptions->AliasListSize = static_cast<uint32_t>(committed);
  }
  return true;
}

}  // namespace

size_t VarList::Used() const {
  if (!data) return 0;
  // The end is the only place where a text's last character is followed by
  // two NULs (values are never empty): a remembered end that still looks so
  // is the end.
  const size_t limit = committed ? *committed : 0;
  const size_t u = usedHint;
  if (u == 1 && data[0] == '\0') return 1;
  if (u >= 3 && u <= limit && data[u - 1] == '\0' && data[u - 2] == '\0' && data[u - 3] != '\0')
    return u;
  usedHint = ScanUsed();
  return usedHint;
}

size_t VarList::ScanUsed() const {
  // Everything past the list's end is zero: its last text ends just before
  // the last run of zero bytes, which is found from the committed end back.
  size_t end = committed ? *committed : 0;
  while (end >= 8) {
    uint64_t word;
    std::memcpy(&word, data + end - 8, 8);
    if (word != 0) break;
    end -= 8;
  }
  while (end > 0 && data[end - 1] == '\0') --end;
  return end == 0 ? 1 : end + 2;
}

std::optional<std::string_view> FindVar(std::string_view name, const VarList& list) {
  if (const size_t equals = name.find('='); equals != std::string_view::npos)
    name = name.substr(0, equals);
  const size_t offset = FindEntry(name, list);
  if (offset == std::string_view::npos) return std::nullopt;
  const std::string_view entry(list.data + offset);
  return entry.substr(entry.find('=') + 1);
}

std::string NormaliseAliasDefinition(std::string_view text) {
  size_t nameEnd = 0;
  while (nameEnd < text.size() && text[nameEnd] != ' ' && text[nameEnd] != '\t' &&
         text[nameEnd] != '=')
    ++nameEnd;
  size_t value = nameEnd;
  while (value < text.size() && (text[value] == ' ' || text[value] == '\t')) ++value;
  if (value < text.size() && text[value] == '=') ++value;
  while (value < text.size() && (text[value] == ' ' || text[value] == '\t')) ++value;
  std::string_view body = text.substr(value);
  // A value in back-quotes is stored as written, without them.
  if (!body.empty() && body.front() == '`') {
    body.remove_prefix(1);
    if (!body.empty() && body.back() == '`') body.remove_suffix(1);
  }
  std::string result(text.substr(0, nameEnd));
  result += '=';
  result += body;
  return result;
}

int SetVar(std::string_view text, VarList& list) {
  if (!text.empty() && text[0] == '=') return ReportError(kMsgSyntaxError, text);
  // The definition is used where it stands unless it has to be rewritten,
  // or lies in the list itself, which the change moves.
  std::string rewritten;
  std::string_view definition = text;
  const bool inList =
      list.data && text.data() >= list.data && text.data() < list.data + list.reserved;
  if (list.kind == VarListKind::Aliases) {
    rewritten = NormaliseAliasDefinition(text);
    definition = rewritten;
  } else if (inList || text.find('=') == std::string_view::npos) {
    rewritten = std::string(text);
    if (rewritten.find('=') == std::string::npos) rewritten += '=';
    definition = rewritten;
  }
  const size_t equals = definition.find('=');
  if (equals == 0) return ReportError(kMsgSyntaxError, text);
  const std::string_view name = std::string_view(definition).substr(0, equals);
  const std::string_view value = std::string_view(definition).substr(equals + 1);

  Locked locked(list);
  const size_t used = list.Used();
  const size_t offset = FindEntry(name, list);
  if (offset != std::string_view::npos) {
    const size_t entryLength = std::strlen(list.data + offset) + 1;
    const size_t valueStart = std::string_view(list.data + offset).find('=') + 1;
    if (value.empty()) {
      std::memmove(list.data + offset, list.data + offset + entryLength,
                   used - offset - entryLength);
      std::memset(list.data + used - entryLength, 0, entryLength);
      list.usedHint = used - entryLength;
      NamesChanged(list);
      return 0;
    }
    // The stored name (its case and its abbreviation mark) stays.
    const size_t oldValueLength = entryLength - 1 - valueStart;
    if (value.size() > oldValueLength && !Commit(list, used + value.size() - oldValueLength))
      return OutOfSpace(list);
    char* valueAt = list.data + offset + valueStart;
    std::memmove(valueAt + value.size(), valueAt + oldValueLength,
                 used - (offset + valueStart + oldValueLength));
    std::memcpy(valueAt, value.data(), value.size());
    if (value.size() < oldValueLength) {
      const size_t freed = oldValueLength - value.size();
      std::memset(list.data + used - freed, 0, freed);
    }
    list.usedHint = used + value.size() - oldValueLength;
    return 0;
  }
  if (value.empty()) return 0;
  if (!Commit(list, used + definition.size() + 1)) return OutOfSpace(list);
  char* end = list.data + used - 1;
  std::memcpy(end, definition.data(), definition.size());
  if (list.kind == VarListKind::Environment) {
    // New environment names are stored in upper case.
    for (size_t i = 0; i < equals; ++i) end[i] = AsciiUpper(end[i]);
  }
  end[definition.size()] = '\0';
  end[definition.size() + 1] = '\0';
  list.usedHint = used + definition.size() + 1;
  NamesChanged(list);
  return 0;
}

void ForEachEntry(const VarList& list, const std::function<void(std::string_view)>& visit) {
  if (!list.data) return;
  std::string copy;
  const char* data = list.data;
  if (list.lock) {
    Locked locked(list);
    copy.assign(list.data, list.Used());
    data = copy.data();
  }
  size_t offset = 0;
  while (data[offset] != '\0') {
    const std::string_view entry(data + offset);
    visit(entry);
    offset += entry.size() + 1;
  }
}

std::optional<std::string> LookupVar(std::string_view name, const VarList& list) {
  if (KnownMissing(name, list)) return std::nullopt;
  Locked locked(list);
  const std::optional<std::string_view> value = FindVar(name, list);
  if (!value) return std::nullopt;
  return std::string(*value);
}

bool DeleteVar(std::string_view name, VarList& list) {
  Locked locked(list);
  const size_t offset = FindEntry(name, list);
  if (offset == std::string_view::npos) return false;
  const size_t used = list.Used();
  const size_t entryLength = std::strlen(list.data + offset) + 1;
  std::memmove(list.data + offset, list.data + offset + entryLength, used - offset - entryLength);
  std::memset(list.data + used - entryLength, 0, entryLength);
  NamesChanged(list);
  return true;
}

void ClearVarList(VarList& list) {
  Locked locked(list);
  if (list.data) std::memset(list.data, 0, std::max<size_t>(list.Used(), 2));
  NamesChanged(list);
}

void ForgetRememberedEntries(const VarList& list) {
  for (Remembered& slot : gRemembered)
    if (slot.list == list.data) slot.list = nullptr;
}

}  // namespace crvn
