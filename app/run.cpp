#include "app/run.h"

#include "log/record_reader.h"
#include "log/transfer_log.h"
#include "output/bulletin.h"
#include "output/progress_screen.h"
#include "platform/failure.h"
#include "platform/output_file.h"

namespace diz {

void Run(Env& env, RunState& state) {
  LoadConfig(env, state.config);

  TransferLog log(env, state.logBuffer, sizeof state.logBuffer);
  state.n = log.CountLines(state.config.logPath);

  state.screen.DrawBox(env);

  log.Reopen();

  for (state.i = 1; state.i <= state.n; ++state.i) {
    const bool complete = ReadRecord(log.file(), state.record, state.table.threshold());
    state.screen.ShowProgress(state.i, state.n);
    state.table.Offer(state.record);
    // The physical end of the log ends the record pass, whatever the line count said.
    if (!complete) break;
  }

  OutputFile bulletin(env, state.bulletinBuffer, sizeof state.bulletinBuffer);
  bulletin.Create(state.config.bulletinPath);
  WriteBulletin(bulletin, state.table);
  bulletin.Close();

  ExitProgram(env, 0);
}

}  // namespace diz
