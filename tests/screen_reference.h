// The screen a display file draws, cell by cell, as the viewer's interpreter reads it: what
// the tests of the rendered outputs (terminal, browser, picture) compare against.
#ifndef DIZ10OVA_TESTS_SCREEN_REFERENCE_H_
#define DIZ10OVA_TESTS_SCREEN_REFERENCE_H_

#include <string>
#include <vector>

#include "view/interpreter.h"
#include "view/renderer.h"

namespace diz {

inline std::vector<ScreenRow> ReferenceScreen(const std::string& bytes) {
  class Collector final : public Renderer {
   public:
    std::vector<ScreenRow> rows;
    void Row(const ScreenRow& row) override { rows.push_back(row); }
    const char* Finish() override { return nullptr; }
  } collector;
  Interpreter interpreter(collector);
  interpreter.Feed(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  interpreter.Finish();
  return collector.rows;
}

// The PC's 16 text colours as a VGA shows them, 0xRRGGBB.
constexpr unsigned kPcRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                 0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

}  // namespace diz

#endif  // DIZ10OVA_TESTS_SCREEN_REFERENCE_H_
