// A small driver for the FindFile benchmark: lists what FindFile finds, one
// full name a line, the way find prints them.
//
//   findfile_driver list DIR PATTERN   the entries of DIR that match PATTERN
//   findfile_driver walk DIR           every entry of the tree below DIR
//
// Hidden and system files and directories are included, "." and ".." are
// not, links to directories are listed but not descended into: what find
// prints with -maxdepth 1 -name PATTERN, and without options.
#include <cstdio>
#include <cstring>
#include <string>

#include "shell/config/options.h"
#include "shell/files/findfile.h"

namespace {

constexpr uint32_t kEverything = 0x17 | crvn::FIND_NO_DOTS | crvn::FIND_QUIET;

void PrintLine(const std::string& path) {
  std::fwrite(path.data(), 1, path.size(), stdout);
  std::fputc('\n', stdout);
}

void List(const std::string& directory, const std::string& names) {
  std::string pattern = directory + "/" + names;
  std::string path;
  crvn::FileEntry entry;
  for (auto found = crvn::FindFile(crvn::FindMode::First, pattern, kEverything, entry, &path);
       found; found = crvn::FindFile(crvn::FindMode::Next, pattern, kEverything, entry, &path))
    PrintLine(path);
}

void Walk(const std::string& directory) {
  constexpr uint32_t kFlags = kEverything | crvn::FIND_OWN_HANDLE;
  std::string pattern = directory + "/*";
  std::string path;
  crvn::FileEntry entry;
  for (auto found = crvn::FindFile(crvn::FindMode::First, pattern, kFlags, entry, &path); found;
       found = crvn::FindFile(crvn::FindMode::Next, pattern, kFlags, entry, &path)) {
    PrintLine(path);
    if (entry.IsDirectory() && !entry.IsLink()) Walk(path);
  }
}

}  // namespace

int main(int argc, char** argv) {
  crvn::InitOptions(*crvn::gOptions);
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  if (argc == 4 && std::strcmp(argv[1], "list") == 0) {
    List(argv[2], argv[3]);
  } else if (argc == 3 && std::strcmp(argv[1], "walk") == 0) {
    PrintLine(argv[2]);
    Walk(argv[2]);
  } else {
    std::fprintf(stderr, "usage: findfile_driver list DIR PATTERN | walk DIR\n");
    return 2;
  }
  return 0;
}
