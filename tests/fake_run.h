// Runs the whole tool in a FakeEnv, for the tests that check a run from the configuration file
// to the exit code without starting a process.
#ifndef DIZ10OVA_TESTS_FAKE_RUN_H_
#define DIZ10OVA_TESTS_FAKE_RUN_H_

#include "fake_env.h"

namespace diz {

// Returns the run's exit code; a run that returns instead of exiting is a test failure.
int RunInFakeEnv(FakeEnv& env);

}  // namespace diz

#endif  // DIZ10OVA_TESTS_FAKE_RUN_H_
