#pragma once
// Reading the one-line descriptions of files, for the listings that show
// them (DIR, SELECT). A directory's descriptions live in its description
// file (DESCRIPT.ION, or the name the options give): lines of a name, plain
// or in double quotes, one separator and the text. With the name "EA" each
// description is the .SUBJECT extended attribute of its file instead.
// A line belongs to the entry of exactly its name; one whose name differs
// only in case counts where the entry has no line of its own and the line's
// name is no other entry. Text from a character 0x04 on belongs to other
// programs and is not shown.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace crvn {

// The longest description read.
constexpr size_t kMaxDescription = 511;

class DirectoryDescriptions {
 public:
  // Reads the descriptions of `directory` (absolute). Nothing is read when
  // the Descriptions option is off.
  void Load(const std::string& directory);
  // The description of the entry `name`, or "".
  std::string Find(std::string_view name) const;

 private:
  bool enabled_ = false;
  bool inAttributes_ = false;
  std::string directory_;
  std::unordered_map<std::string, std::string> byName_;   // the lines by their names
  std::unordered_map<std::string, std::string> byUpper_;  // upper-cased: the first such name
};

// Splits one line of a description file into its name and description
// (0x04 and what follows cut off, leading blanks, commas and tabs skipped).
// False for a line without a name.
bool ParseDescriptionLine(std::string_view line, std::string& name, std::string& description);

// The description text of a .SUBJECT attribute value (type 0xFFFD, a 16-bit
// length, the bytes); "" for any other value.
std::string DescriptionFromAttribute(std::string_view value);

// Keeping descriptions in step with the files (the commands that copy, move,
// rename and delete files, and DESCRIBE). Mode bits of DescriptionOp:
enum DescriptionMode : uint32_t {
  kDescriptionRead = 0x01,       // find the description of `file` (into `text` unless 0x02)
  kDescriptionWrite = 0x02,      // write a description line for a target
  kDescriptionGivenText = 0x04,  // the description to write is `text`, the target `file`
  kDescriptionClean = 0x10,      // drop the lines of entries that no longer exist
  kDescriptionForce = 0x20,      // act even when the Descriptions option is off
};
// Reads, copies, moves, writes or cleans descriptions as `modes` says:
// read (0x01) copies the description of `file` into `text` (as stored: the
// part from 0x04 on included, the part before it at most 511 bytes); 0x03
// copies the description of `file` to the file `text` names; 0x06 writes a
// kept description `text` for `file` (an empty one removes it); 0x10 with a
// directory's pattern as `text` cleans that directory's description file.
// A written line takes the place of the target's old one, whose part from
// 0x04 on stays with a given text that has none of its own. Paths are full
// paths. Returns 0 or an OS/2 error number (reported by the caller with
// DescriptionFileOf). Does nothing without 0x20 while the Descriptions
// option is off.
//
// The description file is never rewritten in place: the new contents go
// into a new file that takes the old one's name when complete, so that a
// failure leaves the old file whole. Lines end with CR LF; a new file is
// hidden; a file left with no line is deleted.
int DescriptionOp(const std::string& file, std::string& text, uint32_t modes);

// True while descriptions live in the files' .SUBJECT attributes (the
// description file's name is "EA"): they go with their files by themselves.
bool DescriptionsInAttributes();
// True when `directory` has a description file: a copy between two
// directories without one has no description to carry or replace.
bool HasDescriptionFile(const std::string& directory);

// Where the description of the file `file` (a full path) is kept: its
// directory's description file, or with "EA" the file itself.
std::string DescriptionFileOf(const std::string& file);

// Whether a description file writes `name` in double quotes: it holds a
// blank, comma, tab or one of |=<>, or is no 8.3 name.
bool DescriptionNameNeedsQuotes(std::string_view name);
// The line of `name` with `text`, CR LF included. False for a name that no
// line can hold (a line end or Ctrl+Z in it, or a double quote where the
// name must be quoted or begins with one).
bool FormatDescriptionLine(std::string_view name, std::string_view text, std::string& line);

// A text extended attribute (type 0xFFFD, a 16-bit length, the bytes) of
// `path`, stored as the user. attribute of the same name. GetTextEA: true
// when it is absent (empty value) or a text; SetTextEA: true on success (an
// empty text removes the attribute). On false, errno says why.
bool GetTextEA(const std::string& path, const std::string& name, std::string& value);
bool SetTextEA(const std::string& path, const std::string& name, std::string_view text);

}  // namespace crvn
