#include "rank/top_table.h"

namespace diz {

void TopTable::Place(const LogRecord& record) {
  const std::int16_t c = record.cps;
  int p = 0;
  while (p < kRanks && rows_[p].cps >= c) ++p;
  if (p == kRanks) return;
  for (int k = kRanks - 1; k > p; --k) rows_[k] = rows_[k - 1];
  TopEntry& row = rows_[p];
  row.cps = c;
  row.alias = record.alias;
  row.date = record.date;
  row.time = record.time;
  row.fileName = record.fileName;
  row.protocol = record.protocol;
}

}  // namespace diz
