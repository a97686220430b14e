#include "shell/files/copy_engine.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/dirs.h"
#include "platform/errors.h"
#include "platform/fileops.h"
#include "platform/handles.h"
#include "platform/io.h"
#include "shell/base/ascii.h"
#include "shell/base/brk.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/paths.h"
#include "shell/base/readline.h"
#include "shell/files/tree_index.h"

namespace crvn {

bool gDiskFull = false;
bool gVerifyWrites = false;

namespace {

constexpr size_t kBlock = 256 * 1024;
constexpr char kCtrlZ = '\x1a';
constexpr size_t kConsoleLine = 511;
// The command thread looks at the copy thread this often, pumping the
// window's messages in between.
constexpr auto kPollInterval = std::chrono::milliseconds(20);

std::string_view NamePart(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The console is the device name typed as an argument (CON, \DEV\CON),
// which the command marks with the device bit; a file that a search found or
// a target computed for it is a file even when its name is "con".
bool IsConsoleSource(std::string_view name, uint32_t mode) {
  return (mode & kCopySourceDevice) && IsConsoleName(name);
}

bool IsConsoleTarget(std::string_view name, uint32_t mode) {
  return (mode & kCopyTargetDevice) && IsConsoleName(name);
}

int ReportErrno(int error, std::string_view name) {
  if (error == ENOSPC || error == EDQUOT) {
    gDiskFull = true;
    ReportError(kMsgInsufficientDiskSpace, name);
    return 3;
  }
  return ReportError(platform::Os2ErrorFromErrno(error), name);
}

// Closes a descriptor when it goes out of scope.
struct Handle {
  int fd = -1;
  bool owned = true;
  ~Handle() {
    if (fd >= 0 && owned) platform::CloseHandle(fd);
  }
};

// The attributes a copy carries: the source's H and S (R only with /K,
// which the mode bits carry), and A, which a written file always has.
uint32_t CarriedAttributes(const std::string& source, uint32_t mode,
                           const platform::CopyStatus& status, uint32_t known) {
  const uint32_t recorded =
      known != kUnknownAttributes ? known : platform::RecordAttributes(source, NamePart(source));
  uint32_t attributes = recorded & (platform::kAttrHidden | platform::kAttrSystem);
  if ((mode & kCopyKeepReadOnly) && !(status.mode & 0200)) attributes |= platform::kAttrReadOnly;
  return attributes | platform::kAttrArchive;
}

// Gives a finished copy the source's H and S. A dot name is hidden by its
// name already; a copy without H or S needs no record.
void CarryAttributes(const std::string& target, uint32_t attributes) {
  const bool recorded = attributes & platform::kAttrSystem ||
                        ((attributes & platform::kAttrHidden) && NamePart(target)[0] != '.');
  if (recorded) platform::SetFileAttributes(target, attributes);
}

// The kernel's copy of a whole file. A large one runs on a thread of its
// own while the command thread keeps the window alive, waking when the copy
// ends or every poll interval; on a break it stops the copy and waits for
// the thread before the break goes on. A small one takes less time than
// starting a thread.
int CopyOnThread(int from, int to, uint64_t size, uint64_t& bytes) {
  constexpr uint64_t kThreadFrom = 16 * 1024 * 1024;
  std::atomic<uint64_t> copied{0};
  std::atomic<bool> stop{false};
  if (size < kThreadFrom) {
    const int error = platform::CopyFileData(from, to, copied, stop, size);
    bytes += copied;
    return error;
  }
  std::mutex lock;
  std::condition_variable ended;
  bool done = false;
  int error = 0;
  std::thread worker([&] {
    const int result = platform::CopyFileData(from, to, copied, stop, size);
    std::lock_guard<std::mutex> hold(lock);
    error = result;
    done = true;
    ended.notify_one();
  });
  struct Joiner {
    std::thread& thread;
    std::atomic<bool>& stop;
    ~Joiner() {
      stop = true;
      thread.join();
    }
  } joiner{worker, stop};
  while (true) {
    {
      std::unique_lock<std::mutex> hold(lock);
      if (ended.wait_for(hold, kPollInterval, [&] { return done; })) break;
    }
    PumpMessages(false);  // a break unwinds from here, through the joiner
  }
  bytes += copied;
  return error;
}

}  // namespace

int CopyTarget::BeginNew(const std::string& path, mode_t mode) {
  Abandon();
  fd_ = platform::CreateExclusive(path, mode & 07777);
  if (fd_ < 0) return errno;
  path_ = path;
  named_ = true;
  existed_ = false;
  keptContents_ = false;
  mayHaveTail = false;
  end = 0;
  endsWithCtrlZ = false;
  carried = platform::kAttrArchive;
  return 0;
}

int CopyTarget::Begin(const std::string& path, mode_t mode, bool keepContents,
                      const platform::CopyStatus* present) {
  Abandon();
  path_ = path;
  existed_ = present != nullptr;
  keptContents_ = existed_ && keepContents;
  if (present) old_ = *present;
  mayHaveTail = keepContents;
  if (existed_ && !old_.regular) return EINVAL;
  end = 0;
  endsWithCtrlZ = false;
  carried = platform::kAttrArchive;
  temporary_.clear();
  named_ = false;
  // A new target is written without a name, given one when complete; an
  // existing one is replaced through a hidden name renamed over it. A
  // target with other hard links is split from them: its other names keep
  // the old contents. Writing the old file in place would keep the links,
  // but a copy that fails halfway would then destroy it, and the old target
  // left whole matters more.
  if (!existed_) {
    const size_t slash = path.rfind('/');
    fd_ = platform::CreateAnonymous(slash == std::string::npos ? "." : path.substr(0, slash + 1),
                                    mode & 07777);
  }
  if (fd_ < 0) {
    fd_ = platform::CreateReplacement(path, mode & 07777, temporary_);
    // A directory the user may not write can hold a file the user may: no
    // replacement can be made beside it, so that file is written in place,
    // as a program that opens it for writing would. Its old contents are
    // then not safe from a copy that fails halfway (only what was appended
    // is cut off again); the directory's owner chose that, and refusing
    // would leave the user no way to write a file that is theirs to write.
    if (fd_ < 0 && existed_ && (errno == EACCES || errno == EPERM)) return BeginInPlace();
    if (fd_ < 0) return errno;
  }
  if (keepContents && existed_) {
    Handle old{platform::OpenForReading(path)};
    if (old.fd < 0) return errno;
    std::atomic<uint64_t> copied{0};
    const std::atomic<bool> never{false};
    if (const int error = platform::CopyFileData(old.fd, fd_, copied, never)) {
      Abandon();
      return error;
    }
    end = copied;
  }
  return 0;
}

int CopyTarget::BeginInPlace() {
  fd_ = platform::OpenInPlace(path_);
  if (fd_ < 0) return errno;
  platform::CopyStatus now;
  if (platform::CopyStatusOfHandle(fd_, now) != 0 || now.device != old_.device ||
      now.inode != old_.inode) {
    // Another file took the name meanwhile.
    platform::CloseHandle(fd_);
    fd_ = -1;
    return EAGAIN;
  }
  inPlace_ = true;
  // Cut to what it holds in the end: its old contents and what was appended,
  // or what replaced them.
  mayHaveTail = true;
  end = keptContents_ ? now.size : 0;
  return 0;
}

int CopyTarget::Commit() {
  if (fd_ < 0) return 0;
  const int cut = mayHaveTail ? platform::TruncateTo(fd_, end + (endsWithCtrlZ ? 1 : 0)) : 0;
  if (cut != 0) {
    Abandon();
    return cut;
  }
  if (inPlace_) {
    // The same file still: its mode and owner stay as they are.
    const int error = gVerifyWrites ? platform::FlushData(fd_) : 0;
    platform::CloseHandle(fd_);
    fd_ = -1;
    inPlace_ = false;
    if (error == 0) CarryAttributes(path_, carried);
    return error;
  }
  // A replaced file keeps its owner; a new one is the user's. One that was
  // appended to stays itself: its own mode bits, with the owner's write bit
  // that /Z may have given it.
  if (existed_) {
    platform::CopyStatus now;
    if (platform::CopyStatusOfHandle(fd_, now) == 0)
      platform::SetModeAndOwner(fd_, keptContents_ ? (old_.mode | 0200) : now.mode, old_.owner,
                                old_.group, true);
  }
  int error = gVerifyWrites ? platform::FlushData(fd_) : 0;
  if (named_) {
    platform::CloseHandle(fd_);
    fd_ = -1;
    named_ = false;
    if (error != 0) {
      platform::RemoveFile(path_);
      return error;
    }
    CarryAttributes(path_, carried);
    return 0;
  }
  if (error == 0 && temporary_.empty()) {
    error = platform::LinkAnonymous(fd_, path_);
    if (error == EEXIST) {
      // The name was taken meanwhile: the copy replaces it as a copy onto
      // an existing file does.
      std::string ignored;
      const int named = platform::CreateReplacement(path_, 0600, temporary_);
      if (named >= 0) {
        platform::CloseHandle(named);
        platform::RemoveFile(temporary_);
        error = platform::LinkAnonymous(fd_, temporary_);
        if (error != 0) temporary_.clear();
      }
    }
  }
  platform::CloseHandle(fd_);
  fd_ = -1;
  if (error == 0 && !temporary_.empty()) error = platform::RenameReplacing(temporary_, path_);
  if (error != 0 && !temporary_.empty()) platform::RemoveFile(temporary_);
  temporary_.clear();
  if (error == 0) CarryAttributes(path_, carried);
  return error;
}

void CopyTarget::Abandon() {
  // A file written in place loses what was appended to it; what replaced
  // its contents cannot be taken back.
  if (fd_ >= 0 && inPlace_ && keptContents_) (void)platform::TruncateTo(fd_, old_.size);
  inPlace_ = false;
  if (fd_ >= 0) platform::CloseHandle(fd_);
  fd_ = -1;
  if (named_) platform::RemoveFile(path_);
  named_ = false;
  if (!temporary_.empty()) platform::RemoveFile(temporary_);
  temporary_.clear();
}

namespace {

bool LiesWithin(std::string_view inner, std::string_view outer) {
  if (outer.size() > 1 && outer.back() == '/') outer.remove_suffix(1);
  if (outer == "/") return true;
  if (inner.substr(0, outer.size()) != outer) return false;
  return inner.size() == outer.size() || inner[outer.size()] == '/';
}

}  // namespace

int MakeTargetDirectories(const std::string& path, std::vector<std::string>* made) {
  std::vector<std::string> ours;
  const int error = platform::MakeDirectories(path, &ours);
  for (const std::string& directory : ours) IndexAddDirectory(directory);
  if (made) made->insert(made->end(), ours.begin(), ours.end());
  return error;
}

bool InsideTree(const std::string& target, const std::string& source) {
  if (LiesWithin(target, source)) return true;
  const std::string realTarget = platform::ResolvedPath(target);
  const std::string realSource = platform::ResolvedPath(source);
  return !realTarget.empty() && !realSource.empty() && LiesWithin(realTarget, realSource);
}

int CopyFile(const std::string& target, const std::string& source, uint32_t mode, uint64_t& bytes,
             CopyTarget* session, uint32_t sourceAttributes, CopyHandles handles) {
  PumpMessages(false);
  if (handles.source >= 0) mode |= kCopySourceDevice;
  if (handles.target >= 0) mode |= kCopyTargetDevice;
  const bool consoleSource = IsConsoleSource(source, mode);
  const bool consoleTarget = IsConsoleTarget(target, mode);
  const bool fileToFile =
      !consoleSource && !consoleTarget && !(mode & (kCopySourceDevice | kCopyTargetDevice));
  if (fileToFile && target == source && !(mode & kCopyAppend))
    return ReportError(kMsgCopyToItself, target);

  // A mode given on one side only holds for both.
  const uint32_t sourceModes = mode & (kCopySourceAscii | kCopySourceBinary);
  const uint32_t targetModes = mode & (kCopyTargetAscii | kCopyTargetBinary);
  if (sourceModes == kCopySourceAscii && !targetModes) mode |= kCopyTargetAscii;
  if (sourceModes == kCopySourceBinary && !targetModes) mode |= kCopyTargetBinary;
  if (targetModes == kCopyTargetAscii && !sourceModes) mode |= kCopySourceAscii;
  if (targetModes == kCopyTargetBinary && !sourceModes) mode |= kCopySourceBinary;
  if (consoleSource) mode |= kCopySourceDevice;
  if ((mode & (kCopySourceDevice | kCopySourcePipe)) && !(mode & kCopySourceBinary))
    mode |= kCopySourceAscii;
  if (consoleTarget) mode |= kCopyTargetDevice;
  const bool targetIsDevice = mode & (kCopyTargetDevice | kCopyTargetPipe);
  if (targetIsDevice && !(mode & kCopyTargetBinary)) mode |= kCopyTargetAscii;

  // The source.
  Handle in;
  platform::CopyStatus status;
  if (consoleSource) {
    in = {kStdIn, false};
  } else if (handles.source >= 0) {
    in = {handles.source, false};
  } else {
    in.fd = platform::OpenForReading(source);
    if (in.fd < 0) return ReportErrno(errno, source);
    if (platform::CopyStatusOfHandle(in.fd, status) != 0 || status.directory)
      return ReportError(platform::kErrorAccessDenied, source);
  }
  mode_t targetMode = status.regular ? status.mode : 0666;
  if (!(mode & kCopyKeepReadOnly)) targetMode |= 0200;

  // A link at the target is followed, as links are everywhere but in MOVE,
  // RD and DEL: the file it leads to is written, its replacement made beside
  // that file, and the link stays. A link that leads nowhere is refused: it
  // is neither replaced by a file nor written through into whatever place
  // its text names.
  std::string written = target;
  if (fileToFile && !targetIsDevice && !(mode & kCopyTargetItself) &&
      platform::IsSymbolicLink(target)) {
    errno = 0;
    written = platform::RealPath(target);
    if (written.empty()) return ReportErrno(errno != 0 ? errno : ENOENT, target);
  }

  // A small file copied to a name that is free is created under that name
  // at once: its copy is one kernel call, and a file without a name would
  // cost a link as long as the copy. Nothing can be the same file as the
  // source or a read-only target then.
  CopyTarget own;
  constexpr uint64_t kNamedUpTo = 1024 * 1024;
  bool begun = false;
  if (fileToFile && !targetIsDevice && !session && (mode & kCopyCreate) && status.regular &&
      status.size != 0 && status.size <= kNamedUpTo) {
    const int error = own.BeginNew(written, targetMode);
    if (error != 0 && error != EEXIST) return ReportErrno(error, target);
    begun = error == 0;
  }

  // The target as it is now: the same file as the source (by its device and
  // inode: a hard link or a symbolic link to it is the same file), and
  // whether it may be replaced.
  platform::CopyStatus present;
  const bool exists = !begun && !consoleTarget && platform::CopyStatusOf(written, present) == 0;
  if (exists && fileToFile && !(mode & kCopyAppend) && present.device == status.device &&
      present.inode == status.inode)
    return ReportError(kMsgCopyToItself, target);
  // Replaced or appended to, a read-only target is written only with /Z.
  if (exists && present.regular && !(present.mode & 0200) && !(mode & kCopyReplaceReadOnly) &&
      !(mode & (kCopyTargetDevice | kCopyTargetPipe)) && !(session && session->active()))
    return ReportError(platform::kErrorAccessDenied, target);

  // The target: the console, a device, a pipe, or a file written under a
  // temporary name.
  Handle out;
  CopyTarget* file = nullptr;
  bool fresh = false;  // the target file begins with this source
  if (consoleTarget) {
    out = {kStdOut, false};
  } else if (handles.target >= 0) {
    out = {handles.target, false};
  } else if (targetIsDevice) {
    const std::optional<std::string> device = DeviceName(target);
    out.fd = platform::OpenTarget(device ? *device : target, platform::TargetMode::Append);
    if (out.fd < 0) return ReportErrno(errno, target);
  } else {
    file = session ? session : &own;
    fresh = begun || !file->active();
    if (fresh && !begun) {
      // The first append to an existing file keeps what it holds.
      const bool keep = !(mode & kCopyCreate);
      if (const int error = file->Begin(written, targetMode, keep, exists ? &present : nullptr))
        return ReportErrno(error, target);
      if (keep && file->existed() && !(mode & kCopySourceBinary)) {
        // Appending to a text: at its first Ctrl+Z (a binary file: its end).
        std::vector<char> block(kBlock);
        uint64_t at = 0;
        platform::SeekTo(file->fd(), 0);
        for (bool found = false; !found;) {
          const ssize_t got = platform::ReadSome(file->fd(), block.data(), block.size());
          if (got <= 0) break;
          const std::string_view data(block.data(), static_cast<size_t>(got));
          const size_t stop = data.find(kCtrlZ);
          found = stop != std::string_view::npos;
          at += found ? stop : data.size();
        }
        file->end = at;
      }
    }
    if (!fresh) file->mayHaveTail = true;
    if (file->end != 0 || !fresh) {
      if (const int error = platform::SeekTo(file->fd(), static_cast<int64_t>(file->end)))
        return ReportErrno(error, target);
    }
    out.fd = file->fd();
    out.owned = false;
  }

  // The kernel copies a plain file to a new one.
  if (file && fresh && !consoleSource && handles.source < 0)
    file->carried = CarriedAttributes(source, mode, status, sourceAttributes);
  const bool plain =
      file && fresh && (mode & kCopyCreate) && status.regular &&
      !(mode & (kCopySourceDevice | kCopySourcePipe | kCopySourceAscii | kCopyTargetAscii));
  if (plain) {
    const uint64_t before = bytes;
    int error = CopyOnThread(in.fd, out.fd, status.size, bytes);
    if (error != 0) return ReportErrno(error, target);
    file->end = bytes - before;
    error = platform::CopyUserAttributes(in.fd, out.fd);
    if (error != 0 && (mode & kCopyFailOnAttributes)) return ReportErrno(error, target);
    // A copy keeps its source's stamps, as it keeps its data.
    platform::CopyStamps(status, out.fd);
    if (!session && (error = file->Commit()) != 0) return ReportErrno(error, target);
    return 0;
  }

  // Everything else, a block at a time.
  std::vector<char> block(kBlock);
  std::string line;
  bool ended = false;
  while (!ended) {
    PumpMessages(false);
    std::string_view data;
    if (consoleSource) {
      bool cut = false;
      if (ReadLine(kStdIn, line, kConsoleLine, LineEnds::JoinRepeatedLf, &cut) == 0) {
        ended = true;
      } else {
        const size_t stop = line.find(kCtrlZ);
        if (stop != std::string::npos) line.resize(stop);
        ended = cut || stop != std::string::npos;
        if (!ended) line += '\n';
      }
      data = line;
    } else {
      const ssize_t got = platform::ReadSome(in.fd, block.data(), block.size());
      if (got < 0) {
        if (errno == EINTR) continue;
        return ReportErrno(errno, source);
      }
      data = std::string_view(block.data(), static_cast<size_t>(got));
      ended = got == 0;
    }
    if (mode & kCopySourceAscii) {
      const size_t stop = data.find(kCtrlZ);
      if (stop != std::string_view::npos) {
        data = data.substr(0, stop);
        ended = true;
      }
    }
    if (!data.empty()) {
      if (!platform::WriteAll(out.fd, data)) return ReportErrno(errno ? errno : ENOSPC, target);
      bytes += data.size();
      if (file) {
        file->end += data.size();
        file->endsWithCtrlZ = false;
      }
    }
    // A text target ends with a Ctrl+Z (a device's does not), which the
    // next appended source writes over.
    if (ended && file && (mode & kCopyTargetAscii)) {
      if (!platform::WriteAll(out.fd, std::string_view(&kCtrlZ, 1)))
        return ReportErrno(errno ? errno : ENOSPC, target);
      file->endsWithCtrlZ = true;
    }
  }
  // A file copied to a new one in ASCII mode carries what the kernel's copy
  // carries: its user extended attributes, a description kept there among
  // them. The sources appended to it bring none.
  if (file && fresh && (mode & kCopyCreate) && !(mode & kCopyAppend) && status.regular &&
      !consoleSource && handles.source < 0) {
    const int error = platform::CopyUserAttributes(in.fd, out.fd);
    if (error != 0 && (mode & kCopyFailOnAttributes)) return ReportErrno(error, target);
  }
  if (file && !session) {
    if (const int error = file->Commit()) return ReportErrno(error, target);
  }
  return 0;
}

}  // namespace crvn
