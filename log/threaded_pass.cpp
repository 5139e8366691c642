#include "log/threaded_pass.h"

#include <limits>

namespace diz {

ThreadedPass::ThreadedPass(Env& env, InputFile& log, int threads, RecordReader::Scan scan)
    : log_(log), scan_(scan), scanner_(env, threads, scan), tally_(LineScanFor(scan)) {
  if (scanner_.windows_ahead() > 0) log_.MapAhead(scanner_.windows_ahead(), this);
}

ThreadedPass::~ThreadedPass() { log_.MapAhead(0, nullptr); }

void ThreadedPass::Read(LogRecord& record, TopTable& table) {
  // Whether the log is mapped is known once its first bytes are there; the tally of a log that
  // is not starts with them.
  if (scanner_.windows_ahead() > 0) log_.Refill();
  const bool mapped = scanner_.windows_ahead() > 0 && log_.mapped();
  reader_.emplace(log_, record, scan_, mapped ? nullptr : &tally_);
  ReadPass(record, table, mapped);
}

void ThreadedPass::ReadFirst(std::int64_t n, LogRecord& record, TopTable& table,
                             LogWatcher& watcher) {
  // n is fixed from the start, so no line ends are counted.
  fixed_ = true;
  lines_ = n;
  watcher_ = &watcher;
  if (n <= 0) return;
  if (scanner_.windows_ahead() > 0) log_.Refill();
  const bool mapped = scanner_.windows_ahead() > 0 && log_.mapped();
  reader_.emplace(log_, record, scan_);
  ReadPass(record, table, mapped);
}

void ThreadedPass::ReadPass(LogRecord& record, TopTable& table, bool mapped) {
  for (;;) {
    if (mapped && log_.mapped()) CountWindows(log_.window_number());
    if (mapped && TakeWalk(table)) continue;
    const std::int64_t count = fixed_ ? lines_ - read_ : std::numeric_limits<std::int64_t>::max();
    if (count <= 0) return;
    // The reader returns after each record that runs into a new window, whose count is then
    // taken before any record in it is read. Past n, where a 0x1A fixed it, it reads nothing;
    // without one, only the record after the last line end, of speed 0.
    const auto [read, complete] = reader_->ReadRecords(table, count);
    read_ += read;
    complete_ = complete;
    // The record the log's end cut off is not told: the box goes to 100 from where it was.
    Tell(complete ? read_ : read_ - 1);
    if (!fixed_) FixLines(mapped, complete);
    if (!complete) {
      // The record the log's end cut off is read as it stands, if it is one of the first n.
      if (read_ <= lines_) table.Offer(record);
      return;
    }
  }
}

void ThreadedPass::FixLines(bool mapped, bool complete) {
  if (!mapped) {
    if (!complete) tally_.Finish();
    fixed_ = tally_.fixed();
    lines_ = tally_.lines();
  } else if (!complete) {
    // At the log's end every window has been counted, as it was unmapped.
    fixed_ = true;
    lines_ = ends_ + (open_line_ ? 1 : 0);
  }
}

void ThreadedPass::Tell(std::int64_t records) {
  if (watcher_ != nullptr) watcher_->Read(records);
}

void ThreadedPass::Mapped(std::int64_t number, const unsigned char* begin, const unsigned char* end,
                          int before) {
  scanner_.Mapped(number, begin, end, before);
}

void ThreadedPass::Unmapping(std::int64_t number) {
  if (!fixed_) CountWindows(number);
  scanner_.Unmapping(number);
}

void ThreadedPass::CountWindows(std::int64_t last) {
  for (; counted_ <= last && !fixed_; ++counted_) {
    const WindowWalk& walk = scanner_.Walk(counted_);
    if (walk.endOfText) {
      fixed_ = true;
      lines_ = ends_ + walk.lines;
    } else {
      ends_ += walk.lines;
      open_line_ = walk.openLine;
    }
  }
}

bool ThreadedPass::TakeWalk(TopTable& table) {
  if (!log_.mapped() || log_.window_number() == taken_) return false;
  const WindowWalk& walk = scanner_.Walk(log_.window_number());
  if (walk.start != log_.begin() || walk.records == 0) return false;
  // With n fixed, the walk is taken only when all its records are among the first n.
  if (fixed_ && read_ + walk.records > lines_) return false;
  taken_ = log_.window_number();
  table.Merge(walk.table);
  read_ += walk.records;
  Tell(read_);
  log_.Consume(walk.stop);
  return true;
}

}  // namespace diz
