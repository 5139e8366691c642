// The screen on a terminal: each cell's glyph in the locale's encoding with its colours as
// ECMA-48 colour sequences, a row to a line; the terminal's own colours come back at the end of
// every row, so nothing bleeds past the screen. A screen cleared by @CLS@ starts below a dim
// rule across the 80 columns.
#ifndef DIZ10OVA_VIEW_TERMINAL_RENDERER_H_
#define DIZ10OVA_VIEW_TERMINAL_RENDERER_H_

#include "view/byte_sink.h"
#include "view/renderer.h"
#include "view/terminal_glyphs.h"

namespace diz {

class TerminalRenderer final : public Renderer {
 public:
  TerminalRenderer(ByteSink& out, GlyphEncoding encoding);

  void Row(const ScreenRow& row) override;
  void Clear(bool after_rows) override;
  const char* Finish() override;

 private:
  ByteSink& out_;
  TerminalGlyphs glyphs_;
  struct Colours {
    char bytes[12];  // ESC [ 9 7 ; 1 0 7 m at the longest
    unsigned char length;
  };
  Colours colours_[256] = {};  // the sequence for foreground f on background b, at 16 * b + f
  // A row at its longest: a colour sequence and a glyph of up to 4 bytes for every cell.
  char line_[kScreenColumns * (sizeof(Colours::bytes) + 4) + 8] = {};
};

}  // namespace diz

#endif  // DIZ10OVA_VIEW_TERMINAL_RENDERER_H_
