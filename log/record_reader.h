// The record pass: fills a LogRecord from the next bytes of the log and sets its cps.
#ifndef DIZ10OVA_LOG_RECORD_READER_H_
#define DIZ10OVA_LOG_RECORD_READER_H_

#include <algorithm>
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
  // Every reader made from now on, and every line count, finds the delimiters with `scan`;
  // kWide until then. The tests choose the others, to hold the three against each other.
  static void UseScan(Scan scan);

  // Reads into `record`. With a `tally`, the bytes read are tallied as they go by until the
  // tally is fixed.
  RecordReader(InputFile& log, LogRecord& record, LineTally* tally = nullptr);

  // What a ReadRecords call did: how many records it read, and whether the last of them is
  // whole, false when the physical end cut it off.
  struct Records {
    std::int64_t count;
    bool complete;
  };

  // Reads up to `count` records (at least 1) as ReadWholeRecord would, and offers `table` each
  // whole one faster than its threshold() at the time, its fields copied into the record; the
  // others pass without leaving the walk. Once a tally fixes n, the records end at the n-th
  // line's. Stops at the last record wanted, or at the end of the bytes at hand: in front of
  // a record that runs past them, so that a caller can tell of the records read before the
  // reader waits for more, and after it where it is the call's first, so that a caller sees
  // each new buffer before a record in it is read. The record the physical end cut off ends
  // the reading; it is left in the record, not offered: the end of a slice read as a log of
  // its own is not the log's.
  template <class Table>
  Records ReadRecords(Table& table, std::int64_t count) {
    std::int64_t done = 0;
    for (;;) {
      const bool tallying = tally_ != nullptr && !tally_->fixed();
      const std::int64_t wanted =
          tally_ == nullptr || tallying ? count : std::min(count, done + LinesLeft());
      if (done >= wanted) return {done, true};
      const Cps threshold = table.threshold();
      const Step step = (tallying ? walk_tallied_ : walk_)(log_, tally_, record_, threshold,
                                                           wanted - done, done, &cut_);
      done += step.count;
      read_ += step.count;
      if (!step.complete) return {done, false};
      // The byte reader reads the record where the tally became fixed whole, which is past n
      // when its 0x1A begins it.
      if (step.taken && !PastLines()) table.Offer(record_);
      if (step.atEdge) return {done, true};
    }
  }

  // What one walk of the records did: as Records, whether it stopped after a record that beat
  // the threshold, which it copied, and whether it stopped at the end of the bytes at hand.
  struct Step {
    std::int64_t count;
    bool complete;
    bool taken;
    bool atEdge;
  };

  // Where the record that the physical end cut off began, once ReadRecords has reported one.
  const unsigned char* cut() const { return cut_; }

 private:
  using Walk = Step (*)(InputFile& log, LineTally* tally, LogRecord& record, Cps threshold,
                        std::int64_t count, std::int64_t before, const unsigned char** cut);

  // The records of the fixed count not read yet, and whether more than those were read.
  std::int64_t LinesLeft() const { return tally_->lines() - read_; }
  bool PastLines() const { return tally_ != nullptr && tally_->fixed() && LinesLeft() < 0; }

  InputFile& log_;
  LogRecord& record_;
  LineTally* tally_;
  std::int64_t read_ = 0;
  Walk walk_;
  Walk walk_tallied_;
  const unsigned char* cut_ = nullptr;
};

// The line scan of the instructions in use, for a tally of the same reading.
LineTally::Scan LineScanInUse();

}  // namespace diz

#endif  // DIZ10OVA_LOG_RECORD_READER_H_
