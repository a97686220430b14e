/*
 * Builds, at compile time, the table from which the brief help of an internal command is read. A
 * text that two names share is joined from a head, the name and a tail into an array of its own,
 * and View turns that array into the string view its table row holds. The table is then reached in
 * two ways: HELP indexes it with the row number of the command lookup, and BriefHelpFor bisects it
 * by name. Both ways depend on the order of the rows, so a new row goes to its sorted place here
 * and to the same place in the command table. The joined arrays have to stand above the table,
 * whose initialiser takes their addresses.
 */
#pragma once
// The brief help of the internal commands: the text that `command /?` shows.
//
// Each text is a one-line description, a blank line, the usage line
// ("Usage : NAME ...") and one line per switch or argument form. Every line
// ends with a line feed; the texts are plain ASCII. The table has one row
// per row of the command table, in its order: the command table proves it
// at compile time and finds a command's help by its row.

#include <array>
#include <cstddef>
#include <string_view>

namespace crvn {

// A row owns no characters: both views point at string literals or at the joined arrays of
// help_texts, which live as long as the program. That lets the whole table be a constant, and lets
// BriefHelpFor hand out a row's text without copying it. A row built from a temporary string would
// leave its views dangling.
struct BriefHelpRow {
  // Stored in upper case and compared without regard to case. The check in help_texts.cpp rejects
  // an empty name, a name with a letter from a to z, and a name that does not sort strictly after
  // the one before it, so a duplicate stops the build too. As an example, CDX would have to stand
  // between CDD and CHCP, because D sorts before H in the second position; put after CHCP, it
  // would fail the check.
  std::string_view name;
  // Printed as it stands, so it has to bring its own line feed at the end: HELP adds none, and
  // whatever is printed next would otherwise continue the last line. It may not be empty, which
  // the check in help_texts.cpp enforces; an empty view from BriefHelpFor can therefore mean just
  // one thing, that the name was not found.
  std::string_view text;
};

namespace help_texts {

// Concatenates string literals at compile time (used for the texts that two
// names share: only the name in the usage line differs).
template <size_t... N>
constexpr auto Join(const char (&... parts)[N]) {
  // The length of a string literal's array, N, counts its terminating zero. The sum therefore
  // holds one zero for each part; these are taken off and a single one is added back for the
  // result. Join("ab", "c") has lengths 3 and 2, so the array gets 5 - 2 + 1 = 4 characters: a, b,
  // c and the zero. At least one part is needed, since a sum over no parts does not compile. The
  // empty braces set the whole array to zero before the copying starts.
  std::array<char, (N + ...) - sizeof...(N) + 1> out{};
  // The next free position in the result, shared by the copies of all parts. It starts at 0 and is
  // never reset, which is what places each part directly behind the one before it.
  size_t at = 0;
  // Captures by reference, so that each call goes on where the last one stopped and writes into
  // the one array that is returned. The fold below calls it once for each part, and the comma
  // operator guarantees left to right order; the head, the name and the tail thus arrive in the
  // order in which they were passed.
  auto append = [&](const char* part, size_t size) {
    // Stops one short of the array's length, which leaves out the part's terminating zero; copied
    // along, it would stand in the middle of the help text. The end is found by length and not by
    // looking for a zero. Because the shared texts are constants, an index outside the array would
    // be refused by the compiler and could not overwrite memory at run time.
    for (size_t i = 0; i + 1 < size; ++i) out[at++] = part[i];
  };
  (append(parts, N), ...);
  // Here `at` has reached the last element, as the array was sized for exactly the characters
  // copied plus this one. With "ab" and "c" it is 3 in an array of 4. The zero makes data() usable
  // as a C string as well; View leaves it out of the length.
  out[at] = '\0';
  // Returned by value, with a type that depends on the total length. The caller has to keep it in
  // a named constant, since a view into the returned temporary would point at storage that is gone
  // at the end of the expression.
  return out;
}

// Takes an array of whatever length Join produced and hides that length, so texts of different
// sizes fit the same field of a row. The view borrows the array and keeps no copy. The argument
// must be an object that lives as long as the view, such as the constants below; a const reference
// would also accept the result of Join directly, and the view would then outlive it.
template <size_t N>
constexpr std::string_view View(const std::array<char, N>& text) {
  // The last element is the terminating zero and not part of the text. Counted in, it would be
  // sent to the console with the help. For the array of 4 made from "ab" and "c" the view is 3
  // characters long. N is at least 1 for an array from Join, so the subtraction cannot wrap
  // around; an array of length 0 would break that.
  return {text.data(), N - 1};
}

// CD and CHDIR share one handler and one text.
inline constexpr char kCdHead[] =
    "Display or change the current directory.\n"
    "\n"
    "Usage : ";
// Begins with a blank because the name is put directly in front of it: "Usage : " + "CD" + "
// [pathname | -]" makes the usage line, and without the blank the name would run into the bracket.
// The tail must not mention the command by name, as the same characters serve both. The
// explanations begin 17 characters into the line; a longer form on the left means moving them in
// every line of the tail.
inline constexpr char kCdTail[] =
    " [pathname | -]\n"
    "  (no argument)  display the current directory\n"
    "  pathname       change to it; CDPATH is searched when it is not\n"
    "                 found, then (with FuzzyCD) the directory index\n"
    "  -              change back to the previous directory\n"
    "  *name*         choose from the matching directories of the index\n";
// An object of its own and not an expression inside the table, because the row keeps just a view
// of it. The head is 50 characters long: 41 for the description and its line feed, 1 for the blank
// line and 8 for "Usage : ". The name therefore stands at index 50 and the tail starts at index
// 52. Being inline, it is one object for the whole program however many sources include this
// header.
inline constexpr auto kCdText = Join(kCdHead, "CD", kCdTail);
// Has another type than kCdText: the name is three characters longer, so the array is too, and the
// tail starts at index 55 instead of 52. View removes the difference for the table. The two rows
// do not stand together there, since CDD and CHCP sort between CD and CHDIR, and each needs its
// own row to be found by its name.
inline constexpr auto kChdirText = Join(kCdHead, "CHDIR", kCdTail);

// DEL and ERASE share one handler and one text.
inline constexpr char kDelHead[] =
    "Delete files.\n"
    "\n"
    "Usage : ";
// The compiler joins these adjacent literals into one before the array's length is taken, so the
// tail has a single terminating zero at its very end, the one that Join leaves out. Each line
// carries its own line feed inside the quotes; one left out would run two switches together on the
// screen without any error from the compiler. A quotation mark written with a backslash, as around
// the question in the /Y line, counts as one character of the text and takes one column.
inline constexpr char kDelTail[] =
    " [/A:-rhsda /EFNPQSTWXYZ] [path]name...\n"
    "  /A:-rhsda  select by attribute (r h s d a; - excludes)\n"
    "  /D         every name must be a directory\n"
    "  /E         no error messages\n"
    "  /F         force the deletion (keep no recoverable copy)\n"
    "  /N         show what would be deleted, but delete nothing\n"
    "  /P         ask before each file\n"
    "  /Q         quiet: no file lines and no summary\n"
    "  /S         delete in the subdirectories too\n"
    "  /T         show only the summary\n"
    "  /W         wipe: overwrite each file with zeros first\n"
    "  /X         remove the directories that become empty\n"
    "  /Y         do not ask \"Are you sure\" for all files\n"
    "  /Z         include hidden, system and read-only files\n"
    "  /[...]     date (d), time (t) or size (s) range, or exclusions (!)\n";
// The head takes 23 characters, so DEL stands at indexes 23 to 25 and the tail follows from 26.
// The name here is a separate literal from the one in the table row; no check compares the two, so
// a change of one has to be made in the other as well.
inline constexpr auto kDelText = Join(kDelHead, "DEL", kDelTail);
// Repeats the head and tail in a second array instead of pointing at the first one. A view needs
// its characters in one unbroken run, and the name in the middle differs: the tail starts at 28
// here, at 26 in kDelText. An edit of kDelHead or kDelTail reaches both texts with the next build.
inline constexpr auto kEraseText = Join(kDelHead, "ERASE", kDelTail);

// MD and MKDIR share one handler and one text.
inline constexpr char kMdHead[] =
    "Create directories.\n"
    "\n"
    "Usage : ";
// The usage line names the switches together as /NS, and the lines below explain them one by one,
// so a new switch has to be entered in both places. The explanations start at character 12 of the
// line: two blanks, the eight letters of "pathname" and two more blanks; the two-letter switches
// are followed by eight blanks to reach the same column. The alignment is made by hand and no
// check covers it.
inline constexpr char kMdTail[] =
    " [/NS] pathname...\n"
    "  pathname  the directory to create\n"
    "  /N        do not enter the new directories in the directory index\n"
    "  /S        create missing parent directories too\n";
// The lengths worked through: the head array has 30 elements, the name 3 and the tail 173, each
// with its zero. Join makes 206 - 3 + 1 = 204 elements of them, and View shows 203 characters.
// None of these numbers is written in the source, so the texts can be edited freely and the array
// grows or shrinks with them.
inline constexpr auto kMdText = Join(kMdHead, "MD", kMdTail);
// Three characters longer than kMdText, so 207 elements and a view of 206. In the table its row
// stands after MEMORY, while MD stands before it; a row placed next to MD for the sake of the
// shared text would break the order that the bisection relies on.
inline constexpr auto kMkdirText = Join(kMdHead, "MKDIR", kMdTail);

// RD and RMDIR share one handler and one text.
inline constexpr char kRdHead[] =
    "Remove empty directories.\n"
    "\n"
    "Usage : ";
// Starts with the blank and then the operand, as no switch list comes between them in this usage
// line. The last line describes the range in brackets with the same words as the tails of DEL and
// REN. Those are separate literals, so a change to the wording of ranges has to be repeated in
// each text that has the line; Join shares a text between two names, not a line between commands.
inline constexpr char kRdTail[] =
    " pathname...\n"
    "  pathname  the directory to remove (wildcards allowed)\n"
    "  /[...]    date (d), time (t) or size (s) range, or exclusions (!)\n";
// The order of the arguments is the order of the output, and all three have the same kind of type.
// Head and tail exchanged would still compile and pass the table's check, which looks at names and
// at empty texts but not at how a text is laid out. Here the head ends at index 34, RD fills 35
// and 36, and the tail begins at 37.
inline constexpr auto kRdText = Join(kRdHead, "RD", kRdTail);
// Must stay a constant expression, like its neighbours: the table it feeds is constexpr and is
// examined by a static_assert, so a part whose characters are not known to the compiler would stop
// the build. The tail begins at index 40, three later than in kRdText.
inline constexpr auto kRmdirText = Join(kRdHead, "RMDIR", kRdTail);

// REN and RENAME share one handler and one text.
inline constexpr char kRenHead[] =
    "Rename files or directories, or move them to another directory.\n"
    "\n"
    "Usage : ";
// The usage line has two operands, and "target" below stands for the second of them. Its
// explanation runs over two lines; the second is indented by 13 blanks to meet the column where
// the explanations start, so that it reads as a continuation and not as another form. As the text
// is printed unchanged, a line has to be broken here by hand.
inline constexpr char kRenTail[] =
    " [/A:-rhsda /ENPQST] [path]name... [path]name\n"
    "  target     the new name (wildcards take parts of the old name),\n"
    "             or an existing directory to move the files into\n"
    "  /A:-rhsda  select by attribute (r h s d a; - excludes)\n"
    "  /E         no error messages\n"
    "  /N         show what would be renamed, but rename nothing\n"
    "  /P         ask before each file\n"
    "  /Q         quiet: no file lines and no summary\n"
    "  /S         include directories\n"
    "  /T         show only the summary\n"
    "  /[...]     date (d), time (t) or size (s) range, or exclusions (!)\n";
// REN is a leading part of RENAME, yet each is a complete name with a row of its own. The
// comparison uses the whole name, so the shorter one sorts first and a search for REN cannot end
// at RENAME. The head takes 73 characters and the tail starts at index 76.
inline constexpr auto kRenText = Join(kRenHead, "REN", kRenTail);
// The last of the shared texts. A further pair of names would follow the same steps: a head that
// ends in "Usage : ", a tail that begins with a blank, one named array for each name, and two rows
// that pass those arrays through View. A text with just one name needs none of this and is written
// as a literal in its row.
inline constexpr auto kRenameText = Join(kRenHead, "RENAME", kRenTail);

}  // namespace help_texts

// One row per internal command, in the command table's order (sorted by
// name, ignoring case).
inline constexpr BriefHelpRow kBriefHelp[] = {
    {"?",
     "List the internal commands, or confirm a command before it runs.\n"
     "\n"
     "Usage : ? [[\"prompt\"] command]\n"
     "  (no argument)     list every enabled internal command\n"
     "  command           ask (Y/N) before running command\n"
     "  \"prompt\" command  ask with prompt instead of the command text\n"},
    {"ACTIVATE",
     "Activate, minimise, maximise, restore or close a desktop window.\n"
     "\n"
     "Usage : ACTIVATE \"title\" [CLOSE | MIN | MAX | RESTORE]\n"
     "  \"title\"  window title; * ? [...] allowed, case ignored\n"
     "  CLOSE    close the window instead of activating it\n"
     "  MIN      minimise the window\n"
     "  MAX      maximise the window\n"
     "  RESTORE  restore the window to its normal size\n"},
    {"ALIAS",
     "Define, display or list aliases.\n"
     "\n"
     "Usage : ALIAS [/PR [path]name] name=value\n"
     "  (no argument)  list every alias\n"
     "  name           display the value of one alias\n"
     "  name=value     define an alias (name value also works)\n"
     "  name=          delete the alias\n"
     "  `value`        back-quotes store the value unexpanded\n"
     "  na*me          * marks the shortest accepted abbreviation\n"
     "  /P             pause after each screenful while listing\n"
     "  /R file...     read name=value definitions from files\n"},
    {"ATTRIB",
     "Display or change the attributes of files.\n"
     "\n"
     "Usage : ATTRIB [/A:-rhsda /DEPQS] [+|-AHRS] [path]name...\n"
     "  +A +H +R +S  set the archive, hidden, read-only or system attribute\n"
     "  -A -H -R -S  clear the attribute\n"
     "  /A:-rhsda    select by attribute (r h s d a; - excludes)\n"
     "  /D           include directories\n"
     "  /E           no error message when nothing matches\n"
     "  /P           pause after each screenful\n"
     "  /Q           quiet: change without listing\n"
     "  /S           include all subdirectories\n"
     "  /[...]       date (d), time (t) or size (s) range, or exclusions (!)\n"},
    {"BEEP",
     "Sound one or more tones.\n"
     "\n"
     "Usage : BEEP [frequency [duration]] ...\n"
     "  (no argument)  one tone of the default frequency and length\n"
     "  frequency      pitch in Hz; below 37 Hz a rest\n"
     "  duration       length in ticks of 54 ms (default: the previous one)\n"},
    {"CALL",
     "Run a batch file and come back when it ends.\n"
     "\n"
     "Usage : CALL [/Q] [path]name\n"
     "  [path]name  the batch file (or any command) with its parameters\n"
     "  /Q          do not echo the lines of the called file\n"},
    {"CANCEL",
     "End every running batch file (batch files only).\n"
     "\n"
     "Usage : CANCEL [n]\n"
     "  n  exit code: sets ErrorLevel and the batch result\n"},
    {"CASE",
     "Start a SWITCH block run when the value matches (batch files only).\n"
     "\n"
     "Usage : CASE value [.OR. value ...]\n"
     "  value       compared with the SWITCH value\n"
     "  .OR. value  a further value that also selects the block\n"
     "  The block ends at the next CASE, DEFAULT or ENDSWITCH.\n"},
    {"CD", help_texts::View(help_texts::kCdText)},
    {"CDD",
     "Change the current directory, or build the directory index.\n"
     "\n"
     "Usage : CDD [/AS] pathname\n"
     "  pathname     change to it; CDPATH is searched when it is not\n"
     "               found, then (with FuzzyCD) the directory index\n"
     "  -            change back to the previous directory\n"
     "  /A           display the current directory of every volume\n"
     "  /S [dir...]  rebuild the directory index (default: all local volumes)\n"},
    {"CHCP",
     "Display or change the code page.\n"
     "\n"
     "Usage : CHCP [n]\n"
     "  (no argument)  display the active and the prepared code pages\n"
     "  n              make code page n active\n"},
    {"CHDIR", help_texts::View(help_texts::kChdirText)},
    {"CLS",
     "Clear the window.\n"
     "\n"
     "Usage : CLS [/C][[BRI] fg ON [BRI] bg]\n"
     "  /C        clear the scroll-back buffer too\n"
     "  fg ON bg  set the default colours first\n"
     "  fg, bg    Black Blue Green Cyan Red Magenta Yellow White, or 0-15\n"
     "  BRI       bright variant of the colour that follows\n"},
    {"COLOR",
     "Set the default colours of the window.\n"
     "\n"
     "Usage : COLOR [BRI] fg ON [BRI] bg\n"
     "  fg, bg  Black Blue Green Cyan Red Magenta Yellow White, or 0-15\n"
     "  BRI     bright variant of the colour that follows\n"},
    {"COPY",
     "Copy files, or join several files into one.\n"
     "\n"
     "Usage : COPY [/A:-rhsda /CEHKMNPQRSTUVWXZ] [path]name...[/AB] [path]name[/AB]\n"
     "  a+b target  join the sources into one target file\n"
     "  clip:       the clipboard, as a source or the target\n"
     "  /A /B       ASCII or binary mode of the file it follows\n"
     "  /A:-rhsda   select by attribute (r h s d a; - excludes)\n"
     "  /C          copy only files that exist and are older at the target\n"
     "  /E          no error message when a source matches nothing\n"
     "  /F          fail when extended attributes cannot be copied\n"
     "  /H          include hidden and system files\n"
     "  /K          keep the read-only attribute on the copies\n"
     "  /M          copy only files whose archive attribute is set\n"
     "  /N          show what would be copied, but copy nothing\n"
     "  /P          ask before each file\n"
     "  /Q /T       no file lines (/Q: no summary either)\n"
     "  /R          ask before replacing an existing file\n"
     "  /S          copy the subdirectories too\n"
     "  /U          update: copy only files missing or older at the target\n"
     "  /V          verify the writes\n"
     "  /X          clear the archive attribute of each source copied\n"
     "  /Z          overwrite read-only target files\n"
     "  /[...]      date (d), time (t) or size (s) range, or exclusions (!)\n"},
    {"DATE",
     "Display or set the system date.\n"
     "\n"
     "Usage : DATE [date]\n"
     "  (no argument)  display the date and ask for a new one (Enter keeps it)\n"
     "  date           the new date, in the country's order (such as mm-dd-yy)\n"},
    {"DEFAULT",
     "Start the SWITCH block run when no CASE matched (batch files only).\n"
     "\n"
     "Usage : DEFAULT\n"
     "  The block ends at ENDSWITCH.\n"},
    {"DEL", help_texts::View(help_texts::kDelText)},
    {"DELAY",
     "Wait for a number of seconds.\n"
     "\n"
     "Usage : DELAY [seconds]\n"
     "  seconds  how long to wait (default 1); Ctrl+C ends the wait\n"},
    {"DESCRIBE",
     "Give files descriptions, or edit their descriptions.\n"
     "\n"
     "Usage : DESCRIBE [path]name... [/D]\n"
     "  /D\"text\"   the description for the files named before it\n"
     "  \"text\"     the same without /D\n"
     "  (no text)  edit the current description of each file\n"
     "  /[...]     date (d), time (t) or size (s) range, or exclusions (!)\n"},
    {"DETACH",
     "Start a program in the background, detached from the shell.\n"
     "\n"
     "Usage : DETACH command\n"
     "  command  program or command line to run; its process ID is shown\n"},
    {"DIR",
     "Display a list of files and subdirectories.\n"
     "\n"
     "Usage : DIR [/A:-rhsda /O:-deginrsu /T:acw /124BDEFGHIJKLMNPRSTUVWZ] [path]name...\n"
     "  /1 /2 /4      one, two or four columns\n"
     "  /A:-rhsda     select by attribute (- excludes); /A alone lists all\n"
     "  /B            bare: names only, no header and no footer\n"
     "  /D            no colours\n"
     "  /E /L         show names in upper / lower case\n"
     "  /F            full path names only\n"
     "  /G            show allocated sizes\n"
     "  /H            leave out . and ..\n"
     "  /I\"text\"      only entries whose description matches text\n"
     "  /J            justify short names (name, then extension)\n"
     "  /K /M         no header / no footer lines\n"
     "  /N /Z         long / short layout\n"
     "  /O:-deginrsu  sort by date, extension, dirs first, description, name,\n"
     "                reverse, size, or unsorted; - sorts the next key descending\n"
     "  /P            pause after each page\n"
     "  /R            cut long descriptions instead of wrapping them\n"
     "  /S            include the subdirectories\n"
     "  /T /T:acw     show attributes / the access, creation or write time\n"
     "  /U            summary only\n"
     "  /V /W         sort down the columns / wide listing\n"
     "  /[...]        date (d), time (t) or size (s) range, or exclusions (!)\n"},
    {"DIRHISTORY",
     "Display, add to, clear or load the directory history.\n"
     "\n"
     "Usage : DIRHISTORY [/AFP /R [path]name]\n"
     "  (no argument)  list the directory history, oldest first\n"
     "  /A dir         add an entry\n"
     "  /F             clear the list\n"
     "  /P             pause after each page\n"
     "  /R file        read entries from a file\n"},
    {"DIRS",
     "Display the directory stack of PUSHD, oldest entry first.\n"
     "\n"
     "Usage : DIRS\n"},
    {"DO",
     "Repeat the lines up to ENDDO (batch files only).\n"
     "\n"
     "Usage : DO [repetitor] [WHILE][UNTIL] ...] ... ENDDO\n"
     "  DO n                  n times\n"
     "  DO FOREVER            until LEAVE or GOTO (also DO alone)\n"
     "  DO v = a TO b [BY c]  count v from a to b in steps of c\n"
     "  DO WHILE condition    while the condition holds, tested before each pass\n"
     "  DO UNTIL condition    until it holds, tested after each pass\n"
     "  DO v IN set           once for each file of set (@file: each line)\n"
     "  LEAVE                 end the loop\n"
     "  ITERATE               start the next pass\n"
     "  ENDDO                 end of the loop body\n"},
    {"DPATH",
     "Display or set the search path for data files (DPATH).\n"
     "\n"
     "Usage : DPATH [path-list]\n"
     "  (no argument)  display DPATH\n"
     "  path-list      the new value\n"
     "  ;              remove DPATH\n"},
    {"DRAWBOX",
     "Draw a box on the screen.\n"
     "\n"
     "Usage : DRAWBOX top left bottom right style [BRI] fg ON [BRI] bg [FILL bg] [SHA] [ZOOM]\n"
     "  top left       the upper left corner (row, column from 0)\n"
     "  bottom right   the lower right corner\n"
     "  style          0 blocks, 1 single, 2 double, 3 single horizontal\n"
     "                 and double vertical, 4 double horizontal and single vertical\n"
     "  fg, bg         Black Blue Green Cyan Red Magenta Yellow White, or 0-15\n"
     "  BRI            bright variant of the colour that follows\n"
     "  FILL [BRI] bg  fill the inside with this background colour\n"
     "  SHADOW         draw a shadow right of and under the box\n"
     "  ZOOM           let the box grow from its centre\n"},
    {"DRAWHLINE",
     "Draw a horizontal line on the screen, joined to the lines already there.\n"
     "\n"
     "Usage : DRAWHLINE row col len style [BRI] fg ON [BRI] bg\n"
     "  row col  start position (from 0)\n"
     "  len      length in columns\n"
     "  style    0 blocks, 1 single, 2 double\n"
     "  fg, bg   Black Blue Green Cyan Red Magenta Yellow White, or 0-15\n"
     "  BRI      bright variant of the colour that follows\n"},
    {"DRAWVLINE",
     "Draw a vertical line on the screen, joined to the lines already there.\n"
     "\n"
     "Usage : DRAWVLINE row col len style [BRI] fg ON [BRI] bg\n"
     "  row col  start position (from 0)\n"
     "  len      length in rows\n"
     "  style    0 blocks, 1 single, 2 double\n"
     "  fg, bg   Black Blue Green Cyan Red Magenta Yellow White, or 0-15\n"
     "  BRI      bright variant of the colour that follows\n"},
    {"ECHO",
     "Display a message, or turn echoing of commands on or off.\n"
     "\n"
     "Usage : ECHO [ON | OFF | text]\n"
     "  (no argument)  display whether echo is on\n"
     "  ON | OFF       echo the commands of batch files (or the prompt) or not\n"
     "  text           display the text and a line end\n"
     "  ECHO.          display an empty line\n"},
    {"ECHOERR",
     "Display a message on standard error.\n"
     "\n"
     "Usage : ECHOERR [text]\n"
     "  text  displayed with a line end (none: an empty line)\n"},
    {"ECHOS",
     "Display a text without a line end.\n"
     "\n"
     "Usage : ECHOS text\n"},
    {"ECHOSERR",
     "Display a text on standard error without a line end.\n"
     "\n"
     "Usage : ECHOSERR text\n"},
    {"ENDLOCAL",
     "Restore what SETLOCAL saved (batch files only).\n"
     "\n"
     "Usage : ENDLOCAL\n"
     "  Puts back the environment, the aliases, the current directory and\n"
     "  the special characters.\n"},
    {"ENDSWITCH",
     "End a SWITCH block (batch files only).\n"
     "\n"
     "Usage : ENDSWITCH\n"},
    {"ERASE", help_texts::View(help_texts::kEraseText)},
    {"ESET",
     "Edit the values of environment variables or aliases.\n"
     "\n"
     "Usage : ESET [/A] name...\n"
     "  name  variable (or alias, when no such variable) to edit\n"
     "  /A    edit aliases only\n"
     "  /M    edit the master environment\n"},
    {"EXCEPT",
     "Run a command while some files are hidden from it.\n"
     "\n"
     "Usage : EXCEPT ([path]name...) ...\n"
     "  ([path]name...)  files hidden while the command runs\n"
     "  ...              the command to run\n"
     "  /[...]           date (d), time (t) or size (s) range, or exclusions (!)\n"},
    {"EXIT",
     "Leave the shell.\n"
     "\n"
     "Usage : EXIT [n]\n"
     "  n  exit code (sets ErrorLevel)\n"},
    {"FFIND",
     "Find files by name, or the files that contain a text.\n"
     "\n"
     "Usage : FFIND [/A:-rhsda /O:-acdeginrsu /D[\"paths\"] /BCEIKLMPRSV] [/T|X\"text\"] "
     "[path]name...\n"
     "  /A:-rhsda       select by attribute (r h s d a; - excludes)\n"
     "  /B              bare: names only\n"
     "  /C              match case\n"
     "  /D[\"paths\"]     search whole trees: the listed ones (: between them),\n"
     "                  or the file system of the current directory\n"
     "  /E              names in upper case\n"
     "  /I              take the text literally (no wildcards)\n"
     "  /K              no header line for each file\n"
     "  /L              show line numbers\n"
     "  /M              no summary\n"
     "  /O:-acdeginrsu  sort order within a directory, as DIR /O\n"
     "  /P              pause after each page\n"
     "  /R              search each file backwards from its end\n"
     "  /S              include the subdirectories\n"
     "  /T\"text\"        find the files that contain text (* ? [...] allowed)\n"
     "  /V              show every match, not only the first of each file\n"
     "  /X              show byte offsets; /X\"hex bytes\" searches for bytes\n"
     "  /[...]          date (d), time (t) or size (s) range, or exclusions (!)\n"},
    {"FOR",
     "Run a command for each element of a set.\n"
     "\n"
     "Usage : FOR [/A[:-rhsda] /DFHLR] %var IN (set) DO ... [args]\n"
     "  %var         the loop variable (%%var in batch files)\n"
     "  set          file names with wildcards, words, or @file for lines\n"
     "  /A:-rhsda    select by attribute (r h s d a; - excludes)\n"
     "  /D           accepted for compatibility\n"
     "  /F [\"opts\"]  split the lines of files (or a quoted text) into tokens;\n"
     "               opts: eol=c skip=n delims=xxx tokens=n,m-k\n"
     "  /H           leave out . and ..\n"
     "  /L           set is start,step,end: count with numbers\n"
     "  /R [dir]     run in dir (default: here) and every subdirectory\n"
     "  /[...]       date (d), time (t) or size (s) range, or exclusions (!)\n"},
    {"FREE",
     "Display the total, used and free space of a volume.\n"
     "\n"
     "Usage : FREE [pathname...]\n"
     "  pathname  a directory on the volume (default: the current one)\n"},
    {"GLOBAL",
     "Run a command in the current directory and in every one below it.\n"
     "\n"
     "Usage : GLOBAL [/HIPQ] ...\n"
     "  ...  the command to run\n"
     "  /H   include hidden and system directories\n"
     "  /I   ignore a failing command and go on\n"
     "  /P   ask before each directory\n"
     "  /Q   do not display the directory names\n"},
    {"GOSUB",
     "Call a subroutine of the batch file (batch files only).\n"
     "\n"
     "Usage : GOSUB label\n"
     "  label  where the subroutine starts; RETURN comes back\n"},
    {"GOTO",
     "Continue the batch file at a label (batch files only).\n"
     "\n"
     "Usage : GOTO [/I] label\n"
     "  label  the line :label to go to; GOTO EOF ends the file\n"
     "  /I     keep the open IFF, DO and SWITCH blocks\n"},
    {"HELP",
     "Display the help for a command or topic.\n"
     "\n"
     "Usage : HELP [topic]\n"
     "  topic       a command name or another help topic\n"
     "  command /?  display the brief help of a command\n"},
    {"HISTORY",
     "Display, add to, clear or load the command history.\n"
     "\n"
     "Usage : HISTORY [/AFP /R [path]name]\n"
     "  (no argument)  list the command history, oldest first\n"
     "  /A text        add a line\n"
     "  /F             clear the list\n"
     "  /P             pause after each page\n"
     "  /R file        read lines from a file\n"},
    {"IF",
     "Run a command when a condition holds.\n"
     "\n"
     "Usage : IF [NOT] condition ...\n"
     "  a == b             compare texts (case ignored) or numbers; also\n"
     "                     a EQ|NE|LT|LE|GT|GE b\n"
     "  ERRORLEVEL [op] n  compare the exit code of the last program\n"
     "  EXIST name         a file or directory exists (wildcards allowed)\n"
     "  ISDIR dir          a directory exists (also DIREXIST)\n"
     "  DEFINED var        an environment variable is set\n"
     "  ISALIAS name       an alias is defined\n"
     "  ISINTERNAL cmd     cmd is an internal command\n"
     "  ISLABEL label      the batch file has this label\n"
     "  ISWINDOW \"title\"   a window with this title exists\n"
     "  .AND. .OR. .XOR.   join conditions (evaluated left to right)\n"
     "  (...) ELSE ...     commands to run when the condition is false\n"},
    {"IFF",
     "Run blocks of commands depending on conditions.\n"
     "\n"
     "Usage : IFF [NOT] condition THEN & ... [ELSE[IFF] & ...] ENDIFF\n"
     "  condition          as for IF\n"
     "  THEN               the commands that follow run when the condition holds\n"
     "  ELSEIFF cond THEN  test a further condition\n"
     "  ELSE               the commands that follow run when no condition held\n"
     "  ENDIFF             end of the block\n"
     "  The parts may stand on separate lines or be joined with &.\n"},
    {"INKEY",
     "Read one key into a variable.\n"
     "\n"
     "Usage : INKEY [/CDPX /K\"mask\" /Wn] [text] %%var\n"
     "  text      the prompt\n"
     "  %%var     receives the key (@code for Enter and other extended keys)\n"
     "  /C        discard the keys typed before\n"
     "  /D        accept digits only\n"
     "  /K\"mask\"  accept only these keys ([name] for named keys)\n"
     "  /P        do not display the key\n"
     "  /Wn       wait at most n seconds\n"
     "  /X        no line end after the key\n"},
    {"INPUT",
     "Read a line into a variable.\n"
     "\n"
     "Usage : INPUT [/CDENPX /Ln /Wn] [text] %%var\n"
     "  text   the prompt\n"
     "  %%var  receives the line\n"
     "  /C     discard the keys typed before\n"
     "  /D     accept digits only\n"
     "  /E     start with the variable's current value\n"
     "  /Ln    accept at most n characters\n"
     "  /N     do not use the input colours\n"
     "  /P     display * for every character typed\n"
     "  /Wn    wait at most n seconds for the first key\n"
     "  /X     no line end after the input\n"},
    {"KEYBD",
     "Display or set the Caps Lock, Num Lock and Scroll Lock states.\n"
     "\n"
     "Usage : KEYBD [/Cn /Nn /Sn]\n"
     "  (no argument)  display the three states\n"
     "  /Cn            Caps Lock off (0) or on (1)\n"
     "  /Nn            Num Lock off (0) or on (1)\n"
     "  /Sn            Scroll Lock off (0) or on (1)\n"},
    {"KEYSTACK",
     "Send keystrokes to the active window as if they were typed.\n"
     "\n"
     "Usage : KEYSTACK [\"text\"] [n] [/Wn] [!]\n"
     "  \"text\"    characters to type\n"
     "  n         a character given by its decimal code\n"
     "  name      a named key: Enter, Esc, Tab, F1-F12, Up, Home, Del ...\n"
     "  Alt-name  a combination (also Ctrl- and Shift-)\n"
     "  [n]       repeat the key before it n times\n"
     "  (...)     a group of keys\n"
     "  /Wn       pause n milliseconds\n"
     "  !         discard the keys given before it\n"},
    {"LIST",
     "View files in the window, with search and hexadecimal display.\n"
     "\n"
     "Usage : LIST [/A:-rhsda /T\"text\" /HIRSWX] [path]name...\n"
     "  /A:-rhsda  select by attribute (r h s d a; - excludes)\n"
     "  /H         strip the high bit of every character\n"
     "  /I         take the search text literally (no wildcards)\n"
     "  /R         search backwards from the end of the file\n"
     "  /S         view standard input\n"
     "  /T\"text\"   search for text as soon as the file opens\n"
     "  /W         wrap long lines\n"
     "  /X         hexadecimal display\n"
     "  /[...]     date (d), time (t) or size (s) range, or exclusions (!)\n"},
    {"LOADBTM",
     "Hold the batch file in memory, or read it from disk (batch files only).\n"
     "\n"
     "Usage : LOADBTM [ON | OFF]\n"
     "  (no argument)  display LOADBTM ON or OFF\n"
     "  ON             load the rest of the batch file into memory\n"
     "  OFF            read the following lines from the file again\n"},
    {"LOG",
     "Control the command log or the history log, or write to it.\n"
     "\n"
     "Usage : LOG [/H][ON | OFF | /W [path]name][text]\n"
     "  (no argument)  display the log's file name and state\n"
     "  /H             use the history log instead of the command log\n"
     "  ON | OFF       switch logging on or off\n"
     "  /W file        log to this file and switch logging on\n"
     "  text           write the text to the log\n"},
    {"MD", help_texts::View(help_texts::kMdText)},
    {"MEMORY",
     "Display the memory, swap file and shell store sizes.\n"
     "\n"
     "Usage : MEMORY\n"
     "  Shows physical memory, the swap file, and the total and free space\n"
     "  of the environment, the alias list and the command history.\n"},
    {"MKDIR", help_texts::View(help_texts::kMkdirText)},
    {"MOVE",
     "Move files to another directory or volume.\n"
     "\n"
     "Usage : MOVE [/A:-rhsda /CDEFHMNPQRSTUV] [path]name[... [path]name]\n"
     "  /A:-rhsda  select by attribute (r h s d a; - excludes)\n"
     "  /C         move only files that exist and are older at the target\n"
     "  /D         ask before creating a missing target directory\n"
     "  /E         no error messages\n"
     "  /F         force the deletion of the sources\n"
     "  /H         include hidden and system files\n"
     "  /M         move only files whose archive attribute is set\n"
     "  /N         show what would be moved, but move nothing\n"
     "  /P         ask before each file\n"
     "  /Q /T      no file lines (/Q: no summary either)\n"
     "  /R         ask before replacing an existing file\n"
     "  /S         move whole subtrees, removing the emptied directories\n"
     "  /U         move only files missing or older at the target\n"
     "  /V         verify the writes\n"
     "  /[...]     date (d), time (t) or size (s) range, or exclusions (!)\n"},
    {"MSGBOX",
     "Ask a question in a message box; the button chosen is the result.\n"
     "\n"
     "Usage : MSGBOX [OK | OKCANCEL | YESNO | YESNOCANCEL] [\"title\"] prompt\n"
     "  OK ... YESNOCANCEL  the buttons shown\n"
     "  \"title\"             the title of the box\n"
     "  prompt              the message\n"
     "  The result (%_?) is 10 for OK or Yes, 11 for No, 12 for Cancel.\n"},
    {"ON",
     "Set the command run on a break or an error (batch files only).\n"
     "\n"
     "Usage : ON [BREAK | ERROR | ERRORMSG] ...\n"
     "  BREAK command     run on Ctrl+C instead of asking to cancel\n"
     "  ERROR command     run instead of showing an error message\n"
     "  ERRORMSG command  run after showing an error message\n"
     "  (no command)      remove the handler\n"},
    {"OPTION",
     "Change the shell's settings, or open the configuration dialog.\n"
     "\n"
     "Usage : OPTION [//name=value...]\n"
     "  (no argument)  open the configuration dialog\n"
     "  //name=value   set an option by its configuration-file name\n"},
    {"PATH",
     "Display or set the search path for programs (PATH).\n"
     "\n"
     "Usage : PATH [path-list]\n"
     "  (no argument)  display PATH\n"
     "  path-list      the new search path\n"},
    {"PAUSE",
     "Wait for a key.\n"
     "\n"
     "Usage : PAUSE [text]\n"
     "  text  the message (default \"Press any key when ready...\")\n"},
    {"POPD",
     "Change back to the directory saved last by PUSHD.\n"
     "\n"
     "Usage : POPD [*]\n"
     "  *  clear the directory stack instead\n"},
    {"PROMPT",
     "Set the command prompt.\n"
     "\n"
     "Usage : PROMPT [text]\n"
     "  (no argument)  remove the PROMPT variable (default prompt)\n"
     "  text           the new prompt; $ codes are replaced:\n"
     "                 $P directory, $G >, $D date, $T time, $R ErrorLevel,\n"
     "                 $_ new line, $$ $\n"},
    {"PUSHD",
     "Save the current directory on the directory stack and change it.\n"
     "\n"
     "Usage : PUSHD [pathname]\n"
     "  pathname       the directory to change to\n"
     "  (no argument)  only save the current directory\n"},
    {"QUERYBOX",
     "Ask for a text in a dialog and store it in a variable.\n"
     "\n"
     "Usage : QUERYBOX [/EP /Ln] [\"title\"] text %%var\n"
     "  \"title\"  the title of the dialog\n"
     "  text     the prompt\n"
     "  %%var    receives the answer (Cancel leaves it, result 2)\n"
     "  /E       start with the variable's present value\n"
     "  /Ln      accept at most n characters (default 255)\n"
     "  /P       password: hide the text typed\n"},
    {"QUIT",
     "End the current batch file.\n"
     "\n"
     "Usage : QUIT [n]\n"
     "  n  exit code: sets ErrorLevel and the batch result\n"},
    {"RD", help_texts::View(help_texts::kRdText)},
    {"REBOOT",
     "Restart or shut down the system.\n"
     "\n"
     "Usage : REBOOT [/SV]\n"
     "  /S  shut the system down instead of restarting it\n"
     "  /V  ask for confirmation first\n"},
    {"REM",
     "Write a remark; the rest of the line is ignored.\n"
     "\n"
     "Usage : REM [text]\n"
     "  text  the remark (displayed when echo is on)\n"},
    {"REN", help_texts::View(help_texts::kRenText)},
    {"RENAME", help_texts::View(help_texts::kRenameText)},
    {"RETURN",
     "Return from a GOSUB subroutine (batch files only).\n"
     "\n"
     "Usage : RETURN [n]\n"
     "  n  the result of the GOSUB (%_?), default 0\n"},
    {"RMDIR", help_texts::View(help_texts::kRmdirText)},
    {"SCREEN",
     "Move the cursor, and optionally display a text there.\n"
     "\n"
     "Usage : SCREEN row col [text]\n"
     "  row col  position from 0 (+n, -n: from the cursor; 999: centred)\n"
     "  text     the text to display\n"},
    {"SCRPUT",
     "Write a coloured text at a position of the screen.\n"
     "\n"
     "Usage : SCRPUT row col [BRI] fg ON [BRI] bg text\n"
     "  row col  position from 0 (+n, -n: from the cursor; 999: centred)\n"
     "  fg, bg   Black Blue Green Cyan Red Magenta Yellow White, or 0-15\n"
     "  BRI      bright variant of the colour that follows\n"
     "  text     the text to write\n"},
    {"SELECT",
     "Pick files from a list, then run a command on them.\n"
     "\n"
     "Usage : SELECT [/A:-rhsda /DEHIJLTXZ /O:-deginrsu /T:acw] ... ([path]name) ...\n"
     "  cmd (files) ...  run the command once for each marked file\n"
     "  cmd [files] ...  run the command once with all the marked names\n"
     "  /A:-rhsda        select by attribute (r h s d a; - excludes)\n"
     "  /D               no colours\n"
     "  /E /L            names in upper / lower case\n"
     "  /H               leave out . and ..\n"
     "  /I\"text\"         only entries whose description matches text\n"
     "  /J               justify short names\n"
     "  /O:-deginrsu     sort order, as DIR /O\n"
     "  /T /T:acw        show attributes / the access, creation or write time\n"
     "  /Z               short layout\n"
     "  /[...]           date (d), time (t) or size (s) range, or exclusions (!)\n"},
    {"SET",
     "Display, set or remove environment variables.\n"
     "\n"
     "Usage : SET [/APR [path]name] name=value\n"
     "  (no argument)  list the environment\n"
     "  name           display the value of one variable\n"
     "  name=value     set a variable\n"
     "  name=          remove the variable\n"
     "  /A             evaluate an arithmetic expression (and assign it)\n"
     "  /M             use the master environment\n"
     "  /P             pause after each screenful while listing\n"
     "  /R file...     read name=value definitions from files\n"},
    {"SETDOS",
     "Display or change the shell's settings.\n"
     "\n"
     "Usage : SETDOS [/switch...]\n"
     "  (no argument)    display the settings\n"
     "  /An              ANSI sequences off (0) or on (1)\n"
     "  /Cc              the command separator\n"
     "  /Dn /D\"name\"     descriptions off or on / the description file name\n"
     "  /Ec              the escape character\n"
     "  /Fmin.max        decimal places shown by arithmetic (0-8)\n"
     "  /Gdt             the decimal and thousands characters (. or ,)\n"
     "  /I-name /I+name  disable / enable an internal command\n"
     "  /Mn              editing mode: 0 overstrike, 1 insert\n"
     "  /Nn              1: redirection does not overwrite existing files\n"
     "  /Pc              the batch parameter character\n"
     "  /So.i            cursor sizes for overstrike and insert (percent)\n"
     "  /Un              1: display file names in upper case\n"
     "  /Vn              batch echo: 0 off, 1 on, 2 always on\n"
     "  /X-d /X+d        switch expansion feature d off / on; /X0 all on\n"
     "                   1-2 aliases, 3-4 variables, 5 compound commands,\n"
     "                   6 redirection, 7 quotes, 8 the escape character\n"
     "  /Yn              1: single-step batch files\n"},
    {"SETLOCAL",
     "Save the local state until ENDLOCAL (batch files only).\n"
     "\n"
     "Usage : SETLOCAL\n"
     "  Saves the environment, the aliases, the current directory and the\n"
     "  special characters; ENDLOCAL or the end of the batch file restores them.\n"},
    {"SHIFT",
     "Shift the parameters of the batch file (batch files only).\n"
     "\n"
     "Usage : SHIFT [n | /n]\n"
     "  n   shift by n (default 1); a negative n shifts back\n"
     "  /n  remove parameter %n and move the later ones down\n"},
    {"SHRALIAS",
     "Keep the shared alias and history lists while no shell runs.\n"
     "\n"
     "Usage : SHRALIAS [/U]\n"
     "  (no argument)  start the keeper in the background\n"
     "  /U             stop the keeper\n"},
    {"START",
     "Start a program or a command in a new session.\n"
     "\n"
     "Usage : START [\"title\"] [/switches] [command [args]]\n"
     "  \"title\"         the title of the new window\n"
     "  (no command)    open a new shell window\n"
     "  /B /F           start in the background / the foreground\n"
     "  /C /K           close / keep the new shell after the command\n"
     "  /FS             full-screen session\n"
     "  /I              pass the default environment, not the current one\n"
     "  /ICON=file      the icon of the session\n"
     "  /INV            start invisible, in the background\n"
     "  /L /LA /LD /LH  local lists for a new shell\n"
     "  /MAX /MIN       start maximised / minimised\n"
     "  /N              start the program directly, without a new shell\n"
     "  /PGM            the next argument is the program\n"
     "  /PM /WIN        start as a desktop program / in a window\n"
     "  /POS=x,y,w,h    the position and size of the window\n"
     "  /TTY            run a text program inside this window\n"
     "  /WAIT           wait for the end; its exit code becomes ErrorLevel\n"},
    {"SWITCH",
     "Choose a block of the batch file by a value (batch files only).\n"
     "\n"
     "Usage : SWITCH value\n"
     "  CASE a [.OR. b]  the lines that follow run when value is a (or b)\n"
     "  DEFAULT          the lines that follow run when no CASE matched\n"
     "  ENDSWITCH        end of the SWITCH\n"},
    {"TEE",
     "Copy standard input to standard output and to files.\n"
     "\n"
     "Usage : TEE [/A] [path]name...\n"
     "  [path]name  a file to write (up to 19; clip: for the clipboard)\n"
     "  /A          append to the files instead of replacing them\n"},
    {"TEXT",
     "Display the following lines of the batch file (batch files only).\n"
     "\n"
     "Usage : TEXT\n"
     "  ENDTEXT  ends the text; the lines are displayed unexpanded\n"},
    {"TIME",
     "Display or set the system time.\n"
     "\n"
     "Usage : TIME [hh:mm[:ss][a|p]]\n"
     "  (no argument)  display the time and ask for a new one (Enter keeps it)\n"
     "  hh:mm:ss       the new time; a or p for the 12-hour form\n"},
    {"TIMER",
     "Start, stop or read one of three stopwatches.\n"
     "\n"
     "Usage : TIMER [/123S]\n"
     "  (no argument)  start the stopwatch, or stop it and show the time\n"
     "  /1 /2 /3       use stopwatch 1 (default), 2 or 3\n"
     "  /S             show the split time and keep the stopwatch running\n"
     "  ON             restart the stopwatch from zero\n"},
    {"TITLE",
     "Set the title of the shell window.\n"
     "\n"
     "Usage : TITLE text\n"
     "  text  the new title\n"},
    {"TOUCH",
     "Set the time stamps of files.\n"
     "\n"
     "Usage : TOUCH [/CEFQ /D[acw]date /T[acw]time] [path]name...\n"
     "  /C           create missing files\n"
     "  /D[acw]date  the date to set (default today)\n"
     "  /T[acw]time  the time to set (default now), hh:mm[:ss][A|P]\n"
     "               a access, c creation, w last write (default)\n"
     "  /E           no error messages\n"
     "  /F           change read-only files too\n"
     "  /Q           quiet\n"
     "  /[...]       date (d), time (t) or size (s) range, or exclusions (!)\n"},
    {"TREE",
     "Display the directory structure as a tree.\n"
     "\n"
     "Usage : TREE [/ABFHPS /T[acw]] dir...\n"
     "  /A       draw with ASCII characters\n"
     "  /B /C    full path names instead of the drawing\n"
     "  /F       include files\n"
     "  /H       include hidden and system entries\n"
     "  /P       pause after each page\n"
     "  /S       show sizes\n"
     "  /T[acw]  show the access, creation or write (default) time\n"},
    {"TYPE",
     "Display the contents of files.\n"
     "\n"
     "Usage : TYPE [/A:-rhsda /LP] [path]name...\n"
     "  [path]name  a file to display (clip: for the clipboard)\n"
     "  /A:-rhsda   select by attribute (r h s d a; - excludes)\n"
     "  /L          number the lines\n"
     "  /P          pause after each page\n"
     "  /[...]      date (d), time (t) or size (s) range, or exclusions (!)\n"},
    {"UNALIAS",
     "Remove aliases.\n"
     "\n"
     "Usage : UNALIAS [/QR] name...\n"
     "  name        the alias to remove; * removes all\n"
     "  /Q          no message for names that are not aliases\n"
     "  /R file...  remove (or define) the names listed in files\n"},
    {"UNSET",
     "Remove environment variables.\n"
     "\n"
     "Usage : UNSET [/QR] name...\n"
     "  name        the variable to remove; * removes all\n"
     "  /M          use the master environment\n"
     "  /Q          no message for names that are not set\n"
     "  /R file...  remove (or set) the names listed in files\n"},
    {"VER",
     "Display the versions of the shell and of the operating system.\n"
     "\n"
     "Usage : VER [/R]\n"
     "  /R  also display the revisions\n"},
    {"VERIFY",
     "Display or change the verification of disk writes.\n"
     "\n"
     "Usage : VERIFY [ON | OFF]\n"
     "  (no argument)  display VERIFY ON or OFF\n"
     "  ON | OFF       switch verification on or off\n"},
    {"VOL",
     "Display the label and serial number of a volume.\n"
     "\n"
     "Usage : VOL [pathname...]\n"
     "  pathname  a directory on the volume (default: the current one)\n"},
    {"VSCRPUT",
     "Write a coloured text down the screen, one character per row.\n"
     "\n"
     "Usage : VSCRPUT row col [BRI] fg ON [BRI] bg text\n"
     "  row col  position from 0 (+n, -n: from the cursor; 999: centred)\n"
     "  fg, bg   Black Blue Green Cyan Red Magenta Yellow White, or 0-15\n"
     "  BRI      bright variant of the colour that follows\n"
     "  text     the text to write\n"},
    {"WINDOW",
     "Change the state, position, size or title of the shell window.\n"
     "\n"
     "Usage : WINDOW MIN | MAX | POS=lx,ly,lcx,lcy | RESTORE | \"title\"\n"
     "  MIN | MAX          minimise / maximise the window\n"
     "  RESTORE            restore its normal size\n"
     "  POS=lx,ly,lcx,lcy  move the window to lx,ly and make it lcx by lcy\n"
     "  \"title\"            the window title (in a batch file: while it runs)\n"},
    {"Y",
     "Copy standard input to standard output, then display files.\n"
     "\n"
     "Usage : Y [/A:-rhsda /LP] [[path]name...]\n"
     "  [path]name  files displayed after the input, as TYPE does\n"
     "  /L /P       number the lines / pause after each page\n"},
};

// The brief help for a command name (ASCII case ignored), or an empty view.
std::string_view BriefHelpFor(std::string_view name);

}  // namespace crvn
