#include "app/run.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "log/record_reader.h"
#include "log/transfer_log.h"
#include "output/bulletin.h"
#include "output/progress_screen.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/output_file.h"
#include "platform/program_exit.h"
#include "rank/threaded_pass.h"

namespace diz {
namespace {

// Before the first byte of the log is read: a log that is the bulletin ends the run here, and a
// sysop whose log comes from the keyboard (an empty first line, run by hand) is told so.
void BeforeReading(Env& env, const Config& config, Handle log) {
  CheckBulletinIsNotLog(env, config.bulletinPath, log);
  if (config.logPath[0] == '\0' && env.IsTerminal(log)) {
    char how[64];
    std::size_t length = 0;
    for (const char* part : {"; end it with ", env.EndOfInputKeys(), "."}) {
      for (const char* c = part; *c != '\0' && length + 1 < sizeof how; ++c) how[length++] = *c;
    }
    how[length] = '\0';
    WriteNotice(env, "reading the transfer log from the terminal", nullptr, how);
  }
}

// At the bulletin point, before the file is opened. Notices go below the progress box, which
// is put away first; the box's clear screen wiped out line 1's warnings, so they are said again.
// Returns whether the log had records but none with a speed, which is said once the bulletin
// is known to be one the run may replace.
bool BeforeBulletin(Env& env, const RunState& state, bool box_drawn, std::int64_t records_read) {
  const bool log_path_warning_wiped = box_drawn && PathNeedsWarning(state.config, 1);
  const bool no_speed = records_read > 0 && state.table.rank(1).cps == 0;
  if (log_path_warning_wiped || PathNeedsWarning(state.config, 2) || no_speed) RunExitHook();
  if (log_path_warning_wiped) WarnAboutPath(env, state.config, 1);
  WarnAboutPath(env, state.config, 2);
  return no_speed;
}

void WarnNoSpeed(Env& env, const char* log_path) {
  WriteNotice(env,
              log_path[0] == '\0' ? "warning: the transfer log on standard input"
                                  : "warning: the transfer log ",
              log_path[0] == '\0' ? nullptr : log_path,
              " has lines but no transfer with a speed; the bulletin's table is empty.");
}

// With the progress box: the line-count pass gives n for the percentage, then the record pass
// reads n records from the log's first byte. Returns how many records it read.
std::int64_t ReadTwice(Env& env, RunState& state, TransferLog& log) {
  log.Open(state.config.logPath);
  BeforeReading(env, state.config, log.file().handle());
  // A log on disk large enough is counted on threads: the one reading without the box gives
  // the n of the line count, and its table is thrown away.
  if (const int threads = ThreadedPass::ThreadsFor(log.file().size_at_open(), env.ProcessorCount());
      threads > 1) {
    TopTable unused;
    ThreadedPass count(env, log.file(), threads);
    count.Read(state.record, unused);
    state.n = count.lines();
  } else {
    state.n = log.CountRecords();
  }

  state.screen.DrawBox(env);

  log.Rewind();
  // A log on disk large enough is walked on threads as without the box, n fixed from the line
  // count; the box is shown every percentage the records passed at once went through, in order.
  const int threads = ThreadedPass::ThreadsFor(log.file().size_at_open(), env.ProcessorCount());
  if (threads > 1) {
    class Box final : public ThreadedPass::Progress {
     public:
      explicit Box(RunState& run) : state_(run) {}
      void Read(std::int64_t records) override {
        while (state_.screen.last_quiet() < records) {
          state_.screen.ShowProgress(state_.screen.last_quiet() + 1, state_.n);
        }
      }

     private:
      RunState& state_;
    } box(state);
    ThreadedPass pass(env, log.file(), threads);
    if (pass.ReadFirst(state.n, state.record, state.table, box)) {
      // At the log's end the run is complete, as after the n-th record.
      if (!pass.complete()) state.screen.ShowProgress(state.n, state.n);
      log.file().Release();
      return pass.read();
    }
  }
  RecordReader reader(log.file());

  // The record number is 64-bit like n, so that a log of any length is read to its end. A
  // record that neither changes the percentage shown nor beats rank 10 changes nothing, so the
  // reader passes over such records in one call, and each turn ends at a record the screen or
  // the table must see.
  std::int64_t i = 0;
  while (i < state.n) {
    const std::int64_t last = std::clamp(state.screen.last_quiet(), i + 1, state.n);
    bool complete = true;
    i += reader.ReadRecords(state.record, state.table.threshold(), last - i, &complete);
    // The physical end of the log ends the record pass, whatever the line count said; the run
    // is then complete, so the box shows 100 as after the n-th record.
    state.screen.ShowProgress(complete ? i : state.n, state.n);
    state.table.Offer(state.record);
    if (!complete) break;
  }
  // A log that shrank under its mapped window ends the run here, before any bulletin.
  log.file().Release();
  return i;
}

// Without the box nobody needs n before the end, so the log is read once, the same records
// offered to the table as by ReadTwice, a mapped log on as many threads as pay for its size.
// Returns how many records it read.
std::int64_t ReadOnce(Env& env, RunState& state, TransferLog& log) {
  log.OpenOnce(state.config.logPath);
  BeforeReading(env, state.config, log.file().handle());
  ThreadedPass reader(env, log.file(),
                      ThreadedPass::ThreadsFor(log.file().size_at_open(), env.ProcessorCount()));
  reader.Read(state.record, state.table);
  state.n = reader.lines();
  // As after the two passes: a log that shrank under its mapped window ends the run here.
  log.CloseOnce();
  // The record past n that the pass may have read at its end is not one the two passes read.
  return std::min(reader.read(), state.n);
}

}  // namespace

void Run(Env& env, RunState& state) {
  LoadConfig(env, state.config);
  CheckStreamsAreNotLog(env, state.config.logPath);

  TransferLog log(env, state.logBuffer, sizeof state.logBuffer);
  // Said before the log is opened: a cut path most often names no file, and the message of
  // that failure then follows the warning.
  WarnAboutPath(env, state.config, 1);
  const bool box_drawn = ProgressBoxCanShow(env);
  const std::int64_t records_read =
      box_drawn ? ReadTwice(env, state, log) : ReadOnce(env, state, log);

  const bool no_speed = BeforeBulletin(env, state, box_drawn, records_read);
  OutputFile bulletin(env, state.bulletinBuffer, sizeof state.bulletinBuffer);
  // Locked before it is looked at, so that a second run at the same time waits here and then
  // finds, and replaces, this run's whole bulletin.
  bulletin.Open(state.config.bulletinPath);
  CheckBulletinMayBeReplaced(env, bulletin);
  if (no_speed) WarnNoSpeed(env, state.config.logPath);
  bulletin.Truncate();
  WriteBulletin(bulletin, state.table);
  bulletin.Close();

  ExitProgram(env, kExitSuccess);
}

}  // namespace diz
