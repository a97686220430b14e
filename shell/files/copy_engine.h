#pragma once
// Copying one file, as COPY and MOVE do it: a plain file to a new target by
// the kernel (copy_file_range, on a thread of its own while the shell keeps
// its window alive), anything else (ASCII mode, appending, devices, the
// console) in 256 KB blocks.
//
// A target file is written under a temporary name beside it (or without a
// name) and put in place only when it is complete: a copy that fails or is
// broken off leaves no partial file under the target's name and the old
// target as it was. A small new file is the exception: it is created under
// its own name and removed again when its copy fails or is broken off,
// which spares the link that costs as much as the copy itself. An existing
// file in a directory the user may not write is written in place.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/copy.h"

namespace crvn {

enum CopyMode : uint32_t {
  kCopyAppend = 0x001,              // several sources go into one target
  kCopySourceDevice = 0x002,        // the source is a device
  kCopySourcePipe = 0x004,          // the source is a named pipe (FIFO)
  kCopyTargetDevice = 0x008,        // the target is a device
  kCopyTargetPipe = 0x010,          // the target is a named pipe
  kCopySourceAscii = 0x020,         // the source read in ASCII mode (up to a Ctrl+Z)
  kCopySourceBinary = 0x040,        // the source read in binary mode
  kCopyTargetAscii = 0x080,         // the target ends with a Ctrl+Z
  kCopyTargetBinary = 0x100,        // the target written in binary mode
  kCopyCreate = 0x200,              // create the target (not yet appending)
  kCopyKeepReadOnly = 0x400,        // the copy of a read-only file stays read-only
  kCopyFailOnAttributes = 0x10000,  // fail when extended attributes cannot be copied
  kCopyReplaceReadOnly = 0x20000,   // a read-only target may be replaced (COPY /Z)
  kCopyTargetItself = 0x40000,      // a link at the target is replaced, not followed (MOVE)
};

// Attributes a caller does not know: CopyFile reads them.
constexpr uint32_t kUnknownAttributes = 0xFFFFFFFF;

// Set when a write found the disk full: the commands then end with 2, not 3.
extern bool gDiskFull;
// VERIFY's state: targets are flushed to the disk before they are in place.
extern bool gVerifyWrites;

// The target file of one copy, or of a whole concatenation: written under a
// temporary name until Commit puts it in place.
class CopyTarget {
 public:
  CopyTarget() = default;
  ~CopyTarget() { Abandon(); }
  CopyTarget(const CopyTarget&) = delete;
  CopyTarget& operator=(const CopyTarget&) = delete;

  // Starts the replacement of `path` with `mode`; with `keepContents` it
  // begins as a copy of the present file (for appending to it). `present`
  // is the target's status when the caller has it (nullptr: it is not
  // there). 0 or the errno.
  int Begin(const std::string& path, mode_t mode, bool keepContents,
            const platform::CopyStatus* present);
  // Starts a small new file under its own name `path`: EEXIST when
  // something has that name (nothing changed), else 0 or the errno.
  int BeginNew(const std::string& path, mode_t mode);
  bool active() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // True when the target was there before (its contents kept or replaced).
  bool existed() const { return existed_; }
  // Where the next data goes: after what the file keeps and what was
  // written; a Ctrl+Z that ends a text lies beyond it and is written over by
  // the next source.
  uint64_t end = 0;
  bool endsWithCtrlZ = false;
  // The attributes the file gets once in place (those of its first source).
  uint32_t carried = 0x20;
  // More than one piece was written, or kept contents were cut back: the
  // file is cut to its end when it is put in place.
  bool mayHaveTail = false;
  // Puts the file in place of the target with its carried attributes: the
  // old target's owner kept, the data flushed while VERIFY is on. 0 or the
  // errno (then abandoned).
  int Commit();
  // Drops the temporary file: the target stays as it was.
  void Abandon();

 private:
  std::string path_;
  std::string temporary_;  // the hidden name it is written under ("" for one without a name)
  int fd_ = -1;
  bool named_ = false;  // a new file written under its own name (removed when abandoned)
  bool existed_ = false;
  bool keptContents_ = false;  // appended to: the old file's mode stays
  bool inPlace_ = false;       // the old file itself is written (its directory is not ours)
  int BeginInPlace();
  platform::CopyStatus old_;
};

// Descriptors a command opened itself for a device (the clipboard's
// transfer files): read or written where they stand, so that the sources of
// one command follow one another in the same file.
struct CopyHandles {
  int source = -1;
  int target = -1;
};

// Copies `source` to `target` as `mode` says (`bytes` counts what was
// written to the target in this command: the position for later appended
// sources). With `session`, the copy goes into that open target (the
// caller commits it); without one, a file target is written and put in
// place here. A read-only target is replaced only with
// kCopyReplaceReadOnly. Reports its own errors. Returns 0, 2 after a
// report, or 3 after a break or a full disk (the target as it was before).
// `sourceAttributes` are the source's attributes when the caller's search
// knows them. The console is "con" with kCopySourceDevice or
// kCopyTargetDevice set: the command sets them only for a device name that
// was typed, never for a file that happens to be named so.
// With `handles`, the source or the target is that open descriptor, and
// `source` or `target` only its name for the reports.
int CopyFile(const std::string& target, const std::string& source, uint32_t mode, uint64_t& bytes,
             CopyTarget* session = nullptr, uint32_t sourceAttributes = kUnknownAttributes,
             CopyHandles handles = {});

// Makes the target directory `path` of COPY /S or MOVE /S and /D with the
// directories above it that are missing, and enters each one it made into
// the directory index, parents first. 0 when `path` is a directory
// afterwards, or the errno. With `made`, the directories made are added
// there too.
int MakeTargetDirectories(const std::string& path, std::vector<std::string>* made = nullptr);

// The loop test of COPY /S and MOVE /S: true when `target` is the directory
// `source` or lies below it. Whole names are compared ("/a/src2" is not in
// "/a/src"), and links are resolved on both sides, also where the target's
// last directories are still to be made: a link that leads into the source's
// tree is inside it.
bool InsideTree(const std::string& target, const std::string& source);

}  // namespace crvn
