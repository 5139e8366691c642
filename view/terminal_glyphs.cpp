/*
 * Fills a table of 256 entries up front, so that Put only copies one and advances by its length.
 */
#include "view/terminal_glyphs.h"

#include "platform/cp437.h"

namespace diz {

TerminalGlyphs::TerminalGlyphs(GlyphEncoding encoding) {
  for (int byte = 0; byte < 256; ++byte) {
    Entry& entry = entries_[byte];
    const auto glyph = static_cast<unsigned char>(byte);
    if (encoding == GlyphEncoding::kUtf8) {
      entry.length = static_cast<unsigned char>(EncodeUtf8(Cp437Glyph(glyph), entry.bytes));
      continue;
    }
    // For example, 0x1B becomes '?', while 0xC4 stays as it is.
    const bool control = (glyph > 0 && glyph < 0x20) || glyph == 0x7F || glyph == 0x9B;
    entry.bytes[0] = glyph == 0 ? ' ' : control ? '?' : static_cast<char>(glyph);
    entry.length = 1;
  }
}

}  // namespace diz
