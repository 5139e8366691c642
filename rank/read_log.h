// The reading of the transfer log into the top-ten table, each way a run reads it: twice with
// the progress box (the line count, then the record pass from the log's first byte), once
// without it; the log named, redirected from a file or piped. The run sequence calls one of the
// two and hears through a LogWatcher what it must do on the way; everything else about how the
// log is read (the buffer or the map, the slices on threads, the vector scan) stays below it.
//
// Both give the same table and the same counts for the same bytes: n is the line count up to
// the first 0x1A, and the records read are the first n of the log, or fewer where its physical
// end comes first. A log found shorter than it was when it was opened ends the run with 161.
#ifndef DIZ10OVA_RANK_READ_LOG_H_
#define DIZ10OVA_RANK_READ_LOG_H_

#include <cstdint>

#include "log/log_record.h"
#include "log/transfer_log.h"
#include "platform/env.h"
#include "rank/top_table.h"

namespace diz {

// What a reading found.
struct LogRead {
  std::int64_t lines = 0;    // n
  std::int64_t records = 0;  // the records offered to the table: n, or fewer
};

// What the run sequence is told as the log is read. Only the reading's own thread calls it.
class LogWatcher {
 public:
  virtual ~LogWatcher() = default;
  // The log is open and none of its bytes read yet.
  virtual void Opened(Handle log) = 0;
  // Two passes: the line count gave `n`; the record pass comes next.
  virtual void Counted(std::int64_t n) = 0;
  // Two passes: the first `records` of the n are read, told at the latest at each slice or
  // buffer of the log the record pass reads; a call may tell many records at once.
  virtual void RecordsRead(std::int64_t records) = 0;
  // Two passes: the log's physical end came before its n-th record, which ends the pass.
  virtual void EndedEarly() = 0;
};

// Reads the log at `path` (standard input when empty) once, into `table` through `record`.
LogRead ReadLogOnce(Env& env, TransferLog& log, const char* path, LogRecord& record,
                    TopTable& table, LogWatcher& watcher);

// Reads the log at `path` (standard input when empty) twice, as ReadLogOnce reads it once.
LogRead ReadLogTwice(Env& env, TransferLog& log, const char* path, LogRecord& record,
                     TopTable& table, LogWatcher& watcher);

}  // namespace diz

#endif  // DIZ10OVA_RANK_READ_LOG_H_
