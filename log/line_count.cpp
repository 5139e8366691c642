/*
 * Counts the log's lines chunk by chunk through one LineTally.
 */
#include "log/line_count.h"

#include "log/line_tally.h"

namespace diz {

std::int64_t CountLines(InputFile& log, RecordReader::Scan scan) {
  LineTally tally(LineScanFor(scan));
  while (!tally.fixed() && log.Refill()) {
    tally.Enter(log.begin());
    tally.Cover(log.end());
    log.Consume(tally.tallied());
  }
  // With no 0x1A met, lines() is still 0 here.
  tally.Finish();
  return tally.lines();
}

}  // namespace diz
