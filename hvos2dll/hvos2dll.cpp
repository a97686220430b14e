// libhvos2dll.so: the extended library path of this process (the text put
// before and after LD_LIBRARY_PATH for the programs the shell starts).
// Keystroke playback joins this library later under its own ordinals.

#include "hvos2dll/hvos2dll.h"

#include <cstring>
#include <string>

namespace {

std::string gBeginLibPath;
std::string gEndLibPath;

std::string* Part(unsigned long which) {
  if (which == HVOS2_BEGIN_LIBPATH) return &gBeginLibPath;
  if (which == HVOS2_END_LIBPATH) return &gEndLibPath;
  return nullptr;
}

// Returns an error number (87: invalid parameter) as the library's callers
// expect; 0 on success.
int QueryExtLibPath(char* buffer, unsigned long which) {
  const std::string* part = Part(which);
  if (!part || !buffer) return 87;
  const size_t length = std::min(part->size(), static_cast<size_t>(HVOS2_LIBPATH_BUFFER - 1));
  std::memcpy(buffer, part->data(), length);
  buffer[length] = '\0';
  return 0;
}

// The new value may name the old one as %BeginLIBPATH% or %EndLIBPATH%.
int SetExtLibPath(const char* text, unsigned long which) {
  std::string* part = Part(which);
  if (!part || !text) return 87;
  const std::string self = which == HVOS2_BEGIN_LIBPATH ? "%BEGINLIBPATH%" : "%ENDLIBPATH%";
  std::string value = text;
  std::string upper = value;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  for (size_t at = upper.find(self); at != std::string::npos; at = upper.find(self, at)) {
    value.replace(at, self.size(), *part);
    upper.replace(at, self.size(), std::string(part->size(), ' '));
    at += part->size();
  }
  if (value.size() >= HVOS2_LIBPATH_BUFFER) return 87;
  *part = value;
  return 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void* Hvos2EntryByOrdinal(int ordinal) {
  switch (ordinal) {
    case HVOS2_QUERYEXTLIBPATH: return reinterpret_cast<void*>(&QueryExtLibPath);
    case HVOS2_SETEXTLIBPATH: return reinterpret_cast<void*>(&SetExtLibPath);
    default: return nullptr;
  }
}
