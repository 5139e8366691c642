#include "platform/program_exit.h"

#include <gtest/gtest.h>

#include "fake_env.h"

namespace diz {
namespace {

void NoteHook(void* context) { static_cast<FakeEnv*>(context)->standardOutput += "[restored]"; }

TEST(ExitProgram, RunsTheHookOnceAndExitsWithTheCode) {
  FakeEnv env;
  SetExitHook(NoteHook, &env);
  try {
    ExitProgram(env, kExitSuccess);
    ADD_FAILURE() << "ExitProgram returned";
  } catch (const ExitCalled& exit) {
    EXPECT_EQ(exit.code, 0);
  }
  // The hook went with the first exit: a later one does not run it again.
  EXPECT_THROW(ExitProgram(env, 7), ExitCalled);
  SetExitHook(nullptr, nullptr);
  EXPECT_EQ(env.standardOutput, "[restored]");
}

}  // namespace
}  // namespace diz
