#include "view/plain_renderer.h"

namespace diz {

void PlainRenderer::Row(const ScreenRow& row) {
  int end = kScreenColumns;
  while (end > 0 && (row[end - 1].glyph == ' ' || row[end - 1].glyph == 0)) --end;
  for (int k = 0; k < end; ++k) console_.WriteGlyph(row[k].glyph);
  console_.NewLine();
}

const char* PlainRenderer::Finish() {
  console_.Flush();
  return nullptr;
}

}  // namespace diz
