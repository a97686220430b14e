#pragma once
// Reading the one-line descriptions of files, for the listings that show
// them (DIR, SELECT). A directory's descriptions live in its description
// file (DESCRIPT.ION, or the name the options give): lines of a name, plain
// or in double quotes, one separator and the text. With the name "EA" each
// description is the .SUBJECT extended attribute of its file instead.
// Names are compared ignoring case; text from a character 0x04 on belongs to
// other programs and is not shown.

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
  std::unordered_map<std::string, std::string> byName_;  // names upper-cased
};

// Splits one line of a description file into its name and description
// (0x04 and what follows cut off, leading blanks, commas and tabs skipped).
// False for a line without a name.
bool ParseDescriptionLine(std::string_view line, std::string& name, std::string& description);

// The description text of a .SUBJECT attribute value (type 0xFFFD, a 16-bit
// length, the bytes); "" for any other value.
std::string DescriptionFromAttribute(std::string_view value);

}  // namespace crvn
