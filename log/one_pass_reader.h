// The record pass of a run that shows no progress, with no line-count pass before it: the log
// is read once, from its start to the n-th record, n the count the line-count pass would have
// given, tallied as the records go by. Until the first 0x1A every record read is one of the
// first n; that 0x1A fixes n, and from there the pass goes on to its n-th record as the
// two-pass run does. Without any 0x1A the only record past n is what follows the last line
// end, a LF after a CR or nothing, whose speed is 0; it is not offered either.
#ifndef DIZ10OVA_LOG_ONE_PASS_READER_H_
#define DIZ10OVA_LOG_ONE_PASS_READER_H_

#include <cstdint>

#include "log/line_tally.h"
#include "log/log_record.h"
#include "log/record_reader.h"
#include "platform/input_file.h"

namespace diz {

class OnePassReader {
 public:
  explicit OnePassReader(InputFile& log, RecordReader::Scan scan = RecordReader::Scan::kWide)
      : tally_(LineScanFor(scan)), reader_(log, scan, &tally_) {}

  // Reads on to the next record the table must be offered: one above `threshold`, or the
  // last of the pass. Records passed over on the way are no faster than `threshold`. False
  // once the pass is over, with nothing more to offer.
  bool Next(LogRecord& record, std::int16_t threshold);

  // The records read so far.
  std::int64_t read() const { return read_; }
  // n, the count the line-count pass would have given, once the pass is over.
  std::int64_t lines() const { return tally_.lines(); }

 private:
  LineTally tally_;
  RecordReader reader_;
  std::int64_t read_ = 0;
  bool over_ = false;
};

}  // namespace diz

#endif  // DIZ10OVA_LOG_ONE_PASS_READER_H_
