/*
 * Builds each row as one line of text in line_ and passes it to the sink in a single write.
 */
#include "view/plain_renderer.h"

namespace diz {

void PlainRenderer::Row(const ScreenRow& row) {
  // Only glyphs count here, not backgrounds; a row of blanks ends with 0 and gives a bare newline.
  int last = kScreenColumns;
  while (last > 0 && (row[last - 1].glyph == ' ' || row[last - 1].glyph == 0)) --last;
  char* end = line_;
  for (int k = 0; k < last; ++k) end = glyphs_.Put(end, row[k].glyph);
  *end++ = '\n';
  out_.Write(std::string_view(line_, static_cast<std::size_t>(end - line_)));
}

void PlainRenderer::Clear(bool after_rows) {
  if (!after_rows) return;
  char* end = line_;
  for (int k = 0; k < kScreenColumns; ++k) end = glyphs_.Put(end, kRuleGlyph);
  *end++ = '\n';
  out_.Write(std::string_view(line_, static_cast<std::size_t>(end - line_)));
}

}  // namespace diz
