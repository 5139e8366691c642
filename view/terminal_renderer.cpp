/*
 * Writes each row as one line of glyphs with colour sequences between them, assembled in line_ and
 * sent in a single write. The constructor works out the sequence for all 256 colour pairs, so Row
 * only copies bytes from two tables.
 */
#include "view/terminal_renderer.h"

#include <cstring>
#include <string>

#include "platform/pc_text.h"

namespace diz {
namespace {

constexpr char kReset[] = "\x1b[0m";

char* PutText(char* out, const char* text, std::size_t length) {
  std::memcpy(out, text, length);
  return out + length;
}

}  // namespace

TerminalRenderer::TerminalRenderer(ByteSink& out, GlyphEncoding encoding)
    : out_(out), glyphs_(encoding) {
  for (int background = 0; background < 16; ++background) {
    for (int foreground = 0; foreground < 16; ++foreground) {
      const std::string sequence = "\x1b[" + std::to_string(AnsiForeground(foreground)) + ";" +
                                   std::to_string(AnsiBackground(background)) + "m";
      Colours& colours = colours_[16 * background + foreground];
      colours.length = static_cast<unsigned char>(sequence.size());
      sequence.copy(colours.bytes, sizeof colours.bytes);
    }
  }
}

void TerminalRenderer::Row(const ScreenRow& row) {
  char* end = line_;
  // No colour pair is -1, so the first cell sends its colours even when they match the row above,
  // which ended with a reset.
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
  // Even if all 80 cells change colour, the reset and newline still fit: 80 * 16 + 5 = 1285 of the
  // 1288 bytes in line_.
  end = PutText(end, kReset, sizeof kReset - 1);
  *end++ = '\n';
  out_.Write(std::string_view(line_, static_cast<std::size_t>(end - line_)));
}

void TerminalRenderer::Clear(bool after_rows) {
  if (!after_rows) return;
  // The dim attribute lasts until the reset below, which keeps it off the next screen.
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
