// The screen as a PNG picture, drawn by the libansilove library with the PC's code page 437
// font and iCE colours (bright backgrounds) from a binary screen: a glyph and an attribute byte
// (background times 16 plus foreground) for each of the 80 cells of a row, so that every glyph,
// control bytes' included, is drawn as on the terminal.
//
// The picture is of the last screen: a clear forgets the rows before it, so memory stays that of
// one screen however long the file. A screen taller than libpng takes is refused. The PNG goes
// to the sink in one piece once it is whole; nothing is written on a failure.
//
// The library is the one LoadAnsilove loaded. Built without libansilove, Available() is false
// and Finish says so.
#ifndef DIZ10OVA_VIEW_PNG_RENDERER_H_
#define DIZ10OVA_VIEW_PNG_RENDERER_H_

#include <cstddef>
#include <string>

#include "view/ansilove_library.h"
#include "view/byte_sink.h"
#include "view/renderer.h"

namespace diz {

class PngRenderer final : public Renderer {
 public:
  // libpng draws at most 1,000,000 pixel rows, and a cell of the font is 16 high.
  static constexpr std::size_t kMaxRows = 1000000 / 16;
  // A row of the picture: 80 cells of the font's 8 by 16 pixels.
  static constexpr std::size_t kPixelsPerRow = std::size_t{kScreenColumns} * 8 * 16;

  PngRenderer(ByteSink& out, const AnsiloveLibrary& library) : out_(out), library_(library) {}

  // Whether this build can draw pictures at all.
  static bool Available();

  void Row(const ScreenRow& row) override;
  void Clear(bool after_rows) override;
  const char* Finish() override;

 private:
  ByteSink& out_;
  const AnsiloveLibrary& library_;
  std::string screen_;  // the binary screen since the last clear, two bytes a cell
  std::size_t rows_ = 0;
  bool too_tall_ = false;
};

}  // namespace diz

#endif  // DIZ10OVA_VIEW_PNG_RENDERER_H_
