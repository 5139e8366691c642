// The passes over the log that a run makes: the line count, the record pass after it, or both
// in one. A log mapped whole and large enough is cut into slices at line ends, one for each
// thread; any other log is read by the calling thread alone, through the buffer or the map.
//
// Each slice is walked on its own, from just after its first line end, where a record most
// likely starts: its records into a table of its own, and, where n is not known yet, its
// lines up to its first 0x1A. The calling thread then takes the slices in order: a slice whose
// walk began where the one before it stopped holds the records a walk of the whole log would
// have read there; one that began where no record begins (a field that holds a line end runs
// across its edge) is walked again from where the one before stopped, so a wrong guess costs
// time, never a record. Lines do not depend on where records begin, so n is the sum of the
// slices' lines up to the first 0x1A. Records past the slice that fixes n, and the record the
// physical end cut off, are read by the calling thread, which bounds them by n as the two-pass
// run does. Only the calling thread calls the Env; the others read the mapped bytes.
#ifndef DIZ10OVA_RANK_RECORD_PASS_H_
#define DIZ10OVA_RANK_RECORD_PASS_H_

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "log/line_tally.h"
#include "log/log_record.h"
#include "log/record_reader.h"
#include "platform/env.h"
#include "platform/input_file.h"
#include "rank/read_log.h"
#include "rank/top_table.h"

namespace diz {

class RecordPass {
 public:
  // Threads pay for a log of kThreadsPayFrom bytes or more, on three processors or more (see
  // the developers' document); then one per processor, at most kMostThreads.
  static constexpr std::int64_t kThreadsPayFrom = std::int64_t{8} << 20;
  static constexpr int kMostThreads = 8;
  // The processors are asked of `env` only for a log that large: that takes a few files' reads.
  static int ThreadsFor(Env& env, const InputFile& log) {
    if (log.size_at_open() < kThreadsPayFrom) return 1;
    const int processors = env.ProcessorCount();
    return processors >= 3 ? processors : 1;
  }
  // A walk takes a few KiB of stack; the threads get this much, not the system's 8 MiB, which
  // under an address-space limit could leave no room for the map.
  static constexpr std::size_t kThreadStack = std::size_t{256} << 10;
  // The records the calling thread reads between two tellings of how many it has read.
  static constexpr std::int64_t kTellEvery = std::int64_t{1} << 16;
  // How much of a log is looked at to tell whether it is in memory.
  static constexpr std::size_t kResidentLook = std::size_t{4} << 20;

  // Reads `log`, whose bytes are at hand from its first Refill on, on `threads` threads in all
  // where it is mapped.
  RecordPass(Env& env, InputFile& log, int threads);
  // The threads are let go; each ends once it has seen that.
  ~RecordPass();
  RecordPass(const RecordPass&) = delete;
  RecordPass& operator=(const RecordPass&) = delete;

  // The line count n of the log from where it stands. A pass reads the records once, by one
  // of ReadAll and ReadFirst.
  std::int64_t CountLines();
  // The one reading of a run without the box: n and the first n records, into `table`.
  void ReadAll(LogRecord& record, TopTable& table);
  // The record pass after a line count of `n`, from where the log stands: the first n records
  // into `table`, telling `watcher` of the whole records read as the pass goes on. The log's
  // end may come sooner: then the record it cut off was offered, and complete() is false.
  void ReadFirst(std::int64_t n, LogRecord& record, TopTable& table, LogWatcher& watcher);

  bool complete() const { return complete_; }
  std::int64_t read() const { return read_; }
  std::int64_t lines() const { return lines_; }

 private:
  struct Slice {
    // The slice's share of the log begins at `share`; the slice itself at the first line end
    // after it, and ends where the next begins. Its walk finds them (`end` nullptr until then),
    // so that the bytes they are found in are read once they are in memory.
    const unsigned char* share = nullptr;
    const unsigned char* begin = nullptr;
    const unsigned char* end = nullptr;
    // The walk: the whole records from `begin`, the ten fastest of them, and where the first
    // record not read begins: the one the slice's end cut off, or the first past its n.
    const unsigned char* stop = nullptr;
    std::int64_t records = 0;
    TopTable table;
    // The slice's lines from `begin`, up to its first 0x1A, which fixes the tally.
    LineTally tally{nullptr};
  };
  enum class Work { kLines, kRecords, kBoth };
  // What the threads share with the calling one; each thread holds it until it ends. The
  // threads are started with the first walk of the slices and walk the same slice in each
  // round after it, until the pass stops.
  struct Shared {
    std::mutex mutex;
    std::condition_variable given;
    std::condition_variable done;
    std::uint64_t round = 0;
    int ready = 0;  // the shares in memory: slice k is walked once k + 1 are, its edges then in
    bool stopping = false;
    int count = 0;                        // the slices
    const unsigned char* last = nullptr;  // the log's end
    int walking = 0;
    Env* env = nullptr;
    Work work = Work::kLines;
    std::array<Slice, kMostThreads> slices;
  };
  struct ThreadStart {
    std::shared_ptr<Shared> shared;
    int slice;
  };

  // Whether the log is read in slices; it is then cut into them.
  bool Sliced();
  // What the threads share, or nullptr where there is no room for it.
  static std::shared_ptr<Shared> MakeShared();
  // Every slice walked for `work`, on the threads that start and on the calling one.
  void WalkSlices(Work work);
  static void RunThread(void* start);
  // Walks slice k for `work`; the records walked, its pages are dropped from the map through
  // `env`, on the walking thread, so that the threads take the map down, not the process's end.
  static void Walk(Env& env, Shared& shared, int k, Work work);
  // Where slice k begins and ends, and its line tally from there.
  static void FindEdges(Shared& shared, int k);
  // n from the slices' lines.
  void FixLines();
  // The slices' records taken in order into `table`, the log consumed up to where they end.
  void TakeSlices(TopTable& table);
  // Reads the records from where the log stands by the calling thread, up to n once fixed,
  // tallying the lines meanwhile where n is not.
  void ReadRest(LogRecord& record, TopTable& table);
  void Tell(std::int64_t records);

  Env& env_;
  InputFile& log_;
  const int threads_;
  std::shared_ptr<Shared> shared_;  // only where the log is read in slices
  bool preload_ = false;            // the log is brought into memory as the slices are walked
  std::array<bool, kMostThreads> left_{};  // the slices whose thread did not start
  std::int64_t read_ = 0;
  bool fixed_ = false;
  std::int64_t lines_ = 0;
  LogWatcher* watcher_ = nullptr;
  bool complete_ = true;
};

}  // namespace diz

#endif  // DIZ10OVA_RANK_RECORD_PASS_H_
