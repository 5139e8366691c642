// The one reading of a run without the box, into the table, and with the box both passes, on
// the same threads: a mapped log on several threads, any other log by the reader alone. The windows
// mapped ahead of the reader are walked on the other threads, each from where a record most likely
// starts, just after its first line end, to the last record that ends in it, or to the n-th line's
// where a 0x1A fixes n: the records, the ten fastest of them and the window's line ends. The reader
// takes over a window's walk only where its own reading arrives exactly where that walk began, so a
// wrong guess costs time, never a record; it reads itself the records in between, those that run
// across the windows' edges. n is then the sum of the windows' line ends up to the first 0x1A,
// which bounds the pass from there as the line-count pass would. Read by the reader alone, the
// log's lines are tallied as its records go by: until the first 0x1A every record read is one of
// the first n; that 0x1A fixes n, and from there the pass goes on to its n-th record as the
// two-pass run does. Without any 0x1A the only record past n is what follows the last line end, a
// LF after a CR or nothing, whose speed is 0; it is not offered either. Only the reader's thread
// calls the Env; the others read the mapped bytes and wait for work. The pass does not wait for its
// threads to end, which takes the system about a millisecond (their stacks given back), only
// for their walks.
#ifndef DIZ10OVA_LOG_THREADED_PASS_H_
#define DIZ10OVA_LOG_THREADED_PASS_H_

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "log/line_tally.h"
#include "log/log_record.h"
#include "log/read_log.h"
#include "log/record_reader.h"
#include "platform/env.h"
#include "platform/input_file.h"
#include "rank/top_table.h"

namespace diz {

class ThreadedPass final : public WindowRing::Listener {
 public:
  // The threads that pay for a log of `size` bytes on `processors`: one for a log the reader
  // alone reads before walkers beside it would have started and had a window of their own,
  // and one on two processors, where the walker's gain was seen to be less than the reader's
  // waiting on it (see the developers' document); otherwise one per processor, at most
  // kMostThreads.
  static constexpr std::int64_t kThreadsPayFrom = std::int64_t{8} << 20;
  static constexpr int kMostThreads = 8;
  // The processors are asked of `env` only for a log that large: that takes a few files' reads.
  static int ThreadsFor(std::int64_t size, Env& env) {
    if (size < kThreadsPayFrom) return 1;
    const int processors = env.ProcessorCount();
    return processors >= 3 ? processors : 1;
  }

  // What a walk takes of a thread's stack, with room to spare (sanitizers' frames are larger):
  // the threads are started with stacks of this size, not the system's 8 MiB, which under an
  // address-space limit would leave no room for the windows.
  static constexpr std::size_t kThreadStack = std::size_t{256} << 10;

  // Reads on `threads` threads in all (at most kMostThreads), the others started through
  // `env`; with one, or a log that is not mapped, by the reader alone.
  ThreadedPass(Env& env, InputFile& log, int threads,
               RecordReader::Scan scan = RecordReader::Scan::kWide);
  // The log is told of it no more, and once the walks under way are done no thread reads a
  // window again; windows the log still has mapped are given back without it.
  ~ThreadedPass() override;
  ThreadedPass(const ThreadedPass&) = delete;
  ThreadedPass& operator=(const ThreadedPass&) = delete;

  // Reads the pass to its end, offering `table` every record of it that could enter, through
  // `record`, with the line count, unless n is fixed, of the windows' walks where the log is
  // mapped and of the reader's own tally where it is not.
  void Read(LogRecord& record, TopTable& table);

  // The record pass after a line count of `n`, the log's first byte next: reads the first n
  // records, offering `table` every record that could enter and telling `watcher` of the
  // complete records read each time it has read more, at the latest at each window or buffer of
  // the log; a reading that passes many records at once tells them at once. The log's end may
  // come sooner: then the record it cut off was offered, and complete() is false.
  void ReadFirst(std::int64_t n, LogRecord& record, TopTable& table, LogWatcher& watcher);
  bool complete() const { return complete_; }

  // The records read.
  std::int64_t read() const { return read_; }
  // n, the count the line-count pass would have given.
  std::int64_t lines() const { return lines_; }

  // Each window mapped is queued for a walk; a window's line count is taken before it is gone.
  void Mapped(std::int64_t number, const unsigned char* begin, const unsigned char* end,
              int before) override;
  void Unmapping(std::int64_t number) override;

 private:
  struct WindowWalk {
    // Where the walk began, nullptr for a window without a line end; where the first record it
    // did not read begins: the one the window's end cuts off, or the first past n.
    const unsigned char* start = nullptr;
    const unsigned char* stop = nullptr;
    std::int64_t records = 0;
    TopTable table;  // the ten fastest of those records
    // The window's line ends, or, where a 0x1A stands in it, the lines in front of that 0x1A
    // as the line-count pass counts them, from the window's first byte on.
    bool endOfText = false;
    std::int64_t lines = 0;
    bool openLine = false;  // without a 0x1A: the window's last byte is inside a line
  };

  enum class State { kFree, kQueued, kWalking, kDone };
  struct Job {
    State state = State::kFree;
    std::int64_t number = 0;
    const unsigned char* begin = nullptr;
    const unsigned char* end = nullptr;
    int before = -1;
    WindowWalk walk;
  };

  // What the threads share with the reader's: each thread holds it until it ends, which may be
  // after the pass is gone.
  struct Shared {
    std::mutex mutex;
    std::condition_variable queued;
    std::condition_variable done;
    bool stopping = false;
    std::array<Job, WindowRing::kMostWindows> jobs{};
  };

  struct ThreadStart {
    std::shared_ptr<Shared> shared;
    RecordReader::Scan scan;
  };

  // The windows to keep mapped ahead of the one being read: one for each other thread.
  int windows_ahead() const { return threads_ - 1; }

  // Fixes n where the reading has found it: the reader's tally, where the log is not mapped,
  // or the windows' line ends at the log's end.
  void FixLines(bool mapped, bool complete);
  // Takes the line counts of the windows up to `last`, in order, until one fixes n.
  void CountWindows(std::int64_t last);
  // Takes over the walk of the window being read when the reader stands where it began: true
  // when it did.
  bool TakeWalk(TopTable& table);
  // Tells the watcher, if any, of `records` read.
  void Tell(std::int64_t records);

  // The walk of window `number`, made by the reader's thread when no other has begun it.
  const WindowWalk& Walk(std::int64_t number);
  // The queued job of the lowest number, or nullptr; called with the lock held, as is
  // AnyWalking.
  static Job* NextQueued(Shared& shared);
  static bool AnyWalking(const Shared& shared);
  static void Work(Shared& shared, RecordReader::Scan scan);
  // A started thread's Work, `begun` the ThreadStart it owns from then on.
  static void RunThread(void* begun);
  // Walks the queued `job` on the calling thread, the lock held by `lock` let go meanwhile.
  static void WalkQueued(Shared& shared, Job& job, std::unique_lock<std::mutex>& lock,
                         RecordReader::Scan scan);
  static void WalkWindow(Job& job, RecordReader::Scan scan);

  Env& env_;
  InputFile& log_;
  const int threads_;
  const RecordReader::Scan scan_;
  // Made only for more than one thread: with its windows' tables it is some 200 KiB, which a
  // run on one thread would clear for nothing.
  const std::shared_ptr<Shared> shared_;
  bool started_ = false;  // the threads are started, with the first window
  LineTally tally_;
  std::optional<RecordReader> reader_;  // made once it is known whether the log is mapped
  std::int64_t read_ = 0;
  // The line count from the windows' walks: line ends so far, whether a line is open after
  // them, and n, once a 0x1A or the log's end fixes it.
  std::int64_t counted_ = 0;  // the windows counted
  std::int64_t ends_ = 0;
  bool open_line_ = false;
  bool fixed_ = false;
  std::int64_t lines_ = 0;
  std::int64_t taken_ = -1;  // the last window whose walk was taken over
  LogWatcher* watcher_ = nullptr;
  bool complete_ = true;  // the pass ended at its n-th record or at the log's end after it
};

}  // namespace diz

#endif  // DIZ10OVA_LOG_THREADED_PASS_H_
