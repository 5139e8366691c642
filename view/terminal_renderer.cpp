#include "view/terminal_renderer.h"

namespace diz {
namespace {

constexpr char kReset[] = "\x1b[0m";

// SGR for a PC colour: 30 to 37 or 40 to 47, the bright ones 90 to 97 or 100 to 107.
void AppendSgrColour(std::string& out, int colour, bool background) {
  const bool bright = colour >= 8;
  if (background && bright) out += "10";
  if (background && !bright) out += '4';
  if (!background) out += bright ? '9' : '3';
  out += kAnsiOfPc[colour & 7];
}

}  // namespace

TerminalRenderer::TerminalRenderer(ByteSink& out, GlyphEncoding encoding)
    : out_(out), glyphs_(encoding) {
  for (int background = 0; background < 16; ++background) {
    for (int foreground = 0; foreground < 16; ++foreground) {
      std::string& sequence = colours_[16 * background + foreground];
      sequence = "\x1b[";
      AppendSgrColour(sequence, foreground, false);
      sequence += ';';
      AppendSgrColour(sequence, background, true);
      sequence += 'm';
    }
  }
}

void TerminalRenderer::Row(const ScreenRow& row) {
  line_.clear();
  int last = -1;
  for (const Cell& cell : row) {
    const int colours = 16 * cell.background + cell.foreground;
    if (colours != last) {
      line_ += colours_[colours];
      last = colours;
    }
    glyphs_.Append(line_, cell.glyph);
  }
  line_ += kReset;
  line_ += '\n';
  out_.Write(line_);
}

void TerminalRenderer::Clear() {
  line_ = "\x1b[2m";
  for (int k = 0; k < kScreenColumns; ++k) glyphs_.Append(line_, kRuleGlyph);
  line_ += kReset;
  line_ += '\n';
  out_.Write(line_);
}

const char* TerminalRenderer::Finish() {
  out_.Write(kReset);
  return nullptr;
}

}  // namespace diz
