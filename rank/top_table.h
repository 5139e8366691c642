// The ten fastest transfers seen so far, in rank order after every offer. Of equal speeds the
// one offered first ranks higher; a speed of 0 or below never enters.
#ifndef DIZ10OVA_RANK_TOP_TABLE_H_
#define DIZ10OVA_RANK_TOP_TABLE_H_

#include "log/bounded_string.h"
#include "log/log_record.h"

namespace diz {

struct TopEntry {
  Cps cps = 0;
  BoundedString alias;
  BoundedString date;
  BoundedString time;
  BoundedString fileName;
  BoundedString protocol;
};

class TopTable {
 public:
  static constexpr int kRanks = 10;

  // Places the record at the first rank whose speed is strictly lower, moving the rows below
  // it down one rank; the old rank 10 is lost. Otherwise leaves the table as it is.
  // Most records of a long log are no faster than rank 10, so that check is made inline.
  void Offer(const LogRecord& record) {
    if (record.cps > threshold()) Place(record);
  }

  // Offers the rows of `later`, a table of transfers that all came after this one's, as their
  // records would have been offered: the table then holds the ten fastest of both.
  void Merge(const TopTable& later);

  // The speed a record must beat to enter: that of rank 10.
  Cps threshold() const { return rows_[kRanks - 1].cps; }

  // Rank r, from 1 to 10.
  const TopEntry& rank(int r) const { return rows_[r - 1]; }

 private:
  void Place(const LogRecord& record);
  // Moves the rows below the first rank slower than `cps` down one and returns that rank's row;
  // `cps` beats rank 10, so there is one.
  TopEntry* MakeRoom(Cps cps);

  TopEntry rows_[kRanks];
};

}  // namespace diz

#endif  // DIZ10OVA_RANK_TOP_TABLE_H_
