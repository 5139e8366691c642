// The screen as a PNG picture, drawn by the libansilove library from the ANSI-BBS stream of
// AnsiRenderer with the PC's code page 437 font and iCE colours (bright backgrounds). The
// picture needs the whole stream, so this output, unlike the others, holds it in memory.
//
// Built without libansilove, Finish says so and there is no picture.
#ifndef DIZ10OVA_VIEW_PNG_RENDERER_H_
#define DIZ10OVA_VIEW_PNG_RENDERER_H_

#include <string>

#include "view/ansi_renderer.h"
#include "view/byte_sink.h"
#include "view/renderer.h"

namespace diz {

class PngRenderer final : public Renderer {
 public:
  PngRenderer() : ansi_(stream_) {}

  // Whether this build can draw pictures at all.
  static bool Available();

  void Row(const ScreenRow& row) override { ansi_.Row(row); }
  void Clear() override { ansi_.Clear(); }
  const char* Finish() override;

  // The PNG file's bytes, once Finish has succeeded.
  const std::string& png() const { return png_; }

 private:
  MemorySink stream_;
  AnsiRenderer ansi_;
  std::string png_;
};

}  // namespace diz

#endif  // DIZ10OVA_VIEW_PNG_RENDERER_H_
