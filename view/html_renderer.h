// The screen as one HTML page, UTF-8, with nothing outside it (no style sheet, font, picture or
// script): a monospace block in the 16 PC colours, for a board's web page.
#ifndef DIZ10OVA_VIEW_HTML_RENDERER_H_
#define DIZ10OVA_VIEW_HTML_RENDERER_H_

#include "view/byte_sink.h"
#include "view/renderer.h"

namespace diz {

class HtmlRenderer final : public Renderer {
 public:
  // `title` names the page, as given: it is escaped here.
  HtmlRenderer(ByteSink& out, const char* title) : out_(out), title_(title) {}

  void Row(const ScreenRow& row) override;
  const char* Finish() override;

 private:
  void Start();

  ByteSink& out_;
  const char* title_;
  bool started_ = false;
};

}  // namespace diz

#endif  // DIZ10OVA_VIEW_HTML_RENDERER_H_
