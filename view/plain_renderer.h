// The screen as plain text: each row's glyphs in the locale's encoding, without colours and
// without the blanks at its end. A screen cleared by @CLS@ starts below a rule of 80 single
// horizontal lines.
#ifndef DIZ10OVA_VIEW_PLAIN_RENDERER_H_
#define DIZ10OVA_VIEW_PLAIN_RENDERER_H_

#include "view/byte_sink.h"
#include "view/renderer.h"
#include "view/terminal_glyphs.h"

namespace diz {

class PlainRenderer final : public Renderer {
 public:
  PlainRenderer(ByteSink& out, GlyphEncoding encoding) : out_(out), glyphs_(encoding) {}

  void Row(const ScreenRow& row) override;
  void Clear(bool after_rows) override;
  const char* Finish() override { return nullptr; }

 private:
  ByteSink& out_;
  TerminalGlyphs glyphs_;
  char line_[kScreenColumns * 4 + 1] = {};  // a row at its longest: 4 bytes a glyph
};

}  // namespace diz

#endif  // DIZ10OVA_VIEW_PLAIN_RENDERER_H_
