#include "app/run.h"

#include <cstdio>

#include "log/transfer_log.h"
#include "output/bulletin.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/output_file.h"
#include "platform/program_exit.h"
#include "rank/read_log.h"

namespace diz {
namespace {

// At the bulletin point, before the file is opened. Notices go below the progress box, which
// is put away first; the box's clear screen wiped out line 1's warnings, so they are said again.
// Returns whether the bulletin's table is empty, which is said once the bulletin is known to be
// one the run may replace.
bool BeforeBulletin(Env& env, const RunState& state, bool box_drawn) {
  const bool log_path_warning_wiped = box_drawn && WarnAboutPath(env, state.config, 1, false);
  const bool empty = state.table.rank(1).cps == 0;
  if (log_path_warning_wiped || WarnAboutPath(env, state.config, 2, false) || empty) {
    RunExitHook();
  }
  if (log_path_warning_wiped) WarnAboutPath(env, state.config, 1);
  WarnAboutPath(env, state.config, 2);
  return empty;
}

// A log just rotated holds no record at all (0 bytes, or only a 0x1A).
void WarnEmptyTable(Env& env, const char* log_path, bool no_record) {
  WriteNotice(env,
              log_path[0] == '\0' ? "warning: the transfer log on standard input"
                                  : "warning: the transfer log ",
              log_path[0] == '\0' ? nullptr : log_path,
              no_record ? " holds no record at all; the bulletin's table is empty."
                        : " has lines but no transfer with a speed; the bulletin's table is "
                          "empty.");
}

// What the run does as the log is read: the look before its first byte, and with the box, the
// box drawn once n is known and then every percentage the record pass goes through, in order.
class RunWatcher final : public LogWatcher {
 public:
  RunWatcher(Env& env, RunState& state) : env_(env), state_(state) {}

  // A log that is the bulletin ends the run here, and a sysop whose log comes from the keyboard
  // (an empty first line, run by hand) is told so, once line 2 is known to name a file the run
  // may replace: a stray empty first line puts the log's path there, which is refused at once
  // rather than after the keyboard's end.
  void Opened(Handle log) override {
    CheckBulletinIsNotLog(env_, state_.config.bulletinPath, log);
    if (state_.config.logPath[0] == '\0' && env_.IsTerminal(log)) {
      CheckPathMayBeReplaced(env_, state_.config.bulletinPath);
      char how[64];
      (void)std::snprintf(how, sizeof how, "; end it with %s.", kEndOfInputKeys);
      WriteNotice(env_, "reading the transfer log from the terminal", nullptr, how);
    }
  }
  void Counted(std::int64_t n) override {
    state_.n = n;
    state_.screen.DrawBox(env_);
  }
  void RecordsRead(std::int64_t records) override {
    while (state_.screen.last_quiet() < records) {
      state_.screen.ShowProgress(state_.screen.last_quiet() + 1, state_.n);
    }
  }
  // The run is then complete, as after the n-th record: the box goes to 100 from where it was.
  void EndedEarly() override { state_.screen.ShowProgress(state_.n, state_.n); }

 private:
  Env& env_;
  RunState& state_;
};

}  // namespace

void Run(Env& env, RunState& state) {
  LoadConfig(env, state.config);
  CheckStreamsAreNotLog(env, state.config.logPath);

  TransferLog log(env, state.logBuffer, sizeof state.logBuffer);
  // Said before the log is opened: a cut path most often names no file, and the message of
  // that failure then follows the warning.
  WarnAboutPath(env, state.config, 1);
  // Without the box nobody needs n before the end, so the log is read once.
  const bool box_drawn = ProgressBoxCanShow(env);
  RunWatcher watcher(env, state);
  const LogRead read =
      box_drawn ? ReadLogTwice(env, log, state.config.logPath, state.record, state.table, watcher)
                : ReadLogOnce(env, log, state.config.logPath, state.record, state.table, watcher);
  state.n = read.lines;

  const bool empty = BeforeBulletin(env, state, box_drawn);
  OutputFile bulletin(env, state.bulletinBuffer, sizeof state.bulletinBuffer);
  // Locked before it is looked at, so that a second run at the same time waits here and then
  // finds, and replaces, this run's whole bulletin.
  bulletin.Open(state.config.bulletinPath);
  CheckBulletinMayBeReplaced(env, bulletin);
  if (empty) WarnEmptyTable(env, state.config.logPath, state.n == 0);
  // Written over from its first byte and cut at the end of the new bytes by the close: a file
  // cut to none before it is written costs a flush at its close on ext4.
  bulletin.MoveToStart();
  WriteBulletin(bulletin, state.table);
  bulletin.Close();

  ExitProgram(env, kExitSuccess);
}

}  // namespace diz
