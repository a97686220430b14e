#pragma once
// The shell's message table and the routines that report errors and usage.
//
// Codes of 0x2000 and above are the shell's own messages; smaller codes are
// OS/2 error numbers whose texts come from the platform (platform/errors.h).
// A code of 0 or less stands for the last errno of the platform.

#include <string_view>

namespace crvn {

enum MessageCode : int {
  kMsgSyntaxError = 0x2000,
  kMsgUnknownCommand,
  kMsgCommandLineTooLong,
  kMsgNoClosingQuote,
  kMsgCantOpen,
  kMsgCantCreate,
  kMsgCantDelete,
  kMsgErrorReading,
  kMsgErrorWriting,
  kMsgCopyToItself,
  kMsgInsufficientDiskSpace,
  kMsgContentsLost,
  kMsgInfiniteCopyLoop,
  kMsgNotAnAlias,
  kMsgNoAliases,
  kMsgAliasLoop,
  kMsgVariableLoop,
  kMsgUnknownCmdLoop,
  kMsgInvalidDate,
  kMsgInvalidTime,
  kMsgDirectoryStackEmpty,
  kMsgCantGetDirectory,
  kMsgLabelNotFound,
  kMsgOutOfEnvironment,
  kMsgOutOfAliasSpace,
  kMsgNotInEnvironment,
  kMsgStackOverflow,
  kMsgOnlyInBatch,
  kMsgBatchFileMissing,
  kMsgBatchNestingLimit,
  kMsgMissingEndtext,
  kMsgMissingGosub,
  kMsgEnvironmentSaved,
  kMsgMissingSetlocal,
  kMsgUnbalancedParens,
  kMsgNoExpression,
  kMsgOverflow,
  kMsgFileEmpty,
  kMsgNotADirectory,
  kMsgClipboardInUse,
  kMsgClipboardEmpty,
  kMsgAlreadyExcluded,
  kMsgCommandLineDirective,
  kMsgWindowTitleNotFound,
  kMsgNotWindowed,
  kMsgUnknownProcess,
  kMsgListboxFull,
  kMsgAssociationNotFound,
  kMsgHelperLibraryNotLoaded,
  kMsgInvalidKey,
  kMsgMissingCloseParen,
  kMsgInvalidCount,
  kMsgStringTooLong,
  kMsgCantInstallHook,
  // Our own: a compressed batch file that cannot be expanded is not run.
  kMsgBatchFileDamaged,
  // Our own: Linux keeps a file's creation time but gives no way to set it.
  kMsgCreationTimeFixed,
  // Our own: TYPE of the file its output goes to would never end.
  kMsgInputIsOutput,
  // Our own: DEL /W does not wipe a file whose data other names (hard links)
  // still reach.
  kMsgWipeOtherNames,
  // Our own: CDD /S indexes local disks only (not /proc, /sys, /dev, network
  // or removable file systems).
  kMsgNotIndexed,
  // Our own: a variable function, or a form of one, that has no meaning on
  // Linux.
  kMsgNotAvailable,
  // Our own: REXX is not part of this version of the shell.
  kMsgRexxNotAvailable,
  // Our own: the windows of other programs, the keyboard's locks, a dialog
  // with nowhere to show it, and the login manager that restarts the system.
  kMsgNoXDisplay,
  kMsgWaylandWindows,
  kMsgNoXKeyboard,
  kMsgWindowSystemRefused,
  kMsgNowhereToAsk,
  kMsgLoginManagerUnreachable,
  kMsgLoginManagerRefused,
  // Our own: a shared store's name taken by an object this user must not
  // trust.
  kMsgStoreOfAnotherUser,
  kMsgStoreOpenToOthers,
  kMsgLast = kMsgStoreOpenToOthers,
};

// The text of a shell message or an OS/2 error number (codes <= 0 take the
// platform's last error). Records LastSystemError for OS/2 numbers.
std::string_view MessageText(int code);

// Prints the message (with the argument in double quotes, unless it begins
// with one) to standard error and returns 2. An armed ON ERROR handler of the
// running batch file unwinds before anything is printed, ON ERRORMSG after.
int ReportError(int code);
int ReportError(int code, std::string_view argument);
// The same text in a message box (start-up and dialog errors).
int ReportErrorBox(int code);
int ReportErrorBox(int code, std::string_view argument);
// "Usage : NAME " and the usage text with its placeholders expanded; returns 1.
int ShowUsage(std::string_view usage);

}  // namespace crvn
