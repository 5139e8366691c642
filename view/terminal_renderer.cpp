#include "view/terminal_renderer.h"

#include <cstring>

namespace diz {
namespace {

constexpr char kReset[] = "\x1b[0m";

// SGR for a PC colour: 30 to 37 or 40 to 47, the bright ones 90 to 97 or 100 to 107.
void AppendSgrColour(std::string& out, int colour, bool background) {
  const bool bright = colour >= 8;
  if (background && bright) out += "10";
  if (background && !bright) out += '4';
  if (!background) out += bright ? '9' : '3';
  out += static_cast<char>('0' + kAnsiOfPc[colour & 7]);
}

char* PutText(char* out, const char* text, std::size_t length) {
  std::memcpy(out, text, length);
  return out + length;
}

}  // namespace

TerminalRenderer::TerminalRenderer(ByteSink& out, GlyphEncoding encoding)
    : out_(out), glyphs_(encoding) {
  for (int background = 0; background < 16; ++background) {
    for (int foreground = 0; foreground < 16; ++foreground) {
      std::string sequence = "\x1b[";
      AppendSgrColour(sequence, foreground, false);
      sequence += ';';
      AppendSgrColour(sequence, background, true);
      sequence += 'm';
      Colours& colours = colours_[16 * background + foreground];
      colours.length = static_cast<unsigned char>(sequence.size());
      sequence.copy(colours.bytes, sizeof colours.bytes);
    }
  }
}

void TerminalRenderer::Row(const ScreenRow& row) {
  char* end = line_;
  int last = -1;
  for (const Cell& cell : row) {
    const int colours = 16 * cell.background + cell.foreground;
    if (colours != last) {
      // A fixed-size copy, the length then taken back: cheaper than a copy of variable size.
      std::memcpy(end, colours_[colours].bytes, sizeof colours_[colours].bytes);
      end += colours_[colours].length;
      last = colours;
    }
    end = glyphs_.Put(end, cell.glyph);
  }
  end = PutText(end, kReset, sizeof kReset - 1);
  *end++ = '\n';
  out_.Write(std::string_view(line_, static_cast<std::size_t>(end - line_)));
}

void TerminalRenderer::Clear() {
  char* end = PutText(line_, "\x1b[2m", 4);
  for (int k = 0; k < kScreenColumns; ++k) end = glyphs_.Put(end, kRuleGlyph);
  end = PutText(end, kReset, sizeof kReset - 1);
  *end++ = '\n';
  out_.Write(std::string_view(line_, static_cast<std::size_t>(end - line_)));
}

const char* TerminalRenderer::Finish() {
  out_.Write(kReset);
  return nullptr;
}

}  // namespace diz
