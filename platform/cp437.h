// Code page 437, the PC's character set: the glyph each of its 256 bytes shows on a PC text
// screen, as Unicode, and that Unicode in UTF-8.
#ifndef DIZ10OVA_PLATFORM_CP437_H_
#define DIZ10OVA_PLATFORM_CP437_H_

#include <cstddef>

namespace diz {

// The glyph of `byte`. The control bytes have glyphs of their own on a PC screen (0x01 a face,
// 0x1B an arrow, ...); byte 0 shows as a blank, given here as a space.
char32_t Cp437Glyph(unsigned char byte);

// Writes `code` (below 0x10000) as UTF-8 to `out`, which has room for 3 bytes; returns the
// number of bytes written.
std::size_t EncodeUtf8(char32_t code, char* out);

}  // namespace diz

#endif  // DIZ10OVA_PLATFORM_CP437_H_
