// The record pass: fills a LogRecord from the next bytes of the log and sets its cps.
#ifndef DIZ10OVA_LOG_RECORD_READER_H_
#define DIZ10OVA_LOG_RECORD_READER_H_

#include <cstdint>

#include "log/log_record.h"
#include "platform/input_file.h"

namespace diz {

// Reads one record byte by byte and copies all of it: seven fields, each ended by a comma,
// then the CPS text, ended by the first CR or LF. Returns false when the physical end of the
// log ended it instead; the record is then still filled as far as it got, and keeps its speed
// only if its CPS field had begun.
bool ReadWholeRecord(InputFile& log, LogRecord& record);

// The record pass as the run makes it. Most records of a long log are slower than rank 10, so
// the reader only looks for their delimiters, 64 bytes at a time, and copies a record's fields
// only when it can enter the table. The instructions it finds them with are chosen once, for
// the processor at hand.
class RecordReader {
 public:
  // kFastest: the widest instructions the processor has; kBaseline: those every processor of
  // the build's kind has (SSE2, NEON); kPortable: none. All give the same records.
  enum class Scan { kFastest, kBaseline, kPortable };

  explicit RecordReader(InputFile& log, Scan scan = Scan::kFastest);

  // The record ReadWholeRecord reads, with the same result, cps and cpsLength; the fields and
  // cpsText are copied only when cps is above `threshold`, the speed a record must beat to
  // enter the table, and may otherwise still hold bytes of an earlier record.
  bool ReadRecord(LogRecord& record, std::int16_t threshold) {
    bool complete = true;
    read_(*this, record, threshold, 1, &complete);
    return complete;
  }

  // Reads up to `count` records (at least 1) as ReadRecord would, and stops early after a record
  // above `threshold` or one the physical end cut off (*complete is then false). Returns how
  // many it read; `record` holds the last of them. The ones before it were no faster than
  // `threshold`, so the table would not have taken them: most records of a long log pass
  // without leaving the walk.
  std::int64_t ReadRecords(LogRecord& record, std::int16_t threshold, std::int64_t count,
                           bool* complete) {
    *complete = true;
    return read_(*this, record, threshold, count, complete);
  }

 private:
  friend struct RecordWalk;  // the walk through the masks, in record_reader.cpp

  InputFile& log_;
  std::int64_t (*read_)(RecordReader& reader, LogRecord& record, std::int16_t threshold,
                        std::int64_t count, bool* complete);
};

}  // namespace diz

#endif  // DIZ10OVA_LOG_RECORD_READER_H_
