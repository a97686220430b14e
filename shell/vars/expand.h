#pragma once
// Variable expansion: environment variables, batch parameters, FOR
// variables, internal variables and variable functions in a command's text.

#include <string>

namespace crvn {

// FOR stores its one-character variables in the environment under this byte
// followed by the variable's character.
constexpr char kForVariablePrefix = '\x01';
// How many FOR commands are running: only then can a one-character name be a
// FOR variable, and only then is the environment asked for one.
extern int gForLoopsRunning;
// The characters of the one-character FOR variables set since the outermost
// running FOR began (case folded): another %x is not looked for in the
// environment, where a miss costs a pass over every entry. FOR notes each
// variable it sets; the notes are forgotten when the outermost FOR ends.
void NoteForVariable(char letter);
bool ForVariableNoted(char letter);
void ForgetForVariables();

// ExpandVariables modes.
constexpr int kExpandCommand = 0;   // a whole command (and the rest of its line)
constexpr int kExpandFragment = 1;  // a piece of text: condition, value, argument

// Expands the variable references of `text` in place: in kExpandCommand mode
// up to the end of the command that starts the text, so that later commands
// of the line are expanded only when they run. Returns 0; 2 after an error
// that was reported ("Variable loop", "Syntax error", "Command line too
// long", "No closing quote"); or an error result passed up from a variable
// function. After an error the text may be partly expanded.
int ExpandVariables(std::string& text, int mode);

}  // namespace crvn
