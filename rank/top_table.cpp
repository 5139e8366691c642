#include "rank/top_table.h"

namespace diz {

TopEntry* TopTable::MakeRoom(Cps cps) {
  int p = 0;
  while (p < kRanks && rows_[p].cps >= cps) ++p;
  for (int k = kRanks - 1; k > p; --k) rows_[k] = rows_[k - 1];
  return &rows_[p];
}

void TopTable::Place(const LogRecord& record) {
  TopEntry* row = MakeRoom(record.cps);
  row->cps = record.cps;
  row->alias = record.alias;
  row->date = record.date;
  row->time = record.time;
  row->fileName = record.fileName;
  row->protocol = record.protocol;
}

void TopTable::Merge(const TopTable& later) {
  // Rows of equal speed are in the order their transfers came, and each is placed behind
  // those of its speed already here, so the order of transfers is kept.
  for (const TopEntry& entry : later.rows_) {
    if (entry.cps <= threshold()) break;
    *MakeRoom(entry.cps) = entry;
  }
}

}  // namespace diz
