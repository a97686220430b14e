// What a program file is: the libraries an ELF program needs decide whether
// it draws windows of its own; a script's first line names its interpreter.

#include "platform/elf.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

namespace crvn::platform {
namespace {

bool Needs(const std::string& path, const std::string& prefix) {
  const std::vector<std::string> names = NeededLibraries(path);
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& name) { return name.rfind(prefix, 0) == 0; });
}

TEST(ElfTest, NeededLibrariesComeFromTheDynamicSection) {
  // The shell's own window module needs Qt's GUI library; a plain program
  // needs the C library only.
  if (std::string(CRVN_WINDOW_MODULE).empty()) GTEST_SKIP() << "the window module is not built";
  EXPECT_TRUE(Needs(CRVN_WINDOW_MODULE, "libQt6Gui.so")) << CRVN_WINDOW_MODULE;
  EXPECT_TRUE(Needs("/bin/sh", "libc.so"));
  EXPECT_FALSE(Needs("/bin/sh", "libQt6Gui.so"));
}

TEST(ElfTest, NoLibrariesForWhatIsNoProgram) {
  char name[] = "/tmp/crvn-elf-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  const std::string script = "#!/bin/sh -e\necho hello\n";
  ASSERT_EQ(write(fd, script.data(), script.size()), static_cast<ssize_t>(script.size()));
  close(fd);
  EXPECT_TRUE(NeededLibraries(name).empty());
  EXPECT_EQ(InterpreterLine(name), "/bin/sh -e");
  EXPECT_TRUE(NeededLibraries("/nonexistent/program").empty());
  EXPECT_EQ(InterpreterLine("/bin/sh"), "");  // an ELF program
  std::remove(name);
}

}  // namespace
}  // namespace crvn::platform
