#pragma once
// The keystroke and library-path helper library, as the shell binds it.
//
// The shell loads libhvos2dll.so at run time and takes its entry points by
// ordinal through the one exported table function, so that the library's
// entries keep their numbers whatever their names.

#ifdef __cplusplus
extern "C" {
#endif

// Ordinals of the library's entry points.
enum Hvos2Ordinal {
  HVOS2_QUERYEXTLIBPATH = 1,  // int (char* buffer, unsigned long which)
  HVOS2_SETEXTLIBPATH = 2,    // int (const char* text, unsigned long which)
};

// `which` of the library-path calls.
enum Hvos2LibPathPart { HVOS2_BEGIN_LIBPATH = 1, HVOS2_END_LIBPATH = 2 };

// Size of the buffer QUERYEXTLIBPATH fills (the value and its NUL).
#define HVOS2_LIBPATH_BUFFER 1024

typedef int (*Hvos2QueryExtLibPath)(char* buffer, unsigned long which);
typedef int (*Hvos2SetExtLibPath)(const char* text, unsigned long which);

// The entry point of an ordinal, or a null pointer for an unknown ordinal.
void* Hvos2EntryByOrdinal(int ordinal);

#ifdef __cplusplus
}
#endif
