// A LogWatcher for the reading's tests that does nothing when told; a test that counts what it
// is told overrides RecordsRead.
#ifndef DIZ10OVA_TESTS_QUIET_WATCHER_H_
#define DIZ10OVA_TESTS_QUIET_WATCHER_H_

#include <cstdint>

#include "rank/read_log.h"

namespace diz {

struct QuietWatcher : LogWatcher {
  void Opened(Handle /*log*/) override {}
  void Counted(std::int64_t /*n*/) override {}
  void RecordsRead(std::int64_t /*records*/) override {}
  void EndedEarly() override {}
};

}  // namespace diz

#endif  // DIZ10OVA_TESTS_QUIET_WATCHER_H_
