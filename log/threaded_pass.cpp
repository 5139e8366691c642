#include "log/threaded_pass.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "log/log_format.h"

namespace diz {
namespace {

// Where a record most likely starts in a window: just after its first line end, which most
// likely ends the record that runs into the window. nullptr when the window has none.
const unsigned char* AfterFirstLineEnd(const unsigned char* begin, const unsigned char* end,
                                       int before) {
  if (begin == end) return nullptr;
  // A CR's LF belongs to the record after it, as that record's first byte.
  if (before == kCr && *begin == kLf) return begin;
  for (const unsigned char* p = begin; p != end; ++p) {
    if (*p == kCr || *p == kLf) return p + 1;
  }
  return nullptr;
}

}  // namespace

ThreadedPass::ThreadedPass(Env& env, InputFile& log, int threads, RecordReader::Scan scan)
    : env_(env),
      log_(log),
      threads_(std::clamp(threads, 1, kMostThreads)),
      scan_(scan),
      shared_(threads_ > 1 ? std::make_shared<Shared>() : nullptr),
      tally_(LineScanFor(scan)) {
  if (windows_ahead() > 0) log_.MapAhead(windows_ahead(), this);
}

ThreadedPass::~ThreadedPass() {
  log_.MapAhead(0, nullptr);
  if (shared_ == nullptr) return;
  {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->stopping = true;
    // A walk under way still reads its window, which may be given back once the pass is gone.
    shared_->done.wait(lock, [this] { return !AnyWalking(*shared_); });
  }
  shared_->queued.notify_all();
}

void ThreadedPass::ReadFirst(std::int64_t n, LogRecord& record, TopTable& table,
                             LogWatcher& watcher) {
  // n is fixed from the start, so no line ends are counted. The pass may follow a Read of the
  // same log, on the same threads, from its first byte again.
  read_ = 0;
  counted_ = 0;
  taken_ = -1;
  complete_ = true;
  fixed_ = true;
  lines_ = n;
  watcher_ = &watcher;
  if (n > 0) Read(record, table);
}

void ThreadedPass::Read(LogRecord& record, TopTable& table) {
  // Whether the log is mapped is known once its first bytes are there; the tally of a log that
  // is not, and whose n is not fixed yet, starts with them.
  if (windows_ahead() > 0) log_.Refill();
  const bool mapped = windows_ahead() > 0 && log_.mapped();
  reader_.emplace(log_, record, scan_, mapped || fixed_ ? nullptr : &tally_);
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

void ThreadedPass::CountWindows(std::int64_t last) {
  for (; counted_ <= last && !fixed_; ++counted_) {
    const WindowWalk& walk = Walk(counted_);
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
  const WindowWalk& walk = Walk(log_.window_number());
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

void ThreadedPass::Mapped(std::int64_t number, const unsigned char* begin, const unsigned char* end,
                          int before) {
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    Job& job = shared_->jobs[number % WindowRing::kMostWindows];
    job.state = State::kQueued;
    job.number = number;
    job.begin = begin;
    job.end = end;
    job.before = before;
  }
  shared_->queued.notify_one();
  // The threads start with the first window, so a log that is not mapped starts none; each
  // begins on a window as soon as it runs. Where the system starts fewer, the reader's thread
  // walks the windows no other has begun. Each thread is let go at once: it holds what it
  // shares with the reader until it ends.
  if (!started_) {
    started_ = true;
    for (int k = 1; k < threads_; ++k) {
      auto start = std::make_unique<ThreadStart>(ThreadStart{shared_, scan_});
      if (!env_.StartThread(RunThread, start.get(), kThreadStack)) break;
      (void)start.release();  // the thread's now
    }
  }
}

void ThreadedPass::Unmapping(std::int64_t number) {
  if (!fixed_) CountWindows(number);
  std::unique_lock<std::mutex> lock(shared_->mutex);
  Job& job = shared_->jobs[number % WindowRing::kMostWindows];
  shared_->done.wait(lock, [&job] { return job.state != State::kWalking; });
  job.state = State::kFree;
}

const ThreadedPass::WindowWalk& ThreadedPass::Walk(std::int64_t number) {
  Job& job = shared_->jobs[number % WindowRing::kMostWindows];
  std::unique_lock<std::mutex> lock(shared_->mutex);
  if (job.state == State::kQueued) WalkQueued(*shared_, job, lock, scan_);
  shared_->done.wait(lock, [&job] { return job.state == State::kDone; });
  return job.walk;
}

ThreadedPass::Job* ThreadedPass::NextQueued(Shared& shared) {
  Job* next = nullptr;
  for (Job& job : shared.jobs) {
    if (job.state == State::kQueued && (next == nullptr || job.number < next->number)) {
      next = &job;
    }
  }
  return next;
}

bool ThreadedPass::AnyWalking(const Shared& shared) {
  return std::any_of(shared.jobs.begin(), shared.jobs.end(),
                     [](const Job& job) { return job.state == State::kWalking; });
}

void ThreadedPass::RunThread(void* begun) {
  const std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(begun));
  Work(*start->shared, start->scan);
}

void ThreadedPass::Work(Shared& shared, RecordReader::Scan scan) {
  std::unique_lock<std::mutex> lock(shared.mutex);
  for (;;) {
    Job* job = nullptr;
    shared.queued.wait(
        lock, [&shared, &job] { return shared.stopping || (job = NextQueued(shared)) != nullptr; });
    if (shared.stopping) return;
    WalkQueued(shared, *job, lock, scan);
  }
}

void ThreadedPass::WalkQueued(Shared& shared, Job& job, std::unique_lock<std::mutex>& lock,
                              RecordReader::Scan scan) {
  job.state = State::kWalking;
  lock.unlock();
  WalkWindow(job, scan);
  lock.lock();
  job.state = State::kDone;
  shared.done.notify_all();
}

void ThreadedPass::WalkWindow(Job& job, RecordReader::Scan scan) {
  WindowWalk& walk = job.walk;
  walk.table = TopTable();
  walk.records = 0;
  // The reading's first window starts at a record; any other, most likely after a line end.
  walk.start = job.before < 0 ? job.begin : AfterFirstLineEnd(job.begin, job.end, job.before);
  walk.stop = walk.start;
  // The window's line ends are tallied as the walk goes, from the masks it computes anyway;
  // the bytes in front of its start and those of the record the window's end cuts off, apart.
  LineTally tally(LineScanFor(scan), job.before);
  tally.Enter(job.begin);
  if (walk.start != nullptr) {
    tally.Cover(walk.start);
    InputFile bytes(walk.start, job.end);
    LogRecord record{};
    RecordReader reader(bytes, record, scan, &tally);
    // The walk ends at the record the window's end cuts off, which is the reader's to read
    // across the edge, or, where a 0x1A fixes n, after the n-th line's, where the reading
    // then reads no more.
    for (;;) {
      const auto [read, complete] =
          reader.ReadRecords(walk.table, std::numeric_limits<std::int64_t>::max());
      if (!complete) {
        walk.records += read - 1;
        walk.stop = reader.cut();
        break;
      }
      walk.records += read;
      if (read == 0) {
        walk.stop = bytes.begin();
        break;
      }
    }
  }
  tally.Cover(job.end);
  walk.endOfText = tally.fixed();
  walk.lines = tally.fixed() ? tally.lines() : tally.ends();
  walk.openLine = tally.open_line();
}

}  // namespace diz
