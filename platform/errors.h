#pragma once
// Error numbers. The shell reports system errors by their OS/2 error number
// (2 file not found, 5 access denied, 87 invalid parameter, ...): scripts test
// for them and the messages are formed around them. This table maps the
// platform's errno values to those numbers and back; the text of an error is
// the platform's own (strerror) for the matching errno.

#include <string>

namespace crvn::platform {

// OS/2 error numbers that the shell raises itself.
enum Os2Error : int {
  kErrorInvalidFunction = 1,
  kErrorFileNotFound = 2,
  kErrorPathNotFound = 3,
  kErrorTooManyOpenFiles = 4,
  kErrorAccessDenied = 5,
  kErrorInvalidHandle = 6,
  kErrorNotEnoughMemory = 8,
  kErrorInvalidDrive = 15,
  kErrorNotSameDevice = 17,
  kErrorWriteProtect = 19,
  kErrorSharingViolation = 32,
  kErrorFileExists = 80,
  kErrorAlreadyAssigned = 85,
  kErrorInvalidParameter = 87,
  kErrorInterrupt = 95,
  kErrorBrokenPipe = 109,
  kErrorDiskFull = 112,
  kErrorInvalidName = 123,
  kErrorDirNotEmpty = 145,
  kErrorFilenameExcedRange = 206,
};

// The OS/2 error number for an errno value (a number for every errno).
int Os2ErrorFromErrno(int errnoValue);
// The errno value whose text stands for an OS/2 error number, or 0.
int ErrnoFromOs2Error(int os2Error);
// The text of an OS/2 error number: the platform's text for the matching
// errno; for a number without one, "Error %d".
std::string Os2ErrorText(int os2Error);

}  // namespace crvn::platform
