#include "log/read_log.h"

#include <algorithm>

#include "log/record_reader.h"
#include "log/threaded_pass.h"

namespace diz {

LogRead ReadLogOnce(Env& env, TransferLog& log, const char* path, LogRecord& record,
                    TopTable& table, LogWatcher& watcher) {
  log.OpenOnce(path);
  watcher.Opened(log.file().handle());
  ThreadedPass reader(env, log.file(), ThreadedPass::ThreadsFor(log.file().size_at_open(), env));
  reader.Read(record, table);
  // As after the two passes: a log that shrank under its mapped window ends the run here.
  log.CloseOnce();
  // The record past n that the pass may have read at its end is not one the two passes read.
  return {reader.lines(), std::min(reader.read(), reader.lines())};
}

LogRead ReadLogTwice(Env& env, TransferLog& log, const char* path, LogRecord& record,
                     TopTable& table, LogWatcher& watcher) {
  log.Open(path);
  watcher.Opened(log.file().handle());
  // A log on disk large enough is read on threads in both passes: the one reading of a run
  // without the box gives the line count, its table thrown away; the record pass then reads the
  // first n records, the watcher told of every record count it passes, in order.
  const int threads = ThreadedPass::ThreadsFor(log.file().size_at_open(), env);
  std::int64_t n = 0;
  if (threads > 1) {
    TopTable unused;
    ThreadedPass count(env, log.file(), threads);
    count.Read(record, unused);
    n = count.lines();
  } else {
    n = log.CountRecords();
  }
  watcher.Counted(n);

  log.Rewind();
  if (threads > 1) {
    class Tell final : public ThreadedPass::Progress {
     public:
      explicit Tell(LogWatcher& watcher) : watcher_(watcher) {}
      void Read(std::int64_t records) override { watcher_.Read(records); }

     private:
      LogWatcher& watcher_;
    } tell(watcher);
    ThreadedPass pass(env, log.file(), threads);
    if (pass.ReadFirst(n, record, table, tell)) {
      if (!pass.complete()) watcher.EndedEarly();
      log.file().Release();
      return {n, pass.read()};
    }
  }
  RecordReader reader(log.file());
  // The record number is 64-bit like n, so that a log of any length is read to its end. A
  // record that neither changes what the watcher shows nor beats rank 10 changes nothing, so
  // the reader passes over such records in one call, and each turn ends at a record the watcher
  // or the table must see.
  std::int64_t i = 0;
  while (i < n) {
    const std::int64_t last = std::clamp(watcher.LastQuiet(), i + 1, n);
    const RecordReader::Records read = reader.ReadRecords(record, table.threshold(), last - i);
    i += read.count;
    // The physical end of the log ends the record pass, whatever the line count said.
    if (read.complete) {
      watcher.Read(i);
    } else {
      watcher.EndedEarly();
    }
    table.Offer(record);
    if (!read.complete) break;
  }
  // A log that shrank under its mapped window ends the run here, before any bulletin.
  log.file().Release();
  return {n, i};
}

}  // namespace diz
