#include "shell/base/line_editor.h"

#include "shell/base/frontend.h"

namespace crvn {

namespace {
LineEditorFunction gEditor = nullptr;
}  // namespace

void InstallLineEditor(LineEditorFunction editor) { gEditor = editor; }

size_t EditLine(std::string& line, size_t maximum, uint32_t flags) {
  if (gEditor) return gEditor(line, maximum, flags);
  if (!(flags & kEditKeepText)) line.clear();
  std::string typed;
  const size_t consumed = ActiveFrontEnd().ReadConsoleLine(typed, maximum);
  line = std::move(typed);
  return consumed;
}

}  // namespace crvn
