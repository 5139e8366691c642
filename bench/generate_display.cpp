// Display files for the viewer's benchmark, written to standard output:
//
//   diz10ova_generate_display BYTES [CLEAR_EVERY]   typical text of about BYTES bytes
//   diz10ova_generate_display --binary              the last screen of the display file on
//                                                   standard input as a binary screen (glyph
//                                                   and attribute bytes, 80 cells a row)
//
// Typical text is what boards show: framed bulletin rows in box-drawing glyphs, a colour code
// every few glyphs, @POS columns; with CLEAR_EVERY, an @CLS@ every that many rows.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "view/interpreter.h"

namespace {

class BinaryScreen final : public diz::Renderer {
 public:
  std::string cells;
  void Row(const diz::ScreenRow& row) override {
    for (const diz::Cell& cell : row) {
      cells += static_cast<char>(cell.glyph);
      cells += static_cast<char>(cell.background << 4 | cell.foreground);
    }
  }
  void Clear(bool /*after_rows*/) override { cells.clear(); }
  const char* Finish() override { return nullptr; }
};

int Binary() {
  BinaryScreen screen;
  diz::Interpreter interpreter(screen);
  unsigned char buffer[65536];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) {
    interpreter.Feed(buffer, got);
  }
  interpreter.Finish();
  return std::fwrite(screen.cells.data(), 1, screen.cells.size(), stdout) == screen.cells.size()
             ? 0
             : 1;
}

const char* const kNames[] = {"Fay", "Lou the Lurker", "Oz", "Grim Reaper", "Lady Bug", "Kim",
                              "Ivy", "Max Headroom",   "Cy", "Hal 9000"};
const char* const kFiles[] = {"FASTZIP.ZIP", "DOOM2.ZIP", "PKZ204G.EXE", "NUKE.ARJ", "ANSI.LZH"};
const char* const kProtocols[] = {"Zmodem", "Ymodem-G", "HSLink", "1K-Xmodem", "Kermit"};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--binary") == 0) return Binary();
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: diz10ova_generate_display BYTES [CLEAR_EVERY] | --binary\n");
    return 2;
  }
  const unsigned long long bytes = std::strtoull(argv[1], nullptr, 10);
  const unsigned long clear_every = argc == 3 ? std::strtoul(argv[2], nullptr, 10) : 0;
  const std::string rule = "@X01\xc6" + std::string(78, '\xcd') + "\xb5\r\n";
  std::string chunk;
  unsigned long long written = 0;
  unsigned long row = 0;
  char line[256];
  while (written < bytes) {
    chunk.clear();
    while (chunk.size() < 1 << 16) {
      if (clear_every != 0 && row % clear_every == 0) chunk += "@CLS@";
      if (row % 12 == 0) {
        chunk += rule;
      } else {
        const int length =
            std::snprintf(line, sizeof line,
                          "@X01\xb3@X0E%2lu @X0F%-14s@POS:22@@X0C%02lu-%02lu-95 @X0B%02lu:%02lu "
                          "@X0A%-12s@X0D%-10s@X0E%5lu@POS:80@@X01\xb3\r\n",
                          row % 10 + 1, kNames[row % 10], row % 12 + 1, row % 28 + 1, row % 24,
                          row % 60, kFiles[row % 5], kProtocols[row % 5], 300 + row * 37 % 9000);
        chunk.append(line, static_cast<std::size_t>(length));
      }
      ++row;
    }
    const std::size_t part =
        bytes - written < chunk.size() ? static_cast<std::size_t>(bytes - written) : chunk.size();
    if (std::fwrite(chunk.data(), 1, part, stdout) != part) return 1;
    written += part;
  }
  return 0;
}
