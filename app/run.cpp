#include "app/run.h"

#include <algorithm>
#include <cstdint>

#include "log/one_pass_reader.h"
#include "log/record_reader.h"
#include "log/transfer_log.h"
#include "output/bulletin.h"
#include "output/progress_screen.h"
#include "platform/console.h"
#include "platform/output_file.h"
#include "platform/program_exit.h"

namespace diz {
namespace {

// With the progress box: the line-count pass gives n for the percentage, then the record pass
// reads n records from the log's first byte.
void ReadTwice(Env& env, RunState& state, TransferLog& log) {
  log.Open(state.config.logPath);
  state.n = log.CountRecords();

  state.screen.DrawBox(env);

  log.Rewind();
  RecordReader reader(log.file());

  // The record number is 64-bit like n, so that a log of any length is read to its end. A
  // record that neither changes the percentage shown nor beats rank 10 changes nothing, so the
  // reader passes over such records in one call, and each turn ends at a record the screen or
  // the table must see.
  for (std::int64_t i = 0; i < state.n;) {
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
}

// Without the box nobody needs n before the end, so the log is read once, the same records
// offered to the table as by ReadTwice.
void ReadOnce(RunState& state, TransferLog& log) {
  log.OpenOnce(state.config.logPath);
  OnePassReader reader(log.file());
  while (reader.Next(state.record, state.table.threshold())) state.table.Offer(state.record);
  state.n = reader.read();
  // As after the two passes: a log that shrank under its mapped window ends the run here.
  log.CloseOnce();
}

}  // namespace

void Run(Env& env, RunState& state) {
  LoadConfig(env, state.config);

  TransferLog log(env, state.logBuffer, sizeof state.logBuffer);
  if (ProgressBoxCanShow(env)) {
    ReadTwice(env, state, log);
  } else {
    ReadOnce(state, log);
  }

  OutputFile bulletin(env, state.bulletinBuffer, sizeof state.bulletinBuffer);
  bulletin.Create(state.config.bulletinPath);
  WriteBulletin(bulletin, state.table);
  bulletin.Close();

  ExitProgram(env, kExitSuccess);
}

}  // namespace diz
