/*
 * Reads a program file's leading structures to tell what it depends on. For an ELF file, the
 * identification bytes select the 64-bit or 32-bit instantiation of one template, which goes from
 * the header to the program headers, then the dynamic section, then its string table. Scripts take
 * a separate path that looks only at the first 256 bytes. Each read names its own offset, so no
 * step depends on a file position, and a failed check gives an empty result rather than an error.
 */
#include "platform/elf.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace crvn::platform {

namespace {

// Reads exactly `size` bytes at `offset`.
bool ReadAt(int fd, void* buffer, size_t size, uint64_t offset) {
  // A short read counts as failure, so a truncated file never yields a half-filled record.
  return pread(fd, buffer, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

// The file offset of a virtual address, through the program's PT_LOAD
// segments.
template <class Phdr>
bool FileOffsetOf(const std::vector<Phdr>& segments, uint64_t address, uint64_t& offset) {
  for (const Phdr& segment : segments) {
    // The bound is p_filesz because memory past it has no bytes in the file. With p_vaddr 0x400000
    // and p_offset 0x1000, address 0x400200 gives offset 0x1200.
    if (segment.p_type == PT_LOAD && address >= segment.p_vaddr &&
        address < segment.p_vaddr + segment.p_filesz) {
      offset = address - segment.p_vaddr + segment.p_offset;
      return true;
    }
  }
  return false;
}

// The ELF class's own record types: 64-bit and 32-bit programs differ only
// in their widths. Only programs of this machine's byte order are read.
template <class Ehdr, class Phdr, class Dyn>
std::vector<std::string> Needed(int fd) {
  std::vector<std::string> names;
  Ehdr header;
  // The table is read as an array of Phdr, so the entry size must match exactly; the count limit
  // bounds the allocation.
  if (!ReadAt(fd, &header, sizeof header, 0) || header.e_phentsize != sizeof(Phdr) ||
      header.e_phnum == 0 || header.e_phnum > 256)
    return names;
  std::vector<Phdr> segments(header.e_phnum);
  if (!ReadAt(fd, segments.data(), sizeof(Phdr) * segments.size(), header.e_phoff)) return names;
  const Phdr* dynamic = nullptr;
  for (const Phdr& segment : segments)
    if (segment.p_type == PT_DYNAMIC) dynamic = &segment;
  if (!dynamic || dynamic->p_filesz == 0 || dynamic->p_filesz > (1u << 20)) return names;
  std::vector<Dyn> entries(dynamic->p_filesz / sizeof(Dyn));
  if (!ReadAt(fd, entries.data(), sizeof(Dyn) * entries.size(), dynamic->p_offset)) return names;
  uint64_t stringsAddress = 0, stringsSize = 0;
  std::vector<uint64_t> needed;
  for (const Dyn& entry : entries) {
    if (entry.d_tag == DT_NULL) break;
    // These values are offsets into the string table, whose own entry may come later, so they are
    // kept until the loop ends.
    if (entry.d_tag == DT_NEEDED) needed.push_back(entry.d_un.d_val);
    // This is a virtual address, not a file offset, hence the lookup through the segments below.
    if (entry.d_tag == DT_STRTAB) stringsAddress = entry.d_un.d_ptr;
    if (entry.d_tag == DT_STRSZ) stringsSize = entry.d_un.d_val;
  }
  uint64_t stringsOffset = 0;
  if (needed.empty() || stringsSize == 0 || stringsSize > (1u << 22) ||
      !FileOffsetOf(segments, stringsAddress, stringsOffset))
    return names;
  std::string strings(stringsSize, '\0');
  if (!ReadAt(fd, strings.data(), strings.size(), stringsOffset)) return names;
  for (uint64_t at : needed)
    if (at < strings.size()) names.emplace_back(strings.c_str() + at);
  return names;
}

}  // namespace

std::vector<std::string> NeededLibraries(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  unsigned char ident[EI_NIDENT];
  std::vector<std::string> names;
  if (ReadAt(fd, ident, sizeof ident, 0) && std::memcmp(ident, ELFMAG, SELFMAG) == 0) {
    const bool ownOrder =
        ident[EI_DATA] == (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB);
    if (ownOrder && ident[EI_CLASS] == ELFCLASS64)
      names = Needed<Elf64_Ehdr, Elf64_Phdr, Elf64_Dyn>(fd);
    else if (ownOrder && ident[EI_CLASS] == ELFCLASS32)
      names = Needed<Elf32_Ehdr, Elf32_Phdr, Elf32_Dyn>(fd);
  }
  close(fd);
  return names;
}

std::string InterpreterLine(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char buffer[256];
  const ssize_t got = pread(fd, buffer, sizeof buffer, 0);
  close(fd);
  if (got < 2 || buffer[0] != '#' || buffer[1] != '!') return {};
  // At most 254 characters remain after the two-byte mark, so a longer line is cut there.
  std::string line(buffer + 2, static_cast<size_t>(got) - 2);
  const size_t end = line.find('\n');
  if (end != std::string::npos) line.resize(end);
  const size_t first = line.find_first_not_of(" \t");
  // "#! /bin/sh" gives "/bin/sh"; a line of blanks alone gives "".
  return first == std::string::npos ? std::string() : line.substr(first);
}

}  // namespace crvn::platform
