/*
 * Reads and sets the two library path parts through functions bound from libhvos2dll.so.
 * SetExtLibPath raises gLibraryWanted before it asks Bound for the library, and from then on
 * QueryExtLibPath goes to the library too. One static Library keeps the bound pointers for both.
 */
#include "shell/stores/libpath.h"

#include "hvos2dll/hvos2dll.h"
#include "platform/files.h"
#include "platform/module.h"
#include "shell/base/messages.h"
#include "shell/base/scan.h"
#include "shell/base/state.h"

namespace crvn {

namespace {

struct Library {
  bool tried = false;
  Hvos2QueryExtLibPath query = nullptr;
  Hvos2SetExtLibPath set = nullptr;
};

// Loaded on first use: from the shell's own directory, else by the system's
// library search.
Library& Bound() {
  static Library library;
  if (library.tried) return library;
  // Set before loading, so a failed attempt is not repeated: later calls get the same null
  // pointers, which callers must check.
  library.tried = true;
  const std::string beside =
      platform::JoinPath(platform::DirectoryOf(gShell.executablePath), "libhvos2dll.so");
  void* module = platform::LoadModule(beside);
  if (!module) module = platform::LoadModule("libhvos2dll.so");
  using ByOrdinal = void* (*)(int);
  const auto entry =
      reinterpret_cast<ByOrdinal>(platform::ModuleSymbol(module, "Hvos2EntryByOrdinal"));
  if (!entry) return library;
  library.query = reinterpret_cast<Hvos2QueryExtLibPath>(entry(HVOS2_QUERYEXTLIBPATH));
  library.set = reinterpret_cast<Hvos2SetExtLibPath>(entry(HVOS2_SETEXTLIBPATH));
  return library;
}

// Raised by the first SetExtLibPath call, even one that fails, and not lowered again.
bool gLibraryWanted = false;

bool LibPathLibraryLoaded() { return gLibraryWanted; }

}  // namespace

std::optional<LibPathPart> LibPathPartOf(std::string_view name) {
  if (EqualsNoCase(name, "BeginLIBPATH")) return LibPathPart::Begin;
  if (EqualsNoCase(name, "EndLIBPATH")) return LibPathPart::End;
  return std::nullopt;
}

std::optional<std::string> QueryExtLibPath(LibPathPart part) {
  // Until something set a path the library need not be loaded: both are empty.
  if (!LibPathLibraryLoaded()) return std::nullopt;
  Library& library = Bound();
  if (!library.query) return std::nullopt;
  char buffer[HVOS2_LIBPATH_BUFFER];
  // An error and an empty path both count as no value, so ChildEnvironment adds nothing for that
  // part.
  if (library.query(buffer, static_cast<unsigned long>(part)) != 0 || buffer[0] == '\0')
    return std::nullopt;
  return std::string(buffer);
}

int SetExtLibPath(LibPathPart part, std::string_view value) {
  gLibraryWanted = true;
  Library& library = Bound();
  if (!library.set) return ReportError(kMsgHelperLibraryNotLoaded);
  // The view need not end in a NUL; the copy supplies one.
  const std::string text(value);
  const int error = library.set(text.c_str(), static_cast<unsigned long>(part));
  return error == 0 ? 0 : ReportError(error);
}

}  // namespace crvn
