// The bytes that show each code page 437 glyph on the user's terminal, worked out once for the
// locale's encoding: UTF-8, every glyph as itself; code page 437 bytes, where a byte the
// terminal would take as a control (0x01 to 0x1F, DEL, and 0x9B, the one-byte CSI of 8-bit
// terminals) is written as '?' and a NUL as a blank.
#ifndef DIZ10OVA_VIEW_TERMINAL_GLYPHS_H_
#define DIZ10OVA_VIEW_TERMINAL_GLYPHS_H_

#include <cstring>

#include "platform/console.h"

namespace diz {

class TerminalGlyphs {
 public:
  explicit TerminalGlyphs(GlyphEncoding encoding);

  // Writes the glyph's bytes at `out`, which has room for 4, and returns the end of them.
  char* Put(char* out, unsigned char glyph) const {
    const Entry& entry = entries_[glyph];
    std::memcpy(out, entry.bytes, sizeof entry.bytes);
    return out + entry.length;
  }

 private:
  struct Entry {
    char bytes[4];
    unsigned char length;
  };
  Entry entries_[256] = {};
};

}  // namespace diz

#endif  // DIZ10OVA_VIEW_TERMINAL_GLYPHS_H_
