// The screen on a terminal: each cell's glyph in the locale's encoding with its colours as
// ECMA-48 colour sequences, a row to a line; the terminal's own colours come back at the end of
// every row, so nothing bleeds past the screen.
#ifndef DIZ10OVA_VIEW_TERMINAL_RENDERER_H_
#define DIZ10OVA_VIEW_TERMINAL_RENDERER_H_

#include "platform/console.h"
#include "view/renderer.h"

namespace diz {

class TerminalRenderer final : public Renderer {
 public:
  explicit TerminalRenderer(Console& console) : console_(console) {}

  void Row(const ScreenRow& row) override;
  const char* Finish() override;

 private:
  Console& console_;
};

}  // namespace diz

#endif  // DIZ10OVA_VIEW_TERMINAL_RENDERER_H_
