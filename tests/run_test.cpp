#include <gtest/gtest.h>

#include <string>

#include "fake_run.h"
#include "top10_fixture.h"

namespace diz {
namespace {

// A whole run over the fixture log in a FakeEnv, writing the bulletin to `bulletin_path`.
int RunOnFixture(FakeEnv& env, const std::string& bulletin_path) {
  env.files["diz10ova.CNF"] = "XFER.LOG\r\n" + bulletin_path + "\r\n";
  env.files["XFER.LOG"] = ReadTop10Fixture("XFER.LOG");
  return RunInFakeEnv(env);
}

TEST(BulletinRun, WritesTheFixtureBulletinToAFileOrStandardOutput) {
  const std::string golden = ReadTop10Fixture("TOP10.BBS");
  {
    FakeEnv env;
    EXPECT_EQ(RunOnFixture(env, "TOP.BBS"), 0);
    EXPECT_EQ(env.files["TOP.BBS"], golden);
    EXPECT_EQ(env.standardOutput, "");
  }
  {
    FakeEnv env;
    EXPECT_EQ(RunOnFixture(env, ""), 0);
    EXPECT_EQ(env.standardOutput, golden);
  }
}

TEST(BulletinRun, AFailedCreateWriteOrCloseEndsTheRunWithItsNumber) {
  const std::string golden = ReadTop10Fixture("TOP10.BBS");
  struct FailureCase {
    const char* operation;
    const char* bulletinPath;
    int number;
    const char* message;
    bool created;
    std::string kept;  // the bulletin's bytes when the run ends
  };
  const FailureCase cases[] = {
      {"create", "TOP.BBS", 3, "Runtime error 003 at create \"TOP.BBS\".\r\n", false, ""},
      {"create", "TOP.BBS", 5, "Runtime error 005 at create \"TOP.BBS\".\r\n", false, ""},
      {"create", "TOP.BBS", 150, "Runtime error 150 at create \"TOP.BBS\".\r\n", false, ""},
      // The bulletin fits the buffer, so it is handed over only by the close.
      {"write", "TOP.BBS", 101, "Runtime error 101 at write \"TOP.BBS\".\r\n", true, ""},
      {"write", "TOP.BBS", 152, "Runtime error 152 at write \"TOP.BBS\".\r\n", true, ""},
      {"close", "TOP.BBS", 101, "Runtime error 101 at close \"TOP.BBS\".\r\n", true, golden},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(std::string(c.operation) + " " + std::to_string(c.number));
    FakeEnv env;
    env.FailOn(c.operation, c.bulletinPath, c.number);
    EXPECT_EQ(RunOnFixture(env, c.bulletinPath), c.number);
    EXPECT_EQ(env.standardOutput, c.message);
    ASSERT_EQ(env.files.count(c.bulletinPath), c.created ? 1u : 0u);
    if (c.created) {
      EXPECT_EQ(env.files[c.bulletinPath], c.kept);
    }
  }
}

TEST(BulletinRun, AFullDiskGives101AndKeepsWhatFitted) {
  const std::string golden = ReadTop10Fixture("TOP10.BBS");
  const std::size_t spaces[] = {0, 1, 1000, golden.size() - 1};
  for (const std::size_t space : spaces) {
    SCOPED_TRACE("disk space " + std::to_string(space));
    FakeEnv env;
    env.diskSpace = space;
    EXPECT_EQ(RunOnFixture(env, "TOP.BBS"), 101);
    EXPECT_EQ(env.files["TOP.BBS"], golden.substr(0, space));
    EXPECT_EQ(env.standardOutput, "Runtime error 101 at write \"TOP.BBS\".\r\n");
  }
  FakeEnv env;
  env.diskSpace = golden.size();
  EXPECT_EQ(RunOnFixture(env, "TOP.BBS"), 0);
  EXPECT_EQ(env.files["TOP.BBS"], golden);
}

TEST(BulletinRun, AFailingStandardOutputGives101) {
  FakeEnv env;
  env.FailOn("write", "", 101);
  EXPECT_EQ(RunOnFixture(env, ""), 101);
  EXPECT_EQ(env.standardOutput, "");
}

}  // namespace
}  // namespace diz
