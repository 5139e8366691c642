#include "rank/record_pass.h"

#include <algorithm>
#include <limits>
#include <new>

#include "log/log_format.h"

namespace diz {
namespace {

// Where a record most likely starts from `from` on: just after the first line end, which most
// likely ends the record that runs across `from`; `end` when there is none.
const unsigned char* AfterFirstLineEnd(const unsigned char* from, const unsigned char* end) {
  // A CR's LF belongs to the record after it, as that record's first byte.
  if (from != end && from[-1] == kCr && *from == kLf) return from;
  for (const unsigned char* p = from; p != end; ++p) {
    if (*p == kCr || *p == kLf) return p + 1;
  }
  return end;
}

}  // namespace

RecordPass::RecordPass(Env& env, InputFile& log, int threads)
    : env_(env), log_(log), threads_(std::clamp(threads, 1, kMostThreads)) {}

RecordPass::~RecordPass() {
  if (shared_ == nullptr) return;
  {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->stopping = true;
  }
  shared_->given.notify_all();
}

std::int64_t RecordPass::CountLines() {
  if (!Sliced()) return diz::CountLines(log_);
  WalkSlices(Work::kLines);
  FixLines();
  return lines_;
}

void RecordPass::ReadAll(LogRecord& record, TopTable& table) {
  if (Sliced()) {
    WalkSlices(Work::kBoth);
    FixLines();
    TakeSlices(table);
  }
  ReadRest(record, table);
}

void RecordPass::ReadFirst(std::int64_t n, LogRecord& record, TopTable& table,
                           LogWatcher& watcher) {
  fixed_ = true;
  lines_ = n;
  watcher_ = &watcher;
  if (n <= 0) return;
  if (Sliced()) {
    WalkSlices(Work::kRecords);
    TakeSlices(table);
  }
  ReadRest(record, table);
}

bool RecordPass::Sliced() {
  if (threads_ < 2 || !log_.mapped() || !log_.Refill()) return false;
  if (shared_ == nullptr) shared_ = MakeShared();
  // Without room for the slices' tables the calling thread reads it all, with the same table.
  if (shared_ == nullptr) return false;
  const unsigned char* const begin = log_.begin();
  const auto size = static_cast<std::size_t>(log_.end() - begin);
  preload_ = !env_.IsResident(begin, std::min(size, kResidentLook));
  shared_->count = threads_;
  shared_->last = log_.end();
  for (int k = 0; k < threads_; ++k) {
    Slice& slice = shared_->slices[k];
    slice.share = begin + size / threads_ * k;
    slice.begin = slice.end = nullptr;
  }
  return true;
}

void RecordPass::FindEdges(Shared& shared, int k) {
  Slice& slice = shared.slices[k];
  slice.begin = k == 0 ? slice.share : AfterFirstLineEnd(slice.share, shared.last);
  slice.end = k + 1 == shared.count ? shared.last
                                    : AfterFirstLineEnd(shared.slices[k + 1].share, shared.last);
  slice.tally = LineTally(LineScanInUse(), k == 0 ? -1 : slice.begin[-1]);
  slice.tally.Enter(slice.begin);
}

std::shared_ptr<RecordPass::Shared> RecordPass::MakeShared() {
  try {
    return std::make_shared<Shared>();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void RecordPass::WalkSlices(Work work) {
  Shared& shared = *shared_;
  {
    const std::lock_guard<std::mutex> lock(shared.mutex);
    shared.env = &env_;
    shared.work = work;
    ++shared.round;
    shared.ready = preload_ ? 0 : threads_;
    shared.walking = threads_ - 1 - static_cast<int>(std::count(left_.begin(), left_.end(), true));
  }
  shared.given.notify_all();
  // The threads are started in the first round and serve every round after it.
  if (shared.round == 1) {
    for (int k = 1; k < threads_; ++k) {
      auto* start = new (std::nothrow) ThreadStart{shared_, k};
      if (start != nullptr && env_.StartThread(RunThread, start, kThreadStack)) continue;
      delete start;
      left_[k] = true;  // a thread the system did not start: its slice is walked here
      const std::lock_guard<std::mutex> lock(shared.mutex);
      --shared.walking;
    }
  }
  // A log not in memory is brought in front to back, as the disk reads it fastest, each walk
  // beginning once its slice and the start of the next are in.
  for (int k = 0; preload_ && k < threads_; ++k) {
    const Slice& slice = shared.slices[k];
    const unsigned char* next = k + 1 < threads_ ? shared.slices[k + 1].share : shared.last;
    env_.Preload(slice.share, static_cast<std::size_t>(next - slice.share));
    {
      const std::lock_guard<std::mutex> lock(shared.mutex);
      shared.ready = k + 1;
    }
    shared.given.notify_all();
  }
  Walk(env_, shared, 0, work);
  for (int k = 1; k < threads_; ++k) {
    if (left_[k]) Walk(env_, shared, k, work);
  }
  std::unique_lock<std::mutex> lock(shared.mutex);
  shared.done.wait(lock, [&shared] { return shared.walking == 0; });
}

void RecordPass::RunThread(void* start) {
  const std::unique_ptr<ThreadStart> begun(static_cast<ThreadStart*>(start));
  Shared& shared = *begun->shared;
  std::uint64_t seen = 0;
  std::unique_lock<std::mutex> lock(shared.mutex);
  for (;;) {
    const int k = begun->slice;
    shared.given.wait(lock, [&] {
      return shared.stopping ||
             (shared.round != seen && shared.ready >= std::min(k + 2, shared.count));
    });
    if (shared.stopping) return;
    seen = shared.round;
    lock.unlock();
    Walk(*shared.env, shared, k, shared.work);
    lock.lock();
    if (--shared.walking == 0) shared.done.notify_all();
  }
}

void RecordPass::Walk(Env& env, Shared& shared, int k, Work work) {
  Slice& slice = shared.slices[k];
  if (slice.end == nullptr) FindEdges(shared, k);
  slice.table = TopTable();
  slice.records = 0;
  slice.stop = slice.begin;
  if (work != Work::kLines) {
    InputFile bytes(slice.begin, slice.end);
    LogRecord record{};
    RecordReader reader(bytes, record, work == Work::kBoth ? &slice.tally : nullptr);
    // The walk ends at the record the slice's end cuts off, or, where a 0x1A fixes n, after
    // the n-th line's as the slice counts them.
    for (;;) {
      const auto [read, complete] =
          reader.ReadRecords(slice.table, std::numeric_limits<std::int64_t>::max());
      if (!complete) {
        slice.records += read - 1;
        slice.stop = reader.cut();
        break;
      }
      slice.records += read;
      if (read == 0) {
        slice.stop = bytes.begin();
        break;
      }
    }
    env.DropPages(slice.begin, static_cast<std::size_t>(slice.end - slice.begin));
  }
  if (work != Work::kRecords) slice.tally.Cover(slice.end);
}

void RecordPass::FixLines() {
  std::int64_t ends = 0;
  bool open_line = false;
  fixed_ = true;
  for (int k = 0; k < threads_; ++k) {
    const LineTally& tally = shared_->slices[k].tally;
    ends += tally.ends();
    open_line = tally.open_line();
    if (tally.fixed()) break;
  }
  lines_ = ends + (open_line ? 1 : 0);
}

void RecordPass::TakeSlices(TopTable& table) {
  const unsigned char* at = shared_->slices[0].begin;
  for (int k = 0; k < threads_ && read_ < lines_; ++k) {
    Slice& slice = shared_->slices[k];
    // The walk before stopped short of this slice's start: at a record that runs across the
    // edge, or at the first record past its own n.
    if (slice.begin != at) {
      slice.begin = at;
      Walk(env_, *shared_, k, Work::kRecords);
    }
    if (read_ + slice.records > lines_) break;
    table.Merge(slice.table);
    read_ += slice.records;
    Tell(read_);
    at = slice.stop;
  }
  log_.Consume(at);
}

void RecordPass::ReadRest(LogRecord& record, TopTable& table) {
  LineTally tally(LineScanInUse());
  RecordReader reader(log_, record, fixed_ ? nullptr : &tally);
  for (;;) {
    const std::int64_t count = fixed_ ? lines_ - read_ : std::numeric_limits<std::int64_t>::max();
    if (count <= 0) return;
    // A mapped log's bytes are all at hand at once: the box is told at least this often.
    const auto [read, complete] = reader.ReadRecords(table, std::min(count, kTellEvery));
    read_ += read;
    complete_ = complete;
    // The record the log's end cut off is not told: the box goes to 100 from where it was.
    Tell(complete ? read_ : read_ - 1);
    if (!fixed_) {
      if (!complete) tally.Finish();
      fixed_ = tally.fixed();
      lines_ = tally.lines();
    }
    if (!complete) {
      // The record the log's end cut off is read as it stands, if it is one of the first n.
      if (read_ <= lines_) table.Offer(record);
      return;
    }
  }
}

void RecordPass::Tell(std::int64_t records) {
  if (watcher_ != nullptr) watcher_->RecordsRead(records);
}

}  // namespace diz
