// The target-name edit of COPY, MOVE and RENAME, as a table of patterns.

#include "shell/files/target_name.h"

#include <gtest/gtest.h>

namespace crvn {
namespace {

TEST(EditTargetName, Patterns) {
  struct Case {
    const char* pattern;
    const char* source;
    const char* expected;
  };
  const Case cases[] = {
      {"/t/*", "/s/a.txt", "/t/a.txt"},
      {"/t/*.*", "/s/a.txt", "/t/a.txt"},
      {"/t/*.*", "/s/readme", "/t/readme"},  // the lone '.' goes
      {"/t/*.bak", "/s/a.txt", "/t/a.bak"},
      {"/t/*.bak", "/s/archive.tar.gz", "/t/archive.tar.bak"},
      {"/t/*.bak", "/s/noext", "/t/noext.bak"},
      {"/t/?x*", "/s/abc.txt", "/t/axc.txt"},
      {"/t/b.*", "/s/a.txt", "/t/b.txt"},
      {"/t/*_old.*", "/s/a.txt", "/t/a_old.txt"},
      {"/t/??.txt", "/s/a.c", "/t/a.txt"},  // '?' takes nothing at the dot
      {"/t/new.txt", "/s/a.txt", "/t/new.txt"},
      {"/t/*1", "/s/file.c", "/t/file.c1"},
      {"x*", "a.txt", "x.txt"},
      {"/t/*", "/s/with blank;semi", "/t/with blank;semi"},
      {"/t/*.", "/s/a.txt", "/t/a"},
      {"/t/..", "/s/a", "/t/.."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EditTargetName(c.pattern, c.source), c.expected) << c.pattern << " on " << c.source;
}

}  // namespace
}  // namespace crvn
