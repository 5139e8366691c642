// The run sequence: configuration, the log read (twice, line count and record pass, when the
// progress box is shown; once without it), bulletin, exit.
#ifndef DIZ10OVA_APP_RUN_H_
#define DIZ10OVA_APP_RUN_H_

#include <cstddef>
#include <cstdint>

#include "app/config.h"
#include "log/log_record.h"
#include "output/progress_screen.h"
#include "platform/env.h"
#include "rank/top_table.h"

namespace diz {

// Everything a run keeps, one instance for the whole run, sized once: nothing grows with the
// log.
struct RunState {
  static constexpr std::size_t kLogBufferSize = std::size_t{256} * 1024;
  static constexpr std::size_t kBulletinBufferSize = std::size_t{8} * 1024;

  Config config;
  std::int64_t n = 0;  // record count; 64-bit, so a log of any length is read to its end
  LogRecord record;
  TopTable table;
  ProgressScreen screen;
  unsigned char logBuffer[kLogBufferSize];
  unsigned char bulletinBuffer[kBulletinBufferSize];
};

// Carries out one run and ends the program: exit code 0 once the bulletin is written, or the
// error number of the first failed file operation.
[[noreturn]] void Run(Env& env, RunState& state);

}  // namespace diz

#endif  // DIZ10OVA_APP_RUN_H_
