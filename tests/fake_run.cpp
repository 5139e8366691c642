#include "fake_run.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/run.h"

namespace diz {

int RunInFakeEnv(FakeEnv& env) {
  // The run state is too big for the stack; the tool keeps its own in static storage.
  auto state = std::make_unique<RunState>();
  try {
    Run(env, *state);
  } catch (const ExitCalled& exit) {
    return exit.code;
  }
  ADD_FAILURE() << "the run returned without exiting";
  return -1;
}

}  // namespace diz
