#include "log/read_log.h"

#include <algorithm>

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
  // A log on disk large enough is read on threads in both passes, the same ones: the one
  // reading of a run without the box gives the line count, its table thrown away; the record
  // pass then reads the first n records, on the threads or on the reader's alone.
  const int threads = ThreadedPass::ThreadsFor(log.file().size_at_open(), env);
  ThreadedPass pass(env, log.file(), threads);
  std::int64_t n = 0;
  if (threads > 1) {
    TopTable unused;
    pass.Read(record, unused);
    n = pass.lines();
  } else {
    n = log.CountRecords();
  }
  watcher.Counted(n);

  log.Rewind();
  pass.ReadFirst(n, record, table, watcher);
  if (!pass.complete()) watcher.EndedEarly();
  // A log that shrank under its mapped window ends the run here, before any bulletin.
  log.file().Release();
  return {n, pass.read()};
}

}  // namespace diz
