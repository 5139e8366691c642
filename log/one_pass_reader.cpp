#include "log/one_pass_reader.h"

#include <limits>

namespace diz {

bool OnePassReader::Next(LogRecord& record, std::int16_t threshold) {
  while (!over_) {
    std::int64_t count = std::numeric_limits<std::int64_t>::max();
    if (tally_.fixed()) {
      count = tally_.lines() - read_;
      if (count <= 0) break;
    }
    const auto [read, complete] = reader_.ReadRecords(record, threshold, count);
    read_ += read;
    if (!complete) {
      tally_.Finish();
      over_ = true;
    }
    // The reader stops in front of the record where the tally became fixed, having read none
    // or only records of the first n; a record read past n can only be the one that a 0x1A or
    // the physical end stands in.
    if (read > 0 && (!tally_.fixed() || read_ <= tally_.lines())) return true;
  }
  over_ = true;
  return false;
}

}  // namespace diz
