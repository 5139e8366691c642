#include "view/html_renderer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/cp437.h"
#include "platform/pc_text.h"

namespace diz {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendEscaped(std::string& out, char32_t code) {
  switch (code) {
    case '&':
      out += "&amp;";
      return;
    case '<':
      out += "&lt;";
      return;
    case '>':
      out += "&gt;";
      return;
    case '"':
      out += "&quot;";
      return;
    default:
      break;
  }
  char bytes[4] = {};
  out.append(bytes, EncodeUtf8(code, bytes));
}

}  // namespace

void HtmlRenderer::Start() {
  started_ = true;
  std::string head =
      "<!DOCTYPE html>\n"
      "<html lang=\"en\">\n"
      "<head>\n"
      "<meta charset=\"utf-8\">\n"
      "<title>";
  // The title is bytes of the file's name: shown in code page 437 like the screen, so that
  // no byte of it can break the page.
  for (const char* c = title_; *c != '\0'; ++c) {
    AppendEscaped(head, Cp437Glyph(static_cast<unsigned char>(*c)));
  }
  head +=
      "</title>\n"
      "<style>\n"
      // Rows are 20 px, and each font the page names is scaled so that its full block is
      // exactly that high, from the row's top: 16 px above the baseline and 4 below, set as the
      // font's ascent and descent. The block reaches 1921 of DejaVu Sans Mono's 2048 units to
      // the em above the baseline, and 1705 of Liberation Mono's, so their em is 16 px times
      // 2048/1921 and 2048/1705. Blocks and box lines then meet from row to row, as on the PC.
      "@font-face { font-family: \"diz10ova DejaVu Sans Mono\"; src: local(\"DejaVu Sans Mono\"); "
      "size-adjust: 106.61%; ascent-override: 93.80%; descent-override: 23.45%; "
      "line-gap-override: 0%; }\n"
      "@font-face { font-family: \"diz10ova Liberation Mono\"; src: local(\"Liberation Mono\"); "
      "size-adjust: 120.12%; ascent-override: 83.25%; descent-override: 20.81%; "
      "line-gap-override: 0%; }\n"
      "body { background: #000000; margin: 16px; }\n"
      "pre.screen { display: inline-block; margin: 0; padding: 0; "
      "font-family: \"diz10ova DejaVu Sans Mono\", \"diz10ova Liberation Mono\", monospace; "
      "font-size: 16px; line-height: 20px; color: #aaaaaa; background: #000000; }\n"
      // Each run of a row is a block of the row's whole height, so that its background covers
      // the cells exactly, no glyph's descender is cut and no row paints over the one above.
      "pre.screen span { display: inline-block; height: 20px; vertical-align: top; }\n";
  for (int k = 0; k < 16; ++k) {
    head += ".f";
    head += kHex[k];
    head += " { color: ";
    head += kVgaPalette[k];
    head += "; }\n.b";
    head += kHex[k];
    head += " { background: ";
    head += kVgaPalette[k];
    head += "; }\n";
  }
  head +=
      "</style>\n"
      "</head>\n"
      "<body>\n"
      "<pre class=\"screen\">";
  out_.Write(head);
}

HtmlRenderer::HtmlRenderer(ByteSink& out, const char* title) : out_(out), title_(title) {
  for (int byte = 0; byte < 256; ++byte) {
    std::string escaped;
    AppendEscaped(escaped, Cp437Glyph(static_cast<unsigned char>(byte)));
    glyphs_[byte].length = static_cast<unsigned char>(escaped.size());
    escaped.copy(glyphs_[byte].bytes, sizeof glyphs_[byte].bytes);
  }
}

void HtmlRenderer::Row(const ScreenRow& row) {
  if (!started_) Start();
  char* end = line_;
  int k = 0;
  while (k < kScreenColumns) {
    const Cell& first = row[k];
    constexpr std::string_view kOpen = "<span class=\"f0 b0\">";
    end = std::copy(kOpen.begin(), kOpen.end(), end);
    end[-6] = kHex[first.foreground];
    end[-3] = kHex[first.background];
    for (; k < kScreenColumns && row[k].foreground == first.foreground &&
           row[k].background == first.background;
         ++k) {
      const Glyph& glyph = glyphs_[row[k].glyph];
      std::memcpy(end, glyph.bytes, sizeof glyph.bytes);
      end += glyph.length;
    }
    constexpr std::string_view kClose = "</span>";
    end = std::copy(kClose.begin(), kClose.end(), end);
  }
  *end++ = '\n';
  out_.Write(std::string_view(line_, static_cast<std::size_t>(end - line_)));
}

// A dim rule across the screen, in dark grey on black.
void HtmlRenderer::Clear(bool after_rows) {
  if (!after_rows) return;
  ScreenRow rule;
  for (Cell& cell : rule) cell = Cell{kRuleGlyph, kDarkGrey, kBlack};
  Row(rule);
}

const char* HtmlRenderer::Finish() {
  if (!started_) Start();
  out_.Write("</pre>\n</body>\n</html>\n");
  return nullptr;
}

}  // namespace diz
