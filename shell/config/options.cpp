// The option record: defaults, the string area and the configuration block.
//
// A record is self-contained (string area and key table are arrays inside
// it), so a shell hands its whole configuration to a child as one block and
// a copy of the record never shares storage with the original.

#include "shell/config/options.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace crvn {
namespace {

// A fresh record maps these keys, in this order, to what their directives
// map a key to.
struct BuiltInPair {
  uint32_t key;
  std::string_view directive;
};
constexpr BuiltInPair kBuiltInPairs[] = {
    {127, "DelWordRight"},  // Ctrl-Bksp
    {9, "NextFile"},        // Tab
    {271, "PrevFile"},      // Shift-Tab
    {404, "PopFile"},       // Ctrl-Tab
    {389, "AddFile"},       // F11
};

// Linux has no drive letters; the boot drive stays for the options and
// texts that show it.
constexpr uint8_t kBootDrive = 'C';

// The live record. gOptions points at it from the start (constant
// initialisation), and it is filled with the defaults before main runs, so
// every part of the shell (and every unit test) reads a complete record even
// before start-up has decided whether to inherit one.
ShellOptions gLiveRecord;

bool IsStringKind(OptionKind kind) {
  return kind == OptionKind::Text || kind == OptionKind::PathName;
}

}  // namespace

ShellOptions* gOptions = &gLiveRecord;
[[maybe_unused]] const bool kLiveRecordFilled = (InitOptions(gLiveRecord), true);

std::string_view ShellOptions::Text(OptionString field) const {
  if (field < 0 || static_cast<uint32_t>(field) >= kOptionStringAreaSize) return {};
  const char* start = StringArea + field;
  size_t room = kOptionStringAreaSize - static_cast<size_t>(field);
  const void* end = std::memchr(start, '\0', room);
  return {start, end ? static_cast<size_t>(static_cast<const char*>(end) - start) : room};
}

uint32_t LoadOptionField(const ShellOptions& record, OptionField field) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&record) + field.offset;
  if (field.width == 1) return *bytes;
  if (field.width == 4) {
    uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
  }
  return 0;
}

void StoreOptionField(ShellOptions& record, OptionField field, uint32_t value) {
  auto* bytes = reinterpret_cast<unsigned char*>(&record) + field.offset;
  if (field.width == 1) {
    *bytes = static_cast<unsigned char>(value);
  } else if (field.width == 4) {
    std::memcpy(bytes, &value, sizeof value);
  }
}

void SetOptionDefaults(ShellOptions& record) {
  for (const OptionDirective& row : Directives()) {
    if (row.target.width == 0) continue;  // key rows, ClearKeyMap, Include
    uint32_t value = IsStringKind(row.kind) ? static_cast<uint32_t>(-1) : row.defaultValue;
    StoreOptionField(record, row.target, value);
  }
}

void InitOptions(ShellOptions& record) {
  uint32_t shellNumber = record.ShellNumber;
  record = ShellOptions{};
  record.ShellNumber = shellNumber;
  for (const BuiltInPair& pair : kBuiltInPairs) {
    record.Keys[record.KeyTableCount] = pair.key;
    record.Actions[record.KeyTableCount] =
        Directives()[LookupDirective(pair.directive)].defaultValue;
    ++record.KeyTableCount;
  }
  SetOptionDefaults(record);
  record.RecordVersion = kRecordVersion;
  record.RecordMagic = kRecordMagic;
  record.BootDrive = kBootDrive;
}

int ReplaceOptionString(ShellOptions& record, OptionString& field, std::string_view text) {
  // The area holds NUL-terminated values; a NUL inside the text would make
  // the stored length disagree with the length read back.
  text = text.substr(0, std::min(text.size(), text.find('\0')));
  uint32_t used = std::min(record.StringAreaUsed, kOptionStringAreaSize);
  uint32_t size = std::min(record.StringAreaSize, kOptionStringAreaSize);

  const OptionString old = field;
  const bool hasOld = old >= 0 && static_cast<uint32_t>(old) < used;
  uint32_t oldSize = 0;
  if (hasOld) {
    oldSize = std::min<uint32_t>(static_cast<uint32_t>(record.Text(old).size()) + 1,
                                 used - static_cast<uint32_t>(old));
  }
  if (static_cast<uint64_t>(text.size()) + used - oldSize + 1 > size) return 1;

  if (hasOld) {
    // Close the gap and move every later value's offset down with its bytes.
    char* area = record.StringArea;
    uint32_t tail = static_cast<uint32_t>(old) + oldSize;
    std::memmove(area + old, area + tail, used - tail);
    std::memset(area + used - oldSize, 0, oldSize);
    for (const OptionDirective& row : Directives()) {
      if (!IsStringKind(row.kind)) continue;
      auto offset = static_cast<OptionString>(LoadOptionField(record, row.target));
      if (offset > old) {
        StoreOptionField(record, row.target, static_cast<uint32_t>(offset - oldSize));
      }
    }
    used -= oldSize;
  }

  if (text.empty()) {
    field = -1;
  } else {
    std::memcpy(record.StringArea + used, text.data(), text.size());
    record.StringArea[used + text.size()] = '\0';
    field = static_cast<OptionString>(used);
    used += static_cast<uint32_t>(text.size()) + 1;
  }
  record.StringAreaUsed = used;
  return 0;
}

// ---- The configuration block ------------------------------------------------

size_t ConfigRecordSize() { return offsetof(ShellOptions, RecordMagic) + sizeof(uint32_t); }

size_t ConfigBlockSize() {
  return ConfigRecordSize() + kOptionStringAreaSize + 2 * sizeof(uint32_t) * kKeyTableCapacity;
}

std::vector<uint8_t> WriteConfigBlock(const ShellOptions& record) {
  // The block always has the full segment size: a record with an empty
  // string area and key table must still pass the child's "larger than the
  // record" check. Only the bytes in use are written; the rest stays zero.
  std::vector<uint8_t> block(ConfigBlockSize(), 0);
  uint8_t* out = block.data();
  std::memcpy(out, &record, ConfigRecordSize());
  out += ConfigRecordSize();

  uint32_t used = std::min(record.StringAreaUsed, kOptionStringAreaSize);
  std::memcpy(out, record.StringArea, used);
  out += used;

  uint32_t count = std::min(record.KeyTableCount, kKeyTableCapacity);
  std::memcpy(out, record.Keys, count * sizeof(uint32_t));
  out += count * sizeof(uint32_t);
  std::memcpy(out, record.Actions, count * sizeof(uint32_t));
  return block;
}

bool ReadConfigBlock(std::span<const uint8_t> block, ShellOptions& record) {
  const size_t recordSize = ConfigRecordSize();
  if (block.size() <= recordSize) return false;

  ShellOptions incoming;
  std::memcpy(&incoming, block.data(), recordSize);
  if (incoming.RecordMagic != kRecordMagic || incoming.RecordVersion != kRecordVersion ||
      incoming.StringAreaUsed > kOptionStringAreaSize ||
      incoming.KeyTableCount > kKeyTableCapacity) {
    return false;
  }
  const size_t keyBytes = incoming.KeyTableCount * sizeof(uint32_t);
  if (block.size() < recordSize + incoming.StringAreaUsed + 2 * keyBytes) return false;

  const uint8_t* in = block.data() + recordSize;
  std::memcpy(incoming.StringArea, in, incoming.StringAreaUsed);
  in += incoming.StringAreaUsed;
  std::memcpy(incoming.Keys, in, keyBytes);
  in += keyBytes;
  std::memcpy(incoming.Actions, in, keyBytes);

  // The capacities are this shell's, not whatever the parent wrote.
  incoming.StringAreaSize = kOptionStringAreaSize;
  incoming.KeyTableCapacity = kKeyTableCapacity;
  incoming.ShellNumber = record.ShellNumber;
  record = incoming;
  return true;
}

}  // namespace crvn
