// Fuzzed bytes as a display file for the viewer's interpreter, fed whole and in small chunks:
// the screen must come out the same however the file is cut, every cell must hold PC colours,
// and the ANSI stream and the terminal output (in both encodings) made of it must hold no
// control byte but their line ends and sequences.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "view/ansi_renderer.h"
#include "view/byte_sink.h"
#include "view/html_renderer.h"
#include "view/interpreter.h"
#include "view/plain_renderer.h"
#include "view/terminal_renderer.h"

namespace diz {
namespace {

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz_view: %s\n", what);
  std::abort();
}

class Collector final : public Renderer {
 public:
  std::vector<ScreenRow> rows;
  int clears = 0;
  void Row(const ScreenRow& row) override { rows.push_back(row); }
  void Clear(bool /*after_rows*/) override { ++clears; }
  const char* Finish() override { return nullptr; }
};

void Draw(Renderer& renderer, const std::uint8_t* data, std::size_t size, std::size_t chunk) {
  Interpreter interpreter(renderer);
  for (std::size_t at = 0; at < size; at += chunk) {
    interpreter.Feed(data + at, size - at < chunk ? size - at : chunk);
  }
  interpreter.Finish();
}

// Only CR, LF and ESC [ parameters m, J or H below 0x20; no DEL; no 0x9B in code page 437 bytes.
void CheckControls(const std::string& out, bool cp437) {
  for (std::size_t k = 0; k < out.size(); ++k) {
    const auto byte = static_cast<unsigned char>(out[k]);
    Check(!cp437 || byte != 0x9B, "a one-byte CSI on a code page 437 terminal");
    Check(byte != 0x7F, "a DEL, which the terminal drops");
    if (byte == '\r' || byte == '\n' || byte >= 0x20) continue;
    Check(byte == 0x1b && k + 1 < out.size() && out[k + 1] == '[',
          "a control byte in a text output");
    std::size_t end = k + 2;
    while (end < out.size() && ((out[end] >= '0' && out[end] <= '9') || out[end] == ';')) ++end;
    Check(end < out.size() && (out[end] == 'm' || out[end] == 'J' || out[end] == 'H'),
          "a sequence that is not a colour or a clear");
    k = end;
  }
}

}  // namespace
}  // namespace diz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace diz;
  Collector whole;
  Draw(whole, data, size, size == 0 ? 1 : size);
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}}) {
    Collector cut;
    Draw(cut, data, size, chunk);
    Check(cut.rows == whole.rows && cut.clears == whole.clears, "the screen depends on chunks");
  }
  for (const ScreenRow& row : whole.rows) {
    for (const Cell& cell : row) Check(cell.foreground < 16 && cell.background < 16, "colour");
  }
  MemorySink ansi_bytes;
  AnsiRenderer ansi(ansi_bytes);
  Draw(ansi, data, size, 64);
  ansi.Finish();
  CheckControls(ansi_bytes.bytes(), false);
  for (const GlyphEncoding encoding : {GlyphEncoding::kUtf8, GlyphEncoding::kCp437}) {
    MemorySink terminal_bytes;
    TerminalRenderer terminal(terminal_bytes, encoding);
    Draw(terminal, data, size, 64);
    terminal.Finish();
    CheckControls(terminal_bytes.bytes(), encoding == GlyphEncoding::kCp437);
    MemorySink plain_bytes;
    PlainRenderer plain(plain_bytes, encoding);
    Draw(plain, data, size, 64);
    CheckControls(plain_bytes.bytes(), encoding == GlyphEncoding::kCp437);
  }
  MemorySink html_bytes;
  HtmlRenderer html(html_bytes, "fuzz");
  Draw(html, data, size, 64);
  html.Finish();
  return 0;
}
