#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "expected_bulletin.h"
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
  // Last night's bulletin, longer than tonight's, so that an old tail left uncut shows.
  const std::string old = ReadTop10Fixture("EMPTY.BBS") + std::string(golden.size(), '@');
  const std::string old_tail = old.substr(golden.size());
  struct FailureCase {
    const char* operation;
    const char* bulletinPath;
    int number;
    const char* message;
    bool created;
    std::string kept;         // the bulletin's bytes when the run ends
    std::string before = {};  // what the bulletin held when the run began; empty for no file
    bool cutFails = false;    // the cut that follows a failed write fails too
  };
  const FailureCase cases[] = {
      {"create", "TOP.BBS", 3, "Runtime error 003 at create \"TOP.BBS\".\r\n", false, ""},
      {"create", "TOP.BBS", 5, "Runtime error 005 at create \"TOP.BBS\".\r\n", false, ""},
      {"create", "TOP.BBS", 150, "Runtime error 150 at create \"TOP.BBS\".\r\n", false, ""},
      // Opened in place, the new file is there, empty, when its lock or the move back to its
      // start fails.
      {"lock", "TOP.BBS", 6, "Runtime error 006 at lock \"TOP.BBS\".\r\n", true, ""},
      {"rewind", "TOP.BBS", 161, "Runtime error 161 at create \"TOP.BBS\".\r\n", true, ""},
      // The bulletin fits the buffer, so it is handed over only by the close.
      {"write", "TOP.BBS", 101, "Runtime error 101 at write \"TOP.BBS\".\r\n", true, ""},
      {"write", "TOP.BBS", 152, "Runtime error 152 at write \"TOP.BBS\".\r\n", true, ""},
      // The cut at the end of the new bytes comes after their write.
      {"truncate", "TOP.BBS", 150, "Runtime error 150 at write \"TOP.BBS\".\r\n", true, golden},
      {"close", "TOP.BBS", 101, "Runtime error 101 at close \"TOP.BBS\".\r\n", true, golden},
      // Over last night's bulletin: a failed write leaves only what was stored, none of it
      // here, unless that cut fails too, which the message does not tell over the write's.
      {"rewind", "TOP.BBS", 161, "Runtime error 161 at create \"TOP.BBS\".\r\n", true, old, old},
      {"write", "TOP.BBS", 101, "Runtime error 101 at write \"TOP.BBS\".\r\n", true, "", old},
      {"write", "TOP.BBS", 101, "Runtime error 101 at write \"TOP.BBS\".\r\n", true, old, old,
       true},
      {"truncate", "TOP.BBS", 150, "Runtime error 150 at write \"TOP.BBS\".\r\n", true,
       golden + old_tail, old},
      {"close", "TOP.BBS", 101, "Runtime error 101 at close \"TOP.BBS\".\r\n", true, golden, old},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(std::string(c.operation) + " " + std::to_string(c.number) +
                 (c.before.empty() ? "" : ", over last night's bulletin") +
                 (c.cutFails ? ", the cut failing too" : ""));
    FakeEnv env;
    if (!c.before.empty()) env.files[c.bulletinPath] = c.before;
    env.FailOn(c.operation, c.bulletinPath, c.number);
    if (c.cutFails) env.FailOn("truncate", c.bulletinPath, 160);
    EXPECT_EQ(RunOnFixture(env, c.bulletinPath), c.number);
    EXPECT_EQ(env.standardOutput, c.message);
    ASSERT_EQ(env.files.count(c.bulletinPath), c.created ? 1u : 0u);
    if (c.created) {
      EXPECT_EQ(env.files[c.bulletinPath], c.kept);
    }
  }
}

// Another run holds the bulletin's lock and writes its own while this one waits: this run then
// finds what that one left, replaces it whole if it is a bulletin and leaves it otherwise. No
// byte is cut or written without the lock.
TEST(BulletinRun, TheBulletinIsLookedAtCutAndWrittenUnderItsLock) {
  const std::string golden = ReadTop10Fixture("TOP10.BBS");
  const std::string longer = golden + std::string(3000, '@') + "\r\n";
  const std::string text = "Welcome to the board!\r\n";
  struct LockCase {
    const char* name;
    std::string leftWhileWaiting;
    int exitCode;
    std::string bulletin;
    std::string message;
  };
  const LockCase cases[] = {
      {"a longer bulletin", longer, 0, golden, ""},
      {"the same bulletin", golden, 0, golden, ""},
      {"a text", text, 5, text,
       "Runtime error 005 at create \"TOP.BBS\", a file that is not a bulletin.\r\n"},
  };
  for (const LockCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEnv env;
    env.files["TOP.BBS"] = ReadTop10Fixture("EMPTY.BBS");
    env.whileLockWaited = [&c](FakeEnv& other) { other.files["TOP.BBS"] = c.leftWhileWaiting; };
    EXPECT_EQ(RunOnFixture(env, "TOP.BBS"), c.exitCode);
    EXPECT_EQ(env.files["TOP.BBS"], c.bulletin);
    EXPECT_EQ(env.standardOutput, c.message);
    EXPECT_EQ(env.unlockedChanges, 0);
  }
}

// With the log to be typed at the keyboard, line 2 is looked at before a key is read: a stray
// empty first line puts the log's path there, which is refused at once, every file left as it
// was, rather than after the keyboard's end.
TEST(BulletinRun, TheKeyboardIsWaitedForOnlyWhenLine2MayBeReplaced) {
  const std::string log = ReadTop10Fixture("XFER.LOG");
  const std::string golden = ReadTop10Fixture("TOP10.BBS");
  const std::string typing =
      std::string("diz10ova: reading the transfer log from the terminal; end it with ") +
      kEndOfInputKeys + ".\r\n";
  struct Case {
    const char* name;
    std::optional<std::string> atLine2;  // the file line 2 names when the run begins
    int exitCode;
    std::string message;
  };
  const Case cases[] = {
      {"the log", log, 5,
       "Runtime error 005 at create \"XFER.LOG\", a file that is not a bulletin.\r\n"},
      {"last night's bulletin", ReadTop10Fixture("EMPTY.BBS"), 0, ""},
      {"an empty file", "", 0, ""},
      {"no file", std::nullopt, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEnv env;
    env.files["diz10ova.CNF"] = "\r\nXFER.LOG\r\n";
    if (c.atLine2) env.files["XFER.LOG"] = *c.atLine2;
    env.standardInputIsTerminal = true;
    env.standardInput = log;
    // A refused run must not have read a key: a read of standard input would end it with 100.
    if (c.exitCode != 0) env.FailOn("read", "", 100);
    EXPECT_EQ(RunInFakeEnv(env), c.exitCode);
    EXPECT_EQ(env.standardOutput, c.message);
    if (c.exitCode != 0) {
      EXPECT_EQ(env.standardError, "");
      EXPECT_EQ(env.files["XFER.LOG"], *c.atLine2);
    } else {
      EXPECT_EQ(env.standardError, typing);
      EXPECT_EQ(env.files["XFER.LOG"], golden);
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

// With the box, a log on disk large enough is walked on threads, the same ones in both passes:
// the box must go through the same percentages in the same order as on one processor, and the
// bulletin be the same.
TEST(BulletinRun, TheBoxShowsTheSamePercentagesOnThreads) {
  std::string log = e2e::SpreadLog(std::size_t{9} << 20);
  struct Seen {
    int code;
    std::string box;
    std::string bulletin;
    int threadsStarted;
  };
  const auto run = [](const std::string& bytes, int processors) {
    FakeEnv env;
    env.files["diz10ova.CNF"] = "XFER.LOG\r\nTOP.BBS\r\n";
    env.files["XFER.LOG"] = bytes;
    env.mapsFiles = true;
    env.processors = processors;
    env.standardErrorIsTerminal = true;
    const int threads_that_start = env.threadsThatStart;
    const int code = RunInFakeEnv(env);
    return Seen{code, env.standardError, env.files["TOP.BBS"],
                threads_that_start - env.threadsThatStart};
  };
  // Lines without a comma at the end count as lines but make no record: the record pass meets
  // the log's end before its n-th record, and the box goes to 100 from where it was.
  std::string short_of_n = log;
  for (int k = 0; k < 2000; ++k) short_of_n += "no fields\r\n";
  // A 0x1A inside a line in the middle ends the line count there, and the percentages go by it.
  std::string end_of_text = log;
  end_of_text.insert(end_of_text.find("\r\n", log.size() / 2) - 2, "\x1A");
  for (const std::string* bytes : {&log, &short_of_n, &end_of_text}) {
    SCOPED_TRACE(bytes == &log          ? "n records"
                 : bytes == &short_of_n ? "fewer records than n"
                                        : "a 0x1A in the middle");
    const Seen one = run(*bytes, 1);
    const Seen eight = run(*bytes, 8);
    ASSERT_EQ(one.code, 0);
    EXPECT_EQ(eight.code, 0);
    EXPECT_NE(one.box.find("100"), std::string::npos);
    EXPECT_EQ(eight.box, one.box);
    EXPECT_EQ(eight.bulletin, one.bulletin);
    EXPECT_EQ(one.threadsStarted, 0);
    EXPECT_EQ(eight.threadsStarted, 7);
  }
}

}  // namespace
}  // namespace diz
