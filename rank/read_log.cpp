#include "rank/read_log.h"

#include <algorithm>

#include "rank/record_pass.h"

namespace diz {

LogRead ReadLogOnce(Env& env, TransferLog& log, const char* path, LogRecord& record,
                    TopTable& table, LogWatcher& watcher) {
  log.Open(path, false);
  watcher.Opened(log.file().handle());
  RecordPass pass(env, log.file(), RecordPass::ThreadsFor(env, log.file()));
  pass.ReadAll(record, table);
  // As after the two passes: a log cut under the reading ends the run here.
  log.Close();
  // The record past n that the pass may have read at its end is not one the two passes read.
  return {pass.lines(), std::min(pass.read(), pass.lines())};
}

LogRead ReadLogTwice(Env& env, TransferLog& log, const char* path, LogRecord& record,
                     TopTable& table, LogWatcher& watcher) {
  log.Open(path, true);
  watcher.Opened(log.file().handle());
  // A log on disk is read on the same threads in both passes; a stream is counted as it is
  // copied, and its copy, a file on disk of its own, may be read on threads.
  std::int64_t n = 0;
  if (log.copying()) {
    n = log.CountAndCopy();
    log.Rewind();
  }
  RecordPass pass(env, log.file(), RecordPass::ThreadsFor(env, log.file()));
  if (!log.copying()) {
    n = pass.CountLines();
    log.Rewind();
  }
  watcher.Counted(n);
  pass.ReadFirst(n, record, table, watcher);
  if (!pass.complete()) watcher.EndedEarly();
  // A log cut under the reading ends the run here, before any bulletin.
  log.Close();
  return {n, pass.read()};
}

}  // namespace diz
