// The screen as one HTML page, UTF-8, with nothing outside it (no style sheet, font, picture or
// script): a monospace block in the 16 PC colours, for a board's web page, in rows that tile
// with the fonts it names. A screen cleared by @CLS@ starts below a dim rule across the 80
// columns.
#ifndef DIZ10OVA_VIEW_HTML_RENDERER_H_
#define DIZ10OVA_VIEW_HTML_RENDERER_H_

#include <string>

#include "view/byte_sink.h"
#include "view/renderer.h"

namespace diz {

class HtmlRenderer final : public Renderer {
 public:
  // `title` names the page, as given: it is escaped here.
  HtmlRenderer(ByteSink& out, const char* title);

  void Row(const ScreenRow& row) override;
  void Clear(bool after_rows) override;
  const char* Finish() override;

 private:
  void Start();

  ByteSink& out_;
  const char* title_;
  bool started_ = false;
  struct Glyph {
    char bytes[8];  // "&quot;" at the longest
    unsigned char length;
  };
  Glyph glyphs_[256] = {};  // each code page 437 glyph in UTF-8, escaped
  // A row at its longest: a span of its own for every cell.
  char line_[kScreenColumns * (20 + sizeof(Glyph::bytes) + 7) + 1] = {};
};

}  // namespace diz

#endif  // DIZ10OVA_VIEW_HTML_RENDERER_H_
