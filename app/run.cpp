#include "app/run.h"

#include <algorithm>
#include <cstdint>

#include "log/record_reader.h"
#include "log/transfer_log.h"
#include "output/bulletin.h"
#include "output/progress_screen.h"
#include "platform/output_file.h"
#include "platform/program_exit.h"

namespace diz {

void Run(Env& env, RunState& state) {
  LoadConfig(env, state.config);

  TransferLog log(env, state.logBuffer, sizeof state.logBuffer);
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

  OutputFile bulletin(env, state.bulletinBuffer, sizeof state.bulletinBuffer);
  bulletin.Create(state.config.bulletinPath);
  WriteBulletin(bulletin, state.table);
  bulletin.Close();

  ExitProgram(env, kExitSuccess);
}

}  // namespace diz
