/*
 * Turns each screen row into one write of glyphs and colour sequences. The colours last sent carry
 * over from row to row, so a sequence goes out only where a cell's differ from them. Finishing
 * resets the colours if any were set.
 */
#include "view/ansi_renderer.h"

namespace diz {
namespace {

// Copies the two characters and leaves out the literal's closing NUL.
char* Put(char* out, const char (&two)[3]) {
  out[0] = two[0];
  out[1] = two[1];
  return out + 2;
}

}  // namespace

void AnsiRenderer::Row(const ScreenRow& row) {
  int last = kScreenColumns;
  while (last > 0 && IsBlank(row[last - 1])) --last;
  char* end = line_;
  for (int k = 0; k < last; ++k) {
    const Cell& cell = row[k];
    if (cell.foreground != foreground_ || cell.background != background_) {
      foreground_ = cell.foreground;
      background_ = cell.background;
      *end++ = '\x1b';
      *end++ = '[';
      *end++ = '0';
      // The leading 0 ends bold or blink from the cell before; foreground 12 then adds bold and
      // takes table entry 4.
      if (cell.foreground >= 8) end = Put(end, ";1");
      if (cell.background >= 8) end = Put(end, ";5");
      *end++ = ';';
      *end++ = '3';
      *end++ = static_cast<char>('0' + kAnsiOfPc[cell.foreground & 7]);
      *end++ = ';';
      *end++ = '4';
      *end++ = static_cast<char>('0' + kAnsiOfPc[cell.background & 7]);
      *end++ = 'm';
    }
    const unsigned char glyph = cell.glyph;
    // DEL is a control too: a terminal drops it, and the rest of the row would shift left.
    const bool control = glyph < 0x20 || glyph == 0x7F;
    *end++ = glyph == 0 ? ' ' : control ? '?' : static_cast<char>(glyph);
  }
  if (last < kScreenColumns) end = Put(end, "\r\n");
  out_.Write(std::string_view(line_, static_cast<std::size_t>(end - line_)));
}

void AnsiRenderer::Clear(bool /*after_rows*/) { out_.Write("\x1b[2J\x1b[1;1H"); }

const char* AnsiRenderer::Finish() {
  if (foreground_ >= 0) out_.Write("\x1b[0m");
  return nullptr;
}

}  // namespace diz
