// The record walk of the mapped windows ahead of the reader, on other threads. Each window is
// walked from where a record most likely starts, just after its first line end, to the last
// record that ends in it, or to the n-th line's where a 0x1A fixes n: the records, the ten fastest
// of them and the window's line ends. The reader takes a window's walk only when its own arrives
// exactly where that walk began, so a wrong guess costs time, never a record. Only the reader's
// thread calls the Env: the others read the mapped bytes and wait for work. The scanner does not
// wait for its threads to end, which takes the system about a millisecond (their stacks given
// back), only for their walks.
#ifndef DIZ10OVA_LOG_WINDOW_SCANNER_H_
#define DIZ10OVA_LOG_WINDOW_SCANNER_H_

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "log/record_reader.h"
#include "platform/env.h"
#include "platform/input_file.h"
#include "rank/top_table.h"

namespace diz {

struct WindowWalk {
  // Where the walk began, nullptr for a window without a line end; where the first record it
  // did not read begins: the one the window's end cuts off, or the first past n.
  const unsigned char* start = nullptr;
  const unsigned char* stop = nullptr;
  std::int64_t records = 0;
  TopTable table;  // the ten fastest of those records
  // The window's line ends, or, where a 0x1A stands in it, the lines in front of that 0x1A as
  // the line-count pass counts them, from the window's first byte on.
  bool endOfText = false;
  std::int64_t lines = 0;
  bool openLine = false;  // without a 0x1A: the window's last byte is inside a line
};

class WindowScanner final : public WindowRing::Listener {
 public:
  static constexpr int kMostThreads = 8;

  // What a walk takes of a thread's stack, with room to spare (sanitizers' frames are larger):
  // the threads are started with stacks of this size, not the system's 8 MiB, which under an
  // address-space limit would leave no room for the windows.
  static constexpr std::size_t kThreadStack = std::size_t{256} << 10;

  // Walks with `threads` threads in all (at most kMostThreads), the reader's one of them,
  // the others started through `env`; with one, it has no windows to walk.
  WindowScanner(Env& env, int threads, RecordReader::Scan scan);
  // Once the walks under way are done, no thread reads a window again.
  ~WindowScanner() override;
  WindowScanner(const WindowScanner&) = delete;
  WindowScanner& operator=(const WindowScanner&) = delete;

  // The windows to keep mapped ahead of the one being read: one for each other thread.
  int windows_ahead() const { return threads_ - 1; }

  void Mapped(std::int64_t number, const unsigned char* begin, const unsigned char* end,
              int before) override;
  void Unmapping(std::int64_t number) override;

  // The walk of window `number`, made by the reader's thread when no other has begun it.
  const WindowWalk& Walk(std::int64_t number);

 private:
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
  // after the scanner is gone.
  struct Shared {
    std::mutex mutex;
    std::condition_variable queued;
    std::condition_variable done;
    bool stopping = false;
    std::array<Job, WindowRing::kMostWindows> jobs{};
  };

  // The queued job of the lowest number, or nullptr; called with the lock held, as is
  // AnyWalking.
  static Job* NextQueued(Shared& shared);
  static bool AnyWalking(const Shared& shared);

  static void Work(Shared& shared, RecordReader::Scan scan);
  // A started thread's Work, `begun` the ThreadStart it owns from then on.
  static void RunThread(void* begun);
  static void WalkWindow(Job& job, RecordReader::Scan scan);

  struct ThreadStart {
    std::shared_ptr<Shared> shared;
    RecordReader::Scan scan;
  };

  Env& env_;
  const int threads_;
  const RecordReader::Scan scan_;
  // Made only for more than one thread: with its windows' tables it is some 200 KiB, which a
  // run on one thread would clear for nothing.
  const std::shared_ptr<Shared> shared_;
  bool started_ = false;  // the threads are started, with the first window
};

}  // namespace diz

#endif  // DIZ10OVA_LOG_WINDOW_SCANNER_H_
