#include "view/plain_renderer.h"

namespace diz {

void PlainRenderer::Row(const ScreenRow& row) {
  int end = kScreenColumns;
  while (end > 0 && (row[end - 1].glyph == ' ' || row[end - 1].glyph == 0)) --end;
  line_.clear();
  for (int k = 0; k < end; ++k) glyphs_.Append(line_, row[k].glyph);
  line_ += '\n';
  out_.Write(line_);
}

void PlainRenderer::Clear() {
  line_.clear();
  for (int k = 0; k < kScreenColumns; ++k) glyphs_.Append(line_, kRuleGlyph);
  line_ += '\n';
  out_.Write(line_);
}

}  // namespace diz
