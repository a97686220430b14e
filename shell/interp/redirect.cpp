#include "shell/interp/redirect.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/errors.h"
#include "platform/handles.h"
#include "platform/io.h"
#include "platform/process.h"
#include "platform/shared.h"
#include "shell/base/format.h"
#include "shell/base/frontend.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/paths.h"
#include "shell/base/scan.h"
#include "shell/base/state.h"
#include "shell/batch/batch.h"
#include "shell/config/options.h"
#include "shell/exec/clipboard.h"
#include "shell/exec/programs.h"
#include "shell/interp/commands.h"
#include "shell/stores/aliases.h"
#include "shell/stores/stores.h"
#include "shell/stores/varlist.h"
#include "shell/vars/expand.h"

namespace crvn {

namespace {

constexpr unsigned kStandardMask = 0x7;  // handles 0, 1 and 2

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// May the character before a digit start a numbered redirection ("2>err")?
bool OpensNumberedHandle(char c) {
  if (c == static_cast<char>(gOptions->CommandSep)) return true;
  switch (c) {
    case ' ':
    case '\t':
    case ',':
    case ':':
    case '=':
    case '"':
    case '|':
    case '(':
    case ')': return true;
    default: return false;
  }
}

// Ends the target of a redirection when not in double quotes.
bool EndsTarget(char c) {
  if (c == static_cast<char>(gOptions->CommandSep)) return true;
  switch (c) {
    case ' ':
    case '\t':
    case ';':
    case ',':
    case '<':
    case '>':
    case '|':
    case '(':
    case ')':
    case '`':
    case '+':
    case '=':
    case '[':
    case ']': return true;
    default: return false;
  }
}

// Reports an open failure of `name` (errno) and returns 2.
int ReportOpenFailure(int errnoValue, std::string_view name) {
  return ReportError(platform::Os2ErrorFromErrno(errnoValue), name);
}

// One parsed operator of the command.
struct Operator {
  size_t start = 0;      // first character (the handle digit of "2>")
  size_t end = 0;        // after the target
  unsigned handles = 0;  // bit n: handle n is redirected
  bool input = false;
  bool append = false;
  bool duplicate = false;  // ">&1", "<&3"
  bool noClobberOverride = false;
  std::string target;
  bool device = false;  // the target turned out to be a device (set when opened)
};

void ParseOperator(const std::string& command, size_t at, Operator& op) {
  const size_t n = command.size();
  size_t i = at;
  if (command[i] == '>') {
    op.handles = 1u << kStdOut;
    ++i;
    if (i < n && command[i] == '>') {
      op.append = true;
      ++i;
    }
    if (i < n && command[i] == '&') {
      ++i;
      if (i < n && command[i] == '>') {
        op.handles = 1u << kStdErr;
        ++i;
      } else {
        op.handles |= 1u << kStdErr;
      }
      if (i < n && IsDigit(command[i])) op.duplicate = true;
    }
    if (i < n && command[i] == '!') {
      op.noClobberOverride = true;
      ++i;
    }
  } else {
    op.input = true;
    op.handles = 1u << kStdIn;
    while (i < n && command[i] == '<') ++i;
    if (i < n && command[i] == '&') {
      op.duplicate = true;
      ++i;
    }
  }

  op.start = at;
  if (at > 0 && IsDigit(command[at - 1]) && (at == 1 || OpensNumberedHandle(command[at - 2]))) {
    op.start = at - 1;
    op.handles = 1u << (command[at - 1] - '0');
  }

  while (i < n && IsBlank(command[i])) ++i;
  const char escape = static_cast<char>(gOptions->EscapeChar);
  bool quoted = false;
  size_t end = i;
  for (; end < n; ++end) {
    const char c = command[end];
    if (c == '"') {
      quoted = !quoted;
    } else if (escape != '\0' && c == escape && end + 1 < n) {
      ++end;
    } else if (!quoted && EndsTarget(c)) {
      break;
    }
  }
  op.end = end;
  op.target = command.substr(i, end - i);
  Unescape(op.target);
  StripQuotes(op.target);
}

// A name of the current directory that needs no rewriting to be a Linux
// name: no separator of either kind, no dots alone or in a run, not too long.
bool IsPlainLocalName(std::string_view name) {
  if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
  if (name.find("...") != std::string_view::npos) return false;
  return name.find_first_of("/\\\"") == std::string_view::npos;
}

// Opens the target of an output redirection; -1 after an error was reported.
int OpenOutput(Operator& op) {
  if (IsClipboard(op.target)) return OpenClipboardOutput(op.append);
  if (const std::optional<std::string> device = DeviceName(op.target)) {
    op.device = true;
    const int fd = platform::OpenTarget(
        *device, op.append ? platform::TargetMode::Append : platform::TargetMode::Truncate);
    if (fd < 0) ReportOpenFailure(errno, *device);
    return fd;
  }
  const bool noClobber = gOptions->NoClobber != 0 && !op.noClobberOverride;
  platform::TargetMode mode;
  if (op.append)
    mode = noClobber ? platform::TargetMode::AppendExisting : platform::TargetMode::Append;
  else
    mode = noClobber ? platform::TargetMode::TruncateNew : platform::TargetMode::Truncate;
  // A plain name in the current directory opens as it stands; its full name
  // is formed only for a report.
  int fd = -1;
  if (IsPlainLocalName(op.target)) {
    fd = platform::OpenTarget(op.target, mode);
    if (fd < 0) {
      const int error = errno;
      if (const std::optional<std::string> full = FullPath(op.target, false))
        ReportOpenFailure(error, *full);
      return -1;
    }
  } else {
    const std::optional<std::string> full = FullPath(op.target, false);
    if (!full) return -1;
    fd = platform::OpenTarget(*full, mode);
    if (fd < 0) {
      ReportOpenFailure(errno, *full);
      return -1;
    }
  }
  if (op.append) platform::SeekForAppend(fd);
  return fd;
}

// Opens the target of an input redirection; -1 after an error was reported.
int OpenInput(const Operator& op) {
  if (IsClipboard(op.target)) return OpenClipboardInput();
  std::optional<std::string> name = DeviceName(op.target);
  if (!name) name = FullPath(op.target, false);
  if (!name) return -1;
  const int fd = platform::OpenTarget(*name, platform::TargetMode::Read);
  if (fd < 0) ReportOpenFailure(errno, *name);
  return fd;
}

// Points the handles of `op` at `source`, saving each first.
int ApplyHandles(const Operator& op, int source, RedirectionContext& context,
                 std::string_view text) {
  for (int handle = RedirectionContext::kHandles - 1; handle >= 0; --handle) {
    if (!(op.handles & (1u << handle))) continue;
    if (context.saved[handle] == RedirectionContext::kNotSaved) {
      const int saved = platform::SaveHandle(handle);
      if (saved < 0 && errno != EBADF) return ReportOpenFailure(errno, text);
      context.saved[handle] = saved < 0 ? RedirectionContext::kSavedClosed : saved;
      context.anySaved = true;
    }
    if (!platform::ReplaceHandle(source, handle)) return ReportOpenFailure(errno, text);
  }
  return 0;
}

// The opened target is closed once the handles refer to it, except a
// clipboard transfer file of output, which goes to the clipboard when the
// command ends.
void KeepOrCloseSource(const Operator& op, int source, RedirectionContext& context) {
  if (!op.input && IsClipboard(op.target)) {
    const int handle = (op.handles & (1u << kStdOut))   ? kStdOut
                       : (op.handles & (1u << kStdErr)) ? kStdErr
                                                        : -1;
    if (handle > 0 && context.clipboard[handle] < 0) {
      context.clipboard[handle] = source;
      return;
    }
  }
  platform::CloseHandle(source);
}

}  // namespace

int ApplyRedirection(std::string& command, RedirectionContext& context) {
  // Without an operator, a back-quote or a % the scan below finds nothing,
  // reports nothing and rewrites nothing: most commands are spared it.
  if (std::none_of(command.begin(), command.end(),
                   [](char c) { return c == '<' || c == '>' || c == '`' || c == '%'; }))
    return 0;
  std::string quotes = "`\"";
  const std::string_view lead = SkipBlanks(command);
  if (!lead.empty() && lead[0] == '(') quotes += '(';
  size_t from = 0;
  for (;;) {
    const long found = FindCommandEnd(command, from, "<>", quotes);
    if (found < 0) return 2;
    if (static_cast<size_t>(found) >= command.size()) return 0;
    CloseBatchFileForCommand(false);

    Operator op;
    ParseOperator(command, static_cast<size_t>(found), op);
    const std::string text = command.substr(op.start, op.end - op.start);

    int source = -1;
    if (op.input) {
      for (int handle = 0; handle < RedirectionContext::kHandles; ++handle) {
        if ((op.handles & (1u << handle)) && context.saved[handle] != RedirectionContext::kNotSaved)
          return ReportError(platform::kErrorAlreadyAssigned, text);
      }
    }
    const bool duplicate = op.duplicate && op.target.size() == 1 && IsDigit(op.target[0]);
    if (op.input && op.duplicate && !duplicate) return ReportError(kMsgSyntaxError, text);
    if (duplicate) {
      source = op.target[0] - '0';
    } else {
      source = op.input ? OpenInput(op) : OpenOutput(op);
      if (source < 0) return 2;
    }

    const int applied = ApplyHandles(op, source, context, text);
    if (!duplicate) KeepOrCloseSource(op, source, context);
    if (op.handles & kStandardMask) {
      ActiveFrontEnd().HandlesChanged();
      // A file is no console: spare the question on every write.
      if (!duplicate && !op.input && !IsClipboard(op.target) && !op.device)
        for (int handle = 1; handle <= kStdErr; ++handle)
          if (op.handles & (1u << handle)) ActiveFrontEnd().HandleIsNotConsole(handle);
    }
    if (applied != 0) return applied;

    command.erase(op.start, op.end - op.start);
    from = op.start;
  }
}

namespace {

// The hand-over block of a pipe's child shell: a header, room for the rest of
// the line the child hands back, then the batch state.
struct PipeBlockHeader {
  std::atomic<uint32_t> attached;  // set by the child once it took the state
  uint32_t handedBackLength;
  uint32_t stateLength;
};
constexpr size_t kHandBackRoom = 4096;
constexpr size_t kStateOffset = sizeof(PipeBlockHeader) + kHandBackRoom;

PipeBlockHeader& HeaderOf(platform::SharedSegment& block) {
  return *reinterpret_cast<PipeBlockHeader*>(block.data());
}

// In a child shell: the parent's block, until the rest is handed back.
std::unique_ptr<platform::SharedSegment> gParentBlock;
bool gHandBackArmed = false;

// Creates the hand-over block under a free name ("CV2<pid><letter>", or that
// name with the user's private tag where another user took it first).
std::unique_ptr<platform::SharedSegment> CreatePipeBlock(const std::string& state,
                                                         std::string& name) {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string plain;
    FormatText(plain, "CV2%x%c", static_cast<unsigned>(gShell.processId), letter);
    bool created = false;
    std::unique_ptr<platform::SharedSegment> block =
        AttachOwnStore(plain, kStateOffset + state.size(), &created, &name);
    if (!block) {
      name = plain;
      return nullptr;
    }
    if (!created) continue;  // taken by a pipe of an outer command
    PipeBlockHeader& header = HeaderOf(*block);
    header.attached.store(0);
    header.handedBackLength = 0;
    header.stateLength = static_cast<uint32_t>(state.size());
    std::memcpy(block->data() + kStateOffset, state.data(), state.size());
    return block;
  }
  errno = EEXIST;
  return nullptr;
}

// Whether the right side can run as the program itself: a single plain
// command naming an executable file that is not an internal command, an
// alias or a batch file.
std::string DirectProgram(std::string_view right) {
  if (right.find_first_of("<>|&") != std::string_view::npos) return {};
  if (right.find(static_cast<char>(gOptions->CommandSep)) != std::string_view::npos) return {};
  const std::vector<std::string> words = SplitProgramArguments(right);
  if (words.empty()) return {};
  const std::string& word = words[0];
  if (word.empty() || word[0] == '*' || word[0] == '(' || word[0] == '@') return {};
  if (LookupCommand(word) >= 0 || FindAlias(word)) return {};
  if (HasBatchExtension(word)) return {};
  return FindProgram(word);
}

// Restores the saved handles (the clipboard's transfer files go to the
// clipboard first).
void RestoreHandles(RedirectionContext& context) {
  if (!context.anySaved) return;
  context.anySaved = false;
  bool standard = false;
  for (int handle = 0; handle < RedirectionContext::kHandles; ++handle) {
    const int saved = context.saved[handle];
    if (saved == RedirectionContext::kNotSaved) continue;
    if (handle <= kStdErr && context.clipboard[handle] >= 0) {
      ClipboardFromHandle(context.clipboard[handle]);
      platform::CloseHandle(context.clipboard[handle]);
      context.clipboard[handle] = -1;
    }
    if (saved == RedirectionContext::kSavedClosed || !platform::ReplaceHandle(saved, handle))
      platform::CloseHandle(handle);
    if (saved >= 0) platform::CloseHandle(saved);
    context.saved[handle] = RedirectionContext::kNotSaved;
    standard = standard || handle <= kStdErr;
  }
  if (standard) ActiveFrontEnd().HandlesChanged();
}

// After the right side ended: its exit code and what it handed back.
void FinishPipe(RedirectionContext& context, int exitCode, int& result) {
  --gShell.activePipes;
  if (context.pipeBlock) {
    const PipeBlockHeader& header = HeaderOf(*context.pipeBlock);
    const size_t length = std::min<size_t>(header.handedBackLength, kHandBackRoom);
    context.handedBack.assign(
        reinterpret_cast<const char*>(context.pipeBlock->data() + sizeof(PipeBlockHeader)), length);
    context.pipeBlock.reset();
  }
  gShell.LastCommandResult = gShell.LastCommandResultCopy = exitCode;
  gShell.ErrorLevel = exitCode;
  if (exitCode != 0) result = exitCode;
}

}  // namespace

RedirectionContext::RedirectionContext() = default;

RedirectionContext::~RedirectionContext() {
  if (PipeActive()) {
    platform::KillChildGroup(pipeChild);
    platform::ReapChild(pipeChild);
    --gShell.activePipes;
  }
  for (int& fd : clipboard) {
    if (fd >= 0) platform::CloseHandle(fd);
    fd = -1;
  }
}

int StartRightSide(std::string_view line, int input, int output, bool wholeLine,
                   platform::Child& child, std::unique_ptr<platform::SharedSegment>& block) {
  platform::ChildStart start;
  start.environment = ChildEnvironment();
  start.standard[0] = input;
  start.standard[1] = output;
  std::string program = DirectProgram(line);
  if (!program.empty()) {
    // The program itself, its arguments expanded here.
    std::string tail(line);
    if (ExpandVariables(tail, 0) != 0) return 2;
    start.program = std::move(program);
    start.arguments = SplitProgramArguments(tail);
  } else {
    // A child copy of this shell runs the line, with this shell's options
    // and batch state. It hands the rest of the line after its first
    // command back to this shell, unless the line is one group.
    PublishConfiguration();
    std::string name;
    block = CreatePipeBlock(SaveBatchStateForChild(), name);
    if (!block) return ReportError(platform::Os2ErrorFromErrno(errno), name);
    start.environment.push_back("CV2PIPE=" + name);
    start.program = gShell.executablePath;
    start.arguments = {gShell.executablePath, "/c",
                       wholeLine ? "(" + std::string(line) + ")" : std::string(line)};
  }
  if (!platform::StartChild(start, child)) {
    const int error = errno;
    block.reset();
    gShell.ErrorLevel = 2;
    return ReportError(platform::Os2ErrorFromErrno(error), start.program);
  }
  return 0;
}

int StartPipe(RedirectionContext& context, std::string_view rightSide) {
  bool withErrors = false;
  if (!rightSide.empty() && rightSide[0] == '&') {
    withErrors = true;
    rightSide.remove_prefix(1);
  }
  rightSide = SkipBlanks(rightSide);
  if (!gProgramsAllowed) return ReportError(platform::kErrorAccessDenied, rightSide);
  CloseBatchFileForCommand();

  int readEnd = -1, writeEnd = -1;
  if (!platform::MakePipe(readEnd, writeEnd))
    return ReportError(platform::Os2ErrorFromErrno(errno));

  const int started =
      StartRightSide(rightSide, readEnd, -1, false, context.pipeChild, context.pipeBlock);
  platform::CloseHandle(readEnd);  // the read end belongs to the child now
  if (started != 0) {
    platform::CloseHandle(writeEnd);
    return started;
  }
  ++gShell.activePipes;

  // The left side writes into the pipe.
  Operator op;
  op.handles = (1u << kStdOut) | (withErrors ? 1u << kStdErr : 0u);
  const int applied = ApplyHandles(op, writeEnd, context, "|");
  platform::CloseHandle(writeEnd);
  ActiveFrontEnd().HandlesChanged();
  return applied;
}

void RestoreRedirection(RedirectionContext& context, int& result) {
  RestoreHandles(context);
  if (context.PipeActive()) {
    // The write end is closed now, so the right side sees the end of its input.
    const int exitCode = WaitForChildEnd(context.pipeChild);
    FinishPipe(context, exitCode, result);
  }
}

void AbandonRedirection(RedirectionContext& context, int& result) {
  if (context.PipeActive()) {
    RestoreHandles(context);
    platform::KillChildGroup(context.pipeChild);
    platform::ReapChild(context.pipeChild);
    --gShell.activePipes;
    context.pipeBlock.reset();
    context.handedBack.clear();
  }
  RestoreRedirection(context, result);
}

bool AttachPipeBlock() {
  const char* name = platform::ProcessEnv("CV2PIPE");
  if (!name || !*name) return false;
  gShell.pipeRightSide = true;
  const std::string blockName = name;
  platform::UnsetProcessEnv("CV2PIPE");
  DeleteVar("CV2PIPE", Environment());
  gParentBlock = platform::SharedSegment::OpenExisting(blockName);
  if (!gParentBlock || gParentBlock->size() < kStateOffset) {
    gParentBlock.reset();
    return true;
  }
  PipeBlockHeader& header = HeaderOf(*gParentBlock);
  const size_t length = std::min<size_t>(header.stateLength, gParentBlock->size() - kStateOffset);
  RestoreBatchStateInChild(
      std::string_view(reinterpret_cast<const char*>(gParentBlock->data() + kStateOffset), length));
  header.attached.store(1);
  return true;
}

void ArmPipeHandBack(bool armed) { gHandBackArmed = armed; }

bool HandBackToPipeParent(std::string_view rest) {
  if (!gParentBlock || !gHandBackArmed) return false;
  PipeBlockHeader& header = HeaderOf(*gParentBlock);
  const size_t length = std::min(rest.size(), kHandBackRoom);
  std::memcpy(gParentBlock->data() + sizeof(PipeBlockHeader), rest.data(), length);
  header.handedBackLength = static_cast<uint32_t>(length);
  gParentBlock.reset();
  gHandBackArmed = false;
  return true;
}

}  // namespace crvn
