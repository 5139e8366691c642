// The record pass of a run that shows no progress, with no line-count pass before it: the log
// is read once, from its start to the n-th record, n the count the line-count pass would have
// given, tallied as the records go by. Until the first 0x1A every record read is one of the
// first n; that 0x1A fixes n, and from there the pass goes on to its n-th record as the
// two-pass run does. Without any 0x1A the only record past n is what follows the last line
// end, a LF after a CR or nothing, whose speed is 0; it is not offered either.
//
// A mapped log can be walked on several threads: the windows ahead of the reader are walked
// by a WindowScanner, and the reader takes over a window's walk where its own arrives at that
// walk's start, and the window's line ends with it.
#ifndef DIZ10OVA_LOG_ONE_PASS_READER_H_
#define DIZ10OVA_LOG_ONE_PASS_READER_H_

#include <cstdint>

#include "log/line_tally.h"
#include "log/log_record.h"
#include "log/record_reader.h"
#include "log/window_scanner.h"
#include "platform/input_file.h"
#include "rank/top_table.h"

namespace diz {

class OnePassReader final : public InputFile::WindowListener {
 public:
  // With a `scanner`, a log that is mapped is walked on its threads too.
  explicit OnePassReader(InputFile& log, RecordReader::Scan scan = RecordReader::Scan::kWide,
                         WindowScanner* scanner = nullptr);

  // Reads the pass to its end, offering `table` every record of it that could enter, through
  // `record`.
  void Read(LogRecord& record, TopTable& table);

  // The records read.
  std::int64_t read() const { return read_; }
  // n, the count the line-count pass would have given.
  std::int64_t lines() const { return fixed_ ? lines_ : tally_.lines(); }

  // The scanner walks each window; a window's line count is taken before it is gone.
  void Mapped(std::int64_t number, const unsigned char* begin, const unsigned char* end,
              int before) override;
  void Unmapping(std::int64_t number) override;

 private:
  // The pass with the line count tallied from the bytes the reader itself reads.
  void ReadTallied(LogRecord& record, TopTable& table);
  // The pass over mapped windows, with their walks and line counts from the scanner.
  void ReadAhead(LogRecord& record, TopTable& table);
  // Takes the line counts of the windows up to `last`, in order.
  void CountWindows(std::int64_t last);
  // Takes over the walk of the window being read when the reader stands where it began: true
  // when it did.
  bool TakeWalk(TopTable& table);

  InputFile& log_;
  WindowScanner* scanner_;
  LineTally tally_;
  RecordReader tallied_;
  RecordReader reader_;
  std::int64_t read_ = 0;
  // The line count from the windows' walks: line ends so far, whether a line is open after
  // them, and n, once a 0x1A or the log's end fixes it.
  std::int64_t counted_ = 0;  // the windows counted
  std::int64_t ends_ = 0;
  bool open_line_ = false;
  bool fixed_ = false;
  std::int64_t lines_ = 0;
  std::int64_t taken_ = -1;  // the last window whose walk was taken over
};

}  // namespace diz

#endif  // DIZ10OVA_LOG_ONE_PASS_READER_H_
