// The screen as plain text: each row's glyphs in the locale's encoding, without colours and
// without the blanks at its end.
#ifndef DIZ10OVA_VIEW_PLAIN_RENDERER_H_
#define DIZ10OVA_VIEW_PLAIN_RENDERER_H_

#include "platform/console.h"
#include "view/renderer.h"

namespace diz {

class PlainRenderer final : public Renderer {
 public:
  explicit PlainRenderer(Console& console) : console_(console) {}

  void Row(const ScreenRow& row) override;
  const char* Finish() override;

 private:
  Console& console_;
};

}  // namespace diz

#endif  // DIZ10OVA_VIEW_PLAIN_RENDERER_H_
