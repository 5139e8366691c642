// The screen as an ANSI-BBS stream (a .ANS file) in code page 437 bytes: colours as SGR
// sequences in the form boards and ANSI viewers read (bold for the bright foregrounds, blink
// for the bright backgrounds, which such viewers show bright with iCE colours), CR LF line ends,
// and a row that fills all 80 columns left to wrap by itself, as those terminals wrap.
//
// Control bytes would drive the caller's terminal: their glyphs are written as '?', a NUL as a
// blank. Every clear is ESC [2J and the cursor home, the file's first included, so the stream
// clears the caller's screen wherever the @-code did.
#ifndef DIZ10OVA_VIEW_ANSI_RENDERER_H_
#define DIZ10OVA_VIEW_ANSI_RENDERER_H_

#include "view/byte_sink.h"
#include "view/renderer.h"

namespace diz {

class AnsiRenderer final : public Renderer {
 public:
  explicit AnsiRenderer(ByteSink& out) : out_(out) {}

  void Row(const ScreenRow& row) override;
  void Clear(bool after_rows) override;
  const char* Finish() override;

 private:
  ByteSink& out_;
  int foreground_ = -1;  // the colours last set in the stream; -1 before the first
  int background_ = -1;
  // A row at its longest: ESC [0;1;5;3x;4xm and a glyph for every cell, and CR LF.
  char line_[kScreenColumns * 16 + 2] = {};
};

}  // namespace diz

#endif  // DIZ10OVA_VIEW_ANSI_RENDERER_H_
