// The record pass: fills a LogRecord from the next bytes of the log and sets its cps.
#ifndef DIZ10OVA_LOG_RECORD_READER_H_
#define DIZ10OVA_LOG_RECORD_READER_H_

#include <cstdint>

#include "log/line_tally.h"
#include "log/log_record.h"
#include "platform/input_file.h"

namespace diz {

// Reads one record byte by byte and copies all of it: seven fields, each ended by a comma,
// then the CPS text, ended by the first CR or LF. Returns false when the physical end of the
// log ended it instead; the record is then still filled as far as it got, and keeps its speed
// only if its CPS field had begun. With a `tally`, every byte it consumes is tallied.
bool ReadWholeRecord(InputFile& log, LogRecord& record, LineTally* tally = nullptr);

// The record pass as the run makes it. Most records of a long log are slower than rank 10, so
// the reader only looks for their delimiters, 64 bytes at a time, and copies a record's fields
// only when it can enter the table. The instructions it finds them with are chosen once, for
// the processor at hand.
class RecordReader {
 public:
  // The instructions the delimiters are found with, all giving the same records: kWide, the
  // widest the processor has (AVX2 where it has them, else as kBaseline); kBaseline, those
  // every processor of the build's kind has (SSE2, NEON); kPortable, none.
  enum class Scan { kWide, kBaseline, kPortable };

  // With a `tally`, the bytes read are tallied as they go by until the tally is fixed.
  explicit RecordReader(InputFile& log, Scan scan = Scan::kWide, LineTally* tally = nullptr);

  // What a ReadRecords call did: how many records it read, and whether the last of them is
  // whole, false when the physical end cut it off.
  struct Records {
    std::int64_t count;
    bool complete;
  };

  // Reads up to `count` records (at least 1) as ReadWholeRecord would, and stops early after a
  // record above `threshold` or one the physical end cut off. `record` holds the last of them,
  // with the result, cps and cpsLength ReadWholeRecord gives, and its fields and cpsText when
  // its cps is above `threshold`. The ones before it were no faster than `threshold`, so the
  // table would not have taken them: most records of a long log pass without leaving the walk.
  // While a tally is not fixed, it also stops in front of the record where the tally became
  // fixed, and may then have read none; `record` then has cps 0, whatever it held. It also
  // stops after a record that took fresh bytes from the file, so that a caller can see each new
  // window.
  Records ReadRecords(LogRecord& record, std::int16_t threshold, std::int64_t count) {
    const bool tallying = tally_ != nullptr && !tally_->fixed();
    return (tallying ? read_tallied_ : read_)(log_, tally_, record, threshold, count, &cut_);
  }

  // Where the record that the physical end cut off began, once ReadRecords has reported one.
  const unsigned char* cut() const { return cut_; }

 private:
  using Read = Records (*)(InputFile& log, LineTally* tally, LogRecord& record,
                           std::int16_t threshold, std::int64_t count, const unsigned char** cut);

  InputFile& log_;
  LineTally* tally_;
  Read read_;
  Read read_tallied_;
  const unsigned char* cut_ = nullptr;
};

// The line scan that goes with `scan`, for a tally of the same reading.
LineTally::Scan LineScanFor(RecordReader::Scan scan);

}  // namespace diz

#endif  // DIZ10OVA_LOG_RECORD_READER_H_
