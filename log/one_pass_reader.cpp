#include "log/one_pass_reader.h"

#include <limits>

namespace diz {

OnePassReader::OnePassReader(InputFile& log, RecordReader::Scan scan, WindowScanner* scanner)
    : log_(log),
      scanner_(scanner),
      tally_(LineScanFor(scan)),
      tallied_(log, scan, &tally_),
      reader_(log, scan) {
  if (scanner_ != nullptr && scanner_->windows_ahead() > 0) {
    log_.MapAhead(scanner_->windows_ahead(), this);
  } else {
    scanner_ = nullptr;
  }
}

void OnePassReader::Read(LogRecord& record, TopTable& table) {
  if (scanner_ != nullptr) {
    // Whether the log is mapped is known once its first bytes are there.
    log_.Refill();
    if (log_.mapped()) {
      ReadAhead(record, table);
      return;
    }
    tally_.Enter(log_.begin());
  }
  ReadTallied(record, table);
}

void OnePassReader::ReadTallied(LogRecord& record, TopTable& table) {
  for (;;) {
    std::int64_t count = std::numeric_limits<std::int64_t>::max();
    if (tally_.fixed()) {
      count = tally_.lines() - read_;
      if (count <= 0) return;
    }
    bool complete = true;
    const std::int64_t read = tallied_.ReadRecords(record, table.threshold(), count, &complete);
    read_ += read;
    if (!complete) tally_.Finish();
    // The reader stops in front of the record where the tally became fixed, having read none
    // or only records of the first n; a record read past n can only be the one that a 0x1A or
    // the physical end stands in.
    if (read > 0 && (!tally_.fixed() || read_ <= tally_.lines())) table.Offer(record);
    if (!complete) return;
  }
}

void OnePassReader::ReadAhead(LogRecord& record, TopTable& table) {
  for (;;) {
    if (log_.mapped()) CountWindows(log_.window_number());
    if (TakeWalk(table)) continue;
    std::int64_t count = std::numeric_limits<std::int64_t>::max();
    if (fixed_) {
      count = lines_ - read_;
      if (count <= 0) return;
    }
    bool complete = true;
    // The reader returns after each record that runs into a new window, whose count is then
    // taken before any record in it is read.
    const std::int64_t read = reader_.ReadRecords(record, table.threshold(), count, &complete);
    read_ += read;
    // At the log's end every window has been counted, as it was unmapped.
    if (!complete && !fixed_) {
      fixed_ = true;
      lines_ = ends_ + (open_line_ ? 1 : 0);
    }
    // A record that runs into a new window began in front of any 0x1A there, so it is one of
    // the first n; past n there is only the record after the last line end, of speed 0.
    if (read > 0 && (!fixed_ || read_ <= lines_)) table.Offer(record);
    if (!complete) return;
  }
}

void OnePassReader::Mapped(std::int64_t number, const unsigned char* begin,
                           const unsigned char* end, int before) {
  scanner_->Mapped(number, begin, end, before);
}

void OnePassReader::Unmapping(std::int64_t number) {
  if (!fixed_) CountWindows(number);
  scanner_->Unmapping(number);
}

void OnePassReader::CountWindows(std::int64_t last) {
  for (; counted_ <= last && !fixed_; ++counted_) {
    const WindowWalk& walk = scanner_->Walk(counted_);
    if (walk.end_of_text) {
      fixed_ = true;
      lines_ = ends_ + walk.lines;
    } else {
      ends_ += walk.lines;
      open_line_ = walk.open_line;
    }
  }
}

bool OnePassReader::TakeWalk(TopTable& table) {
  if (!log_.mapped() || log_.window_number() == taken_) return false;
  const WindowWalk& walk = scanner_->Walk(log_.window_number());
  if (walk.start != log_.begin() || walk.records == 0) return false;
  // With n fixed, the walk is taken only when all its records are among the first n.
  if (fixed_ && read_ + walk.records > lines_) return false;
  taken_ = log_.window_number();
  table.Merge(walk.table);
  read_ += walk.records;
  log_.Consume(walk.stop);
  return true;
}

}  // namespace diz
