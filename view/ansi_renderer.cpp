#include "view/ansi_renderer.h"

namespace diz {

void AnsiRenderer::Row(const ScreenRow& row) {
  int end = kScreenColumns;
  while (end > 0 && IsBlank(row[end - 1])) --end;
  std::string& bytes = line_;
  bytes.clear();
  for (int k = 0; k < end; ++k) {
    const Cell& cell = row[k];
    if (cell.foreground != foreground_ || cell.background != background_) {
      foreground_ = cell.foreground;
      background_ = cell.background;
      bytes += "\x1b[0";
      if (cell.foreground >= 8) bytes += ";1";
      if (cell.background >= 8) bytes += ";5";
      bytes += ";3";
      bytes += kAnsiOfPc[cell.foreground & 7];
      bytes += ";4";
      bytes += kAnsiOfPc[cell.background & 7];
      bytes += 'm';
    }
    const unsigned char glyph = cell.glyph;
    if (glyph == 0) {
      bytes += ' ';
    } else if (glyph < 0x20) {
      bytes += '?';
    } else {
      bytes += static_cast<char>(glyph);
    }
  }
  if (end < kScreenColumns) bytes += "\r\n";
  out_.Write(bytes);
}

void AnsiRenderer::Clear() { out_.Write("\x1b[2J\x1b[1;1H"); }

const char* AnsiRenderer::Finish() {
  if (foreground_ >= 0) out_.Write("\x1b[0m");
  return nullptr;
}

}  // namespace diz
