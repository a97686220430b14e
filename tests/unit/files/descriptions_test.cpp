// The lines of a description file: which names need quotes, which cannot be
// stored at all, and that a written line reads back as the same name and
// text.

#include "shell/files/descriptions.h"

#include <gtest/gtest.h>

namespace crvn {
namespace {

TEST(DescriptionLine, WrittenAndReadBack) {
  struct Case {
    const char* name;
    const char* line;  // nullptr: no line can hold the name
  };
  const Case cases[] = {
      {"readme.txt", "readme.txt text\r\n"},
      {"README", "README text\r\n"},
      {"12345678.123", "12345678.123 text\r\n"},
      {"123456789.txt", "\"123456789.txt\" text\r\n"},  // more than 8 before the dot
      {"a.html", "\"a.html\" text\r\n"},                // more than 3 after it
      {"a.b.c", "\"a.b.c\" text\r\n"},                  // two dots
      {".profile", "\".profile\" text\r\n"},
      {"my file", "\"my file\" text\r\n"},
      {"a,b", "\"a,b\" text\r\n"},
      {"a\tb", "\"a\tb\" text\r\n"},
      {"a=b", "\"a=b\" text\r\n"},
      {"a|b", "\"a|b\" text\r\n"},
      {"a<b>", "\"a<b>\" text\r\n"},
      {"a;b.txt", "a;b.txt text\r\n"},
      {"-dash", "-dash text\r\n"},
      {"bad\xff.txt", "bad\xff.txt text\r\n"},
      {"q\"y", "q\"y text\r\n"},  // a quote inside a plain name
      {"\"q", nullptr},           // ... but not at its start
      {"q\",y", nullptr},         // nor in a name that needs quotes
      {"line\nend", nullptr},
      {"ctrl\x1az", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string line;
    const bool formed = FormatDescriptionLine(c.name, "text", line);
    ASSERT_EQ(formed, c.line != nullptr);
    if (!formed) continue;
    EXPECT_EQ(line, c.line);
    std::string name, description;
    ASSERT_TRUE(ParseDescriptionLine(line.substr(0, line.size() - 2), name, description));
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(description, "text");
  }
}

}  // namespace
}  // namespace crvn
