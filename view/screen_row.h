// One row of the PC text screen the viewer draws: 80 cells, each a code page 437 glyph with a
// foreground and a background out of the 16 PC text colours.
#ifndef DIZ10OVA_VIEW_SCREEN_ROW_H_
#define DIZ10OVA_VIEW_SCREEN_ROW_H_

#include <array>

#include "platform/pc_text.h"

namespace diz {

constexpr int kScreenColumns = 80;
// Code page 437's single horizontal line, of which the text outputs draw the rule between
// screens.
constexpr unsigned char kRuleGlyph = 0xC4;

struct Cell {
  unsigned char glyph = ' ';
  unsigned char foreground = kLightGrey;
  unsigned char background = kBlack;
};

inline bool operator==(const Cell& a, const Cell& b) {
  return a.glyph == b.glyph && a.foreground == b.foreground && a.background == b.background;
}

using ScreenRow = std::array<Cell, kScreenColumns>;

// Whether a cell shows nothing at all: a space, or a NUL, on black.
inline bool IsBlank(const Cell& cell) {
  return (cell.glyph == ' ' || cell.glyph == 0) && cell.background == kBlack;
}

}  // namespace diz

#endif  // DIZ10OVA_VIEW_SCREEN_ROW_H_
