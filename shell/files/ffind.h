#pragma once
// FFIND's search: files found by name, or the files that hold a text or a
// sequence of bytes, in one directory, in a tree, or in whole trees from
// their tops.
//
// The command (ffind_command.cpp) reads its arguments into an FfindRequest
// and hands RunFfind a sink that prints; the Find Files dialog will fill a
// request of its own and hand a sink that fills its result list. RunFfind
// collects and sorts each directory's files with DIR's collector
// (dir_listing.h), searches each file through the text search of the file
// viewer (text_search.h) and tells the sink what it finds; the sink decides
// how it is shown.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace crvn {

// The request's flags. The low ones keep the values the Find Files dialog
// passes for its choices.
enum FfindFlag : uint32_t {
  kFfindHiddenFiles = 0x02,      // hidden, system and read-only files too (the dialog)
  kFfindLineNumbers = 0x04,      // /L
  kFfindSubdirectories = 0x08,   // /S
  kFfindTrees = 0x10,            // /D: whole trees (with 0x08)
  kFfindText = 0x20,             // a search text is given
  kFfindAllMatches = 0x40,       // /V
  kFfindOffsets = 0x80,          // /X
  kFfindHex = 0x0100,            // the text is hexadecimal bytes
  kFfindMatchCase = 0x0200,      // /C
  kFfindBackward = 0x8000,       // /R
  kFfindLiteral = 0x020000,      // /I
  kFfindBare = 0x01000000,       // /B (the command)
  kFfindUpperCase = 0x02000000,  // /E
  kFfindNoHeaders = 0x04000000,  // /K
  kFfindNoSummary = 0x08000000,  // /M
};

// The longest search text.
constexpr size_t kFfindTextLimit = 127;
// The most bytes of a line a match reports.
constexpr size_t kFfindLineLimit = 511;

struct FfindRequest {
  uint32_t flags = 0;
  // The file-selection flags for the files of a directory: the attribute
  // mask (0: normal files only), FIND_ATTR_FILTER after /A:.
  uint32_t searchFlags = 0;
  std::string text;
  // The names to search (wildcards allowed; a directory stands for all its
  // files; CON is standard input). Empty: standard input.
  std::vector<std::string> names;
  // With kFfindTrees, the tops of the trees that relative names are
  // searched in; none: the file system of the current directory, from
  // its mount point.
  std::vector<std::string> trees;
  // The /O keys, as DIR reads them.
  std::string sortKeys;
};

// One match of the text.
struct FfindMatch {
  std::string_view file;  // as the sink was told by Searching
  bool firstInFile = false;
  int64_t offset = 0;     // the match's (kFfindOffsets), else its line's start
  int64_t line = -1;      // the line's number, from 0 (kFfindLineNumbers), else -1
  std::string_view text;  // the line's bytes (not with kFfindOffsets), NULs as blanks
};

// Where RunFfind's findings go. A false answer ends the search (result 2:
// the dialog's list can take no more).
class FfindSink {
 public:
  virtual ~FfindSink() = default;
  // The directory (its pattern appended) or the file being searched now.
  virtual void Searching(std::string_view what) { (void)what; }
  // A file found by its name (no text, or /B), named as shown.
  virtual bool FileFound(std::string_view name) = 0;
  virtual bool MatchFound(const FfindMatch& match) = 0;
  // A directory or file that could not be searched: the error (a message
  // code or OS/2 error number) and the name. The search goes on.
  virtual void Failed(int error, std::string_view name) = 0;
  // The counts, at the end (also after a stop).
  virtual void Summary(uint64_t lines, uint64_t files) { (void)lines, (void)files; }
  // Asked between files and blocks: true ends the search (result 3), as
  // the dialog's Stop button will. A break ends it through the pump.
  virtual bool StopRequested() { return false; }
};

// Runs the search. Returns 0; 2 when nothing was found (no file, or with a
// text none that holds it), when something could not be searched, or when
// the sink refused a finding; 3 after a stop.
int RunFfind(const FfindRequest& request, FfindSink& sink);

}  // namespace crvn
