// errno values and OS/2 error numbers.
//
// One table maps each errno the shell can meet to the OS/2 number that tells
// the same story. Several errno values may share a number; the first row with
// a number is the one read backwards, so its errno supplies the text of that
// number (EACCES for 5, ENOSPC for 112, ...).
//
// An errno without a row maps to 31 (general failure), which reads back as
// EIO. errno 0 is no error and maps to 0.

#include "platform/errors.h"

#include <cerrno>
#include <cstring>

namespace crvn::platform {

namespace {

constexpr int kErrorGeneralFailure = 31;
constexpr int kErrorLockViolation = 33;
constexpr int kErrorNoProcSlots = 89;
constexpr int kErrorWaitNoChildren = 128;
constexpr int kErrorSeekOnDevice = 132;
constexpr int kErrorBufferOverflow = 111;
constexpr int kErrorBadExeFormat = 193;
constexpr int kErrorInvalidProcId = 303;

struct ErrnoRow {
  int errnoValue;
  int os2Error;
};

constexpr ErrnoRow kErrnoTable[] = {
    {ENOSYS, kErrorInvalidFunction},
    {ENOTTY, kErrorInvalidFunction},
    {EOPNOTSUPP, kErrorInvalidFunction},
    {ENOTSUP, kErrorInvalidFunction},
    {ENOENT, kErrorFileNotFound},
    {ENOTDIR, kErrorPathNotFound},
    {ELOOP, kErrorPathNotFound},
    {EMFILE, kErrorTooManyOpenFiles},
    {ENFILE, kErrorTooManyOpenFiles},
    {EACCES, kErrorAccessDenied},
    {EPERM, kErrorAccessDenied},
    {EISDIR, kErrorAccessDenied},
    {EBADF, kErrorInvalidHandle},
    {ENOMEM, kErrorNotEnoughMemory},
    {ENODEV, kErrorInvalidDrive},
    {ENXIO, kErrorInvalidDrive},
    {EXDEV, kErrorNotSameDevice},
    {EROFS, kErrorWriteProtect},
    {EIO, kErrorGeneralFailure},
    {EBUSY, kErrorSharingViolation},
    {ETXTBSY, kErrorSharingViolation},
    {EEXIST, kErrorFileExists},
    {EINVAL, kErrorInvalidParameter},
    {EFAULT, kErrorInvalidParameter},
    {E2BIG, kErrorInvalidParameter},
    {EDOM, kErrorInvalidParameter},
    {EAGAIN, kErrorNoProcSlots},
    {EWOULDBLOCK, kErrorNoProcSlots},
    {EINTR, kErrorInterrupt},
    {EDEADLK, kErrorLockViolation},
    {EPIPE, kErrorBrokenPipe},
    {ERANGE, kErrorBufferOverflow},
    {ENOSPC, kErrorDiskFull},
    {EDQUOT, kErrorDiskFull},
    {EFBIG, kErrorDiskFull},
    {EILSEQ, kErrorInvalidName},
    {ECHILD, kErrorWaitNoChildren},
    {ESPIPE, kErrorSeekOnDevice},
    {ENOTEMPTY, kErrorDirNotEmpty},
    {ENOEXEC, kErrorBadExeFormat},
    {ENAMETOOLONG, kErrorFilenameExcedRange},
    {ESRCH, kErrorInvalidProcId},
};

// The platform's text for an errno value; strerror_r comes in a GNU form
// (returns the text) and a POSIX form (fills the buffer), both handled.
[[maybe_unused]] const char* PickText(char* gnuText, const char*) { return gnuText; }
[[maybe_unused]] const char* PickText(int status, const char* buffer) {
  return status == 0 ? buffer : "";
}

std::string ErrnoText(int errnoValue) {
  char buffer[256] = {};
  return PickText(strerror_r(errnoValue, buffer, sizeof buffer), buffer);
}

}  // namespace

int Os2ErrorFromErrno(int errnoValue) {
  if (errnoValue == 0) return 0;
  for (const ErrnoRow& row : kErrnoTable) {
    if (row.errnoValue == errnoValue) return row.os2Error;
  }
  return kErrorGeneralFailure;
}

int ErrnoFromOs2Error(int os2Error) {
  for (const ErrnoRow& row : kErrnoTable) {
    if (row.os2Error == os2Error) return row.errnoValue;
  }
  return 0;
}

std::string Os2ErrorText(int os2Error) {
  const int errnoValue = ErrnoFromOs2Error(os2Error);
  std::string text = errnoValue != 0 ? ErrnoText(errnoValue) : std::string();
  if (text.empty()) text = "Error " + std::to_string(os2Error);
  return text;
}

}  // namespace crvn::platform
