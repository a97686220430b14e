// SET, ALIAS, UNSET, UNALIAS, ESET and SHRALIAS.

#include <cerrno>
#include <string>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/io.h"
#include "platform/process.h"
#include "platform/process_spawn.h"
#include "platform/shared.h"
#include "shell/base/arguments.h"
#include "shell/base/batch_context.h"
#include "shell/base/brk.h"
#include "shell/base/line_editor.h"
#include "shell/base/messages.h"
#include "shell/base/output.h"
#include "shell/base/readline.h"
#include "shell/base/scan.h"
#include "shell/base/state.h"
#include "shell/base/text.h"
#include "shell/config/options.h"
#include "shell/console/pager.h"
#include "shell/exec/programs.h"
#include "shell/stores/environment.h"
#include "shell/stores/libpath.h"
#include "shell/stores/stores.h"
#include "shell/vars/eval.h"
#include "shell/vars/handlers.h"

namespace crvn {

namespace {

// Tested before a further line is joined on, so it decides when joining stops, not how long the
// joined text may get.
constexpr size_t kDefinitionLimit = 2047;
// ESET edits a value in a buffer of 2048 bytes.
constexpr size_t kEditBufferLimit = 2047;

// SET shares its handler with ALIAS, and UNSET with UNALIAS; the name the command was called by
// tells them apart.
bool IsAliasCommand(const char* name) {
  const std::string_view n(name);
  return EqualsNoCase(n, "ALIAS") || EqualsNoCase(n, "UNALIAS");
}

int NotFound(bool aliases, std::string_view name) {
  return ReportError(aliases ? kMsgNotAnAlias : kMsgNotInEnvironment, name);
}

// The kind of the list picks the setter, not the command, so ESET can write back to whichever
// store the value came from. Nonzero means failure.
int Define(std::string_view text, VarList& list) {
  return list.kind == VarListKind::Environment ? SetEnvironmentVariable(text, list)
                                               : SetVar(text, list);
}

// The arguments of a text, in turn.
template <class Visit>
bool ForEachArgument(std::string_view text, Visit visit) {
  // The found flag ends the loop rather than an empty result, so an empty argument would not cut
  // the list short. A visitor that returns false stops the walk at once.
  for (int index = 0;; ++index) {
    bool found = false;
    const std::string argument = GetArgument(text, index, 0, &found);
    if (!found) return true;
    if (!visit(argument)) return false;
  }
}

// Drops each double quote wherever it stands, not just an outer pair: "my dir"/x becomes my dir/x.
std::string WithoutQuotes(std::string_view text) {
  std::string result;
  for (char c : text)
    if (c != '"') result += c;
  return result;
}

// /R: definitions (or, for UNSET and UNALIAS, bare names) read from files,
// each line given to SetVar. The first failing line ends the command.
int ReadDefinitionFiles(std::string_view names, VarList& list) {
  int result = 0;
  ForEachArgument(names, [&](const std::string& argument) {
    const std::string path = WithoutQuotes(argument);
    const int fd = platform::OpenForReading(path);
    if (fd < 0) {
      // The reported error becomes the result of the command, and returning false keeps the
      // remaining files from being opened.
      result = ReportError(platform::Os2ErrorFromErrno(errno), path);
      return false;
    }
    // Paired with ForgetOpenHandle after the close. The read loop is left with break, not return,
    // so that both calls also run when a definition fails.
    RecordOpenHandle(fd);
    const char escape = static_cast<char>(gOptions->EscapeChar);
    std::string line, more;
    // ReadLine returns what it consumed, not the length of the text, so a blank line does not end
    // the file; zero does.
    while (ReadLine(fd, line, kLineLimit) > 0) {
      // A line ending in the escape character goes on with the next line.
      while (!line.empty() && line.back() == escape && line.size() < kDefinitionLimit &&
             ReadLine(fd, more, kLineLimit) > 0) {
        // The escape character goes only after a next line was read, so on the last line of a file
        // it stays in the text. With ^ as the escape character, the lines A=1^ and 2 give A=12.
        line.pop_back();
        line += more;
      }
      const std::string_view definition = SkipBlanks(line);
      // Blank lines and comment lines, whose first nonblank character is a colon, are skipped.
      if (definition.empty() || definition[0] == ':') continue;
      if (Define(definition, list) != 0) {
        result = 2;
        break;
      }
    }
    platform::CloseHandle(fd);
    ForgetOpenHandle();
    return result == 0;
  });
  return result;
}

// Each entry on a line of its own; with /P the listing pauses after every
// screenful (long entries count as the screen lines they wrap to).
void ListEntries(const VarList& list, bool paged) {
  std::vector<std::string> lines;
  ForEachEntry(list, [&](std::string_view entry) { lines.emplace_back(entry); });
  if (list.kind == VarListKind::Environment) {
    // The two library path parts are not entries of the list, so they are queried separately and
    // shown in the same name=value form, each only if it has a value.
    if (auto begin = QueryExtLibPath(LibPathPart::Begin)) lines.push_back("BeginLIBPATH=" + *begin);
    if (auto end = QueryExtLibPath(LibPathPart::End)) lines.push_back("EndLIBPATH=" + *end);
  }
  if (!paged) {
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    PutText(text);
    return;
  }
  // The pager is not passed to PrintPaged but stays alive for the whole loop. A false return from
  // PrintPaged ends the listing early.
  ScreenPager pager(true);
  for (const std::string& line : lines)
    if (!PrintPaged(line)) break;
}

}  // namespace

// Handles SET and ALIAS. The forms are told apart in a fixed order: files (/R), a listing when no
// arguments are left, arithmetic (/A), a definition, and last the display of one value. The
// listing test must come before the search for an equals sign, as the later steps count on
// nonempty arguments.
int CmdSet(int, char** argv) {
  const bool aliases = IsAliasCommand(argv[0]);
  const char* usage = aliases ? "[/PR ?] name=value" : "[/APR ?] name=value";
  std::string text(CurrentArgumentText());
  uint32_t bits = 0;
  if (ParseSwitches(text, "AMPR", bits, true) != 0) return ShowUsage(usage);
  // Each bit follows the place of its letter in the switch string: A is 1, M is 2, P is 4 and R is
  // 8. Reordering the letters means changing these masks.
  const bool arithmetic = bits & 1, master = bits & 2, fromFiles = bits & 8;
  VarList& list = aliases ? AliasList() : (master ? MasterEnvironment() : Environment());
  const std::string_view arguments = TrimBlanks(text);

  if (fromFiles) {
    if (arguments.empty()) return ShowUsage(usage);
    return ReadDefinitionFiles(arguments, list);
  }
  if (arguments.empty()) {
    // An empty alias list is reported as an error, while an empty environment simply lists
    // nothing.
    if (aliases && list.Empty()) return ReportError(kMsgNoAliases);
    ListEntries(list, bits & 4);
    return 0;
  }
  const size_t equals = arguments.find('=');
  // The expression is what follows the first equals sign, or the whole text without one. SET /A
  // X=2+3 evaluates 2+3, prints 5 when no batch file is active, and defines X=5. Without the
  // equals sign nothing is stored. ALIAS ignores /A.
  if (arithmetic && !aliases) {
    const std::string_view expression =
        equals == std::string_view::npos ? arguments : arguments.substr(equals + 1);
    std::string result;
    if (const int error = EvaluateExpression(expression, result); error != 0) return error;
    if (!BatchActive()) PutText(result);
    if (equals == std::string_view::npos) return 0;
    std::string definition(arguments.substr(0, equals + 1));
    definition += result;
    return Define(definition, list);
  }
  bool secondArgument = false;
  // ALIAS also takes a definition without an equals sign: ALIAS d dir has a second argument and
  // defines d, while ALIAS d shows it. SET has no such form, so SET a b looks for a variable named
  // "a b".
  if (aliases && equals == std::string_view::npos) {
    bool found = false;
    GetArgument(arguments, 1, 0, &found);
    secondArgument = found;
  }
  if (equals != std::string_view::npos || secondArgument) return Define(arguments, list);

  const std::string name = WithoutQuotes(arguments);
  if (!aliases) {
    if (const std::optional<std::string> value = GetEnvironmentValue(name)) {
      PrintOut("%s\n", *value);
      return 0;
    }
    return NotFound(false, name);
  }
  if (const std::optional<std::string> value = LookupVar(name, list)) {
    PrintOut("%s\n", *value);
    return 0;
  }
  return NotFound(true, name);
}

// Handles UNSET and UNALIAS. A name that is missing does not stop the names after it from being
// removed.
int CmdUnset(int, char** argv) {
  const bool aliases = IsAliasCommand(argv[0]);
  std::string text(CurrentArgumentText());
  uint32_t bits = 0;
  if (ParseSwitches(text, "MQR", bits, true) != 0) return ShowUsage("[/QR] name...");
  // The bits follow the letters MQR here, so /M is 1, /Q is 2 and /R is 4, unlike in CmdSet.
  const bool master = bits & 1, quiet = bits & 2, fromFiles = bits & 4;
  VarList& list = aliases ? AliasList() : (master ? MasterEnvironment() : Environment());
  const std::string_view arguments = TrimBlanks(text);
  if (arguments.empty()) return ShowUsage("[/QR] name...");
  if (fromFiles) return ReadDefinitionFiles(arguments, list);

  int result = 0;
  ForEachArgument(arguments, [&](const std::string& argument) {
    const std::string name = WithoutQuotes(argument);
    // Clears the whole list and ends the walk, so names after the asterisk are not looked at.
    if (name == "*") {
      ClearVarList(list);
      return false;
    }
    bool existed;
    // A library path part is not removed with DeleteVar; the bare name goes through Define, which
    // takes a name without a value as a removal. Whether it had a value is asked first, since
    // afterwards it could not be told.
    if (!aliases && LibPathPartOf(name)) {
      existed = GetEnvironmentValue(name).has_value();
      if (existed && Define(name, list) != 0) result = 2;
    } else {
      existed = DeleteVar(name, list);
    }
    // /Q suppresses the error result as well as the message.
    if (!existed && !quiet) result = NotFound(aliases, name);
    return true;
  });
  return result;
}

// For each name the environment is searched first and the aliases second; /A leaves out the
// environment. The list pointer moves along with the search, so the new value goes back to the
// store in which the old one was found.
int CmdEset(int, char**) {
  std::string text(CurrentArgumentText());
  uint32_t bits = 0;
  if (ParseSwitches(text, "AM", bits, true) != 0) return ShowUsage("[/A] name...");
  const bool aliasesOnly = bits & 1, master = bits & 2;
  const std::string_view arguments = TrimBlanks(text);
  if (arguments.empty()) return ShowUsage("[/A] name...");
  int result = 0;
  ForEachArgument(arguments, [&](const std::string& argument) {
    const std::string name = WithoutQuotes(argument);
    VarList* list = nullptr;
    std::optional<std::string> value;
    if (!aliasesOnly) {
      list = master ? &MasterEnvironment() : &Environment();
      value = LookupVar(name, *list);
    }
    if (!value) {
      list = &AliasList();
      value = LookupVar(name, *list);
    }
    if (!value) {
      result = NotFound(aliasesOnly, name);
      return true;
    }
    const std::string old(*value);
    if (IsConsole(kStdIn)) {
      // The value is edited in place; what the editor gives back replaces
      // it (an emptied value removes the name, as SET name= does).
      PrintOut("%s=", name);
      std::string line = old;
      // Zero from the editor leaves the value as it was, and the command goes on with the next
      // name.
      if (EditLine(line, kEditBufferLimit, kEditKeepText) == 0) {
        NewLine();
        return true;
      }
      // An unchanged line is not written back.
      if (line != old && Define(name + "=" + line, *list) != 0) result = 2;
      return true;
    }
    // From a file or a pipe the old value is shown and a new one read as a
    // line; an empty answer keeps the old value.
    PrintOut("%s=%s\n%s=", name, old, name);
    std::string line;
    const size_t consumed = ReadLine(kStdIn, line, kLineLimit);
    if (consumed == 0 || line.empty()) {
      // At the end of the input no line was read to finish the prompt, so a line end is put out
      // here.
      if (consumed == 0) NewLine();
      return true;
    }
    if (Define(name + "=" + line, *list) != 0) result = 2;
    return true;
  });
  return result;
}

// Starts a separate keeper process that is given the names of the shared stores, or with /U posts
// its sentinel to unload it. The sentinel also tells whether a keeper is already there, so that
// check comes before a new one is started.
int CmdShralias(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && !EqualsNoCase(argv[1], "/U"))) return ShowUsage("[/U]");
  if (argc == 2) {
    if (platform::PostSentinel()) {
      PutText("SHRALIAS unloaded\n");
      return 0;
    }
    PrintErr("SHRALIAS not loaded\n");
    return 2;
  }
  if (platform::SentinelExists()) {
    PrintErr("SHRALIAS already loaded\n");
    return 2;
  }
  std::vector<std::string> names;
  // Only stores whose shared segment exists at this moment are handed to the keeper; with none
  // there is nothing to keep and the command fails.
  for (const std::string& name : SharedStoreNames())
    if (platform::SharedSegment::Exists(name)) names.push_back(name);
  if (names.empty()) {
    PrintErr("No shared memory found\n");
    return 2;
  }
  // The keeper beside the shell, else on PATH.
  std::string keeper = platform::JoinPath(platform::DirectoryOf(gShell.executablePath), "crvnkeep");
  // The copy beside the shell is taken only if programs are allowed and it is a regular file;
  // otherwise FindProgram decides, and an empty result means not found.
  if (!gProgramsAllowed || !platform::IsRegularFile(keeper)) keeper = FindProgram("crvnkeep");
  if (keeper.empty()) return ReportError(platform::kErrorFileNotFound, "crvnkeep");
  if (!platform::SpawnDetached(keeper, names))
    return ReportError(platform::Os2ErrorFromErrno(errno), keeper);
  // The keeper has the stores once its sentinel exists.
  if (!platform::WaitForSentinel(2000)) {
    PrintErr("SHRALIAS not loaded\n");
    return 2;
  }
  PutText("SHRALIAS loaded\n");
  return 0;
}

}  // namespace crvn
