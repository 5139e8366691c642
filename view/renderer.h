// Where the interpreter hands the screen, a row at a time as each is finished; every output
// format is one Renderer.
#ifndef DIZ10OVA_VIEW_RENDERER_H_
#define DIZ10OVA_VIEW_RENDERER_H_

#include "view/screen_row.h"

namespace diz {

class Renderer {
 public:
  virtual ~Renderer() = default;

  // The next row of the screen, top to bottom.
  virtual void Row(const ScreenRow& row) = 0;
  // The display file cleared the screen; the next row is row 1 of a new screen. `after_rows`
  // says whether a row was given since the start or the last clear. Each output shows the
  // break its own way: a rule below the rows before, only when there are any; a clear wherever
  // the file has one; a new picture.
  virtual void Clear(bool /*after_rows*/) {}
  // The file has ended; returns nullptr, or what went wrong with finishing the output.
  virtual const char* Finish() = 0;
};

}  // namespace diz

#endif  // DIZ10OVA_VIEW_RENDERER_H_
