// The in-memory env's own promise: a fault asked for on an operation it does not have is an
// error in the test, not a fault that never fires.
#include "fake_env.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace diz {
namespace {

TEST(FakeEnv, RefusesToFailAnOperationItDoesNotHave) {
  FakeEnv env;
  EXPECT_THROW(env.FailOn("wirte", "TOP10.BBS", 101), std::invalid_argument);
  EXPECT_THROW(env.FailOn("", "TOP10.BBS", 101), std::invalid_argument);
  EXPECT_NO_THROW(env.FailOn("write", "TOP10.BBS", 101));
}

}  // namespace
}  // namespace diz
