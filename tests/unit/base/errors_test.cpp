#include "platform/errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace crvn::platform {
namespace {

// The numbers the shell raises or tests for must read back as an errno that
// maps to the same number again, and show that errno's text.
TEST(ErrorsTest, ShellNumbersRoundTrip) {
  const int numbers[] = {2, 3, 5, 8, 15, 80, 87, 112};
  for (int number : numbers) {
    const int errnoValue = ErrnoFromOs2Error(number);
    ASSERT_NE(errnoValue, 0) << number;
    EXPECT_EQ(Os2ErrorFromErrno(errnoValue), number) << number;
    EXPECT_EQ(Os2ErrorText(number), std::strerror(errnoValue)) << number;
  }
}

TEST(ErrorsTest, ErrnoMapsToOs2Number) {
  const struct {
    const char* name;
    int errnoValue;
    int os2;
  } cases[] = {
      {"MissingFileIsNotFound", ENOENT, 2},
      {"MissingDirectoryIsPathNotFound", ENOTDIR, 3},
      {"PermIsAccessDenied", EPERM, 5},
      {"NoSpaceIsDiskFull", ENOSPC, 112},
      {"QuotaIsDiskFull", EDQUOT, 112},
      {"ExistsIsFileExists", EEXIST, 80},
      {"NotEmptyIsDirNotEmpty", ENOTEMPTY, 145},
      {"LongNameIsExcedRange", ENAMETOOLONG, 206},
      {"NoErrorIsZero", 0, 0},
      {"UnknownErrnoIsGeneralFailure", 100000, 31},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Os2ErrorFromErrno(c.errnoValue), c.os2) << c.name;
  }
}

// The first row of a shared number decides its text.
TEST(ErrorsTest, SharedNumberReadsBackAsPreferredErrno) {
  EXPECT_EQ(ErrnoFromOs2Error(5), EACCES);
  EXPECT_EQ(ErrnoFromOs2Error(112), ENOSPC);
}

TEST(ErrorsTest, TextOfNumbers) {
  EXPECT_FALSE(Os2ErrorText(87).empty());
  EXPECT_EQ(ErrnoFromOs2Error(9999), 0);
  EXPECT_EQ(Os2ErrorText(9999), "Error 9999");
  EXPECT_EQ(Os2ErrorText(-3), "Error -3");
}

}  // namespace
}  // namespace crvn::platform
