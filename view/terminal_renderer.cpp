#include "view/terminal_renderer.h"

namespace diz {

void TerminalRenderer::Row(const ScreenRow& row) {
  for (const Cell& cell : row) {
    console_.SetColours(cell.foreground, cell.background);
    console_.WriteGlyph(cell.glyph);
  }
  console_.ResetColours();
  console_.NewLine();
}

const char* TerminalRenderer::Finish() {
  console_.ResetColours();
  console_.Flush();
  return nullptr;
}

}  // namespace diz
