#include "view/png_renderer.h"

#include <charconv>

namespace diz {

void PngRenderer::Row(const ScreenRow& row) {
  // Past the limit the rows are only counted: the screen is refused unless a clear follows.
  ++rows_;
  // The limit is 1000000 / 16 = 62500, so row 62501 is the first one dropped and screen_ stops
  // growing at 62500 * 160 bytes.
  if (rows_ > kMaxRows) {
    too_tall_ = true;
    return;
  }
  char cells[2 * kScreenColumns];
  for (std::size_t k = 0; k < row.size(); ++k) {
    cells[2 * k] = static_cast<char>(row[k].glyph);
    // Foreground 14 on background 1 gives 1 << 4 | 14 = 0x1E.
    cells[2 * k + 1] = static_cast<char>(row[k].background << 4 | row[k].foreground);
  }
  screen_.append(cells, sizeof cells);
}

void PngRenderer::Clear(bool /*after_rows*/) {
  screen_.clear();
  rows_ = 0;
  too_tall_ = false;
}

#ifdef DIZ10OVA_WITH_ANSILOVE

bool PngRenderer::Available() { return true; }

const char* PngRenderer::Finish() {
  static char message[160];
  if (too_tall_) {
    std::string text = "the screen has more rows than a picture can hold (";
    char digits[24];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, kMaxRows).ptr);
    text += " rows at most)";
    text.copy(message, sizeof message - 1);
    message[text.size() < sizeof message ? text.size() : sizeof message - 1] = '\0';
    return message;
  }
  if (screen_.empty()) {
    // The library draws nothing of nothing: an empty screen is one blank row.
    Row(ScreenRow{});
  }
  ansilove_ctx context;
  ansilove_options options;
  if (library_.init(&context, &options) != 0) return "libansilove could not start";
  // The screen is handed over in memory; maplen 0 tells the library it did not map it.
  context.buffer = reinterpret_cast<uint8_t*>(screen_.data());
  context.length = screen_.size();
  context.maplen = 0;
  options.icecolors = true;
  options.columns = kScreenColumns;
  options.font = ANSILOVE_FONT_CP437;
  options.bits = 8;
  const char* failure = nullptr;
  if (library_.binary(&context, &options) != 0) {
    const char* reason = library_.error(&context);
    std::string text = std::string("libansilove: ") + (reason != nullptr ? reason : "failed");
    // Its image is a byte a pixel: the memory it could not have, most likely, under a limit.
    char digits[24];
    text += " (a picture of ";
    text.append(digits, std::to_chars(digits, digits + sizeof digits, rows_).ptr);
    text += " rows takes ";
    const std::size_t mib = (rows_ * kPixelsPerRow + (1 << 20) - 1) >> 20;
    text.append(digits, std::to_chars(digits, digits + sizeof digits, mib).ptr);
    text += " MiB or more to draw)";
    text.copy(message, sizeof message - 1);
    message[text.size() < sizeof message ? text.size() : sizeof message - 1] = '\0';
    failure = message;
  } else if (context.png.buffer == nullptr || context.png.length <= 0) {
    failure = "libansilove returned no picture";
  } else {
    out_.Write(std::string_view(reinterpret_cast<const char*>(context.png.buffer),
                                static_cast<std::size_t>(context.png.length)));
  }
  context.buffer = nullptr;
  library_.clean(&context);
  return failure;
}

#else

bool PngRenderer::Available() { return false; }

const char* PngRenderer::Finish() {
  (void)library_;
  return "this diz10ova-view was built without libansilove, which Debian's libansilove-dev "
         "brings";
}

#endif

}  // namespace diz
