/*
 * Takes a log through two passes, one that counts its lines and one that reads that many records,
 * on a FakeEnv that holds files, standard input and the temporary copy as strings. ReadBothPasses
 * makes the calls in the order they need: open, count, rewind, read, close. The tests vary where
 * the bytes come from and how they are cut up, and make single operations fail, which ends the run
 * with ExitCalled. In kLog the "\x1A" is a literal of its own because the D after it would be
 * taken as another hex digit.
 */
#include "log/transfer_log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fake_env.h"
#include "log/record_reader.h"

namespace diz {
namespace {

// Two records the line count sees, then a 0x1A and a third record only the record pass reads.
const std::string kLog =
    "D,Night Owl,12-11-95,04:25,WOLF3D14.ZIP,Zmodem,200244,233\r\n"
    "U,Dr. Modem,12-14-95,13:04,COMMO65.ZIP,Zmodem,1230272,180\r\n"
    "\x1A"
    "D,Mr. Hayes,12-19-95,12:03,TELIX322.ZIP,Kermit,1194944,2840\r\n";

// Both passes as the run makes them; returns the aliases and speeds of the n records read.
std::int64_t CountLines(TransferLog& log) {
  // A log that is being copied must be counted by CountAndCopy, since the second pass reads what
  // this pass wrote. Otherwise the inner call goes to the overload for the open file.
  return log.copying() ? log.CountAndCopy() : CountLines(log.file());
}

// buffer_size must not exceed the 64 bytes of buffer; small sizes make records straddle refills.
// between runs after the count and before the rewind, the moment at which a test can change the
// log.
std::string ReadBothPasses(
    FakeEnv& env, const char* path, std::size_t buffer_size,
    const std::function<void()>& between = [] {}) {
  unsigned char buffer[64];
  TransferLog log(env, buffer, buffer_size);
  log.Open(path, true);
  const std::int64_t n = CountLines(log);
  between();
  log.Rewind();
  std::string seen = "n=" + std::to_string(n);
  LogRecord record;
  for (std::int64_t i = 1; i <= n; ++i) {
    const bool complete = ReadWholeRecord(log.file(), record);
    // Noted before the break, so a record that ended early still shows in the result.
    seen += " " + std::string(record.alias.view()) + ":" + std::to_string(record.cps);
    if (!complete) break;
  }
  log.Close();
  return seen;
}

// Sizes below and above the 5 and 7 byte buffers used here; the last is the largest size_t.
constexpr std::size_t kChunks[] = {1, 3, 16, static_cast<std::size_t>(-1)};

TEST(TransferLog, ReadsAFileOnDiskTwiceThroughOneOpenAndMakesNoCopy) {
  for (const bool mapped : {false, true}) {
    for (const std::size_t chunk : kChunks) {
      FakeEnv env;
      env.readChunk = chunk;
      env.mapsFiles = mapped;
      env.files["C:/BBS/XFER.LOG"] = kLog;
      // Armed so that any attempt to make a temporary file would end the run and spoil the
      // expected result.
      env.FailOn("temporary", "temporary", 4);
      // With the file mapped, an ordinary read of it must not happen either.
      if (mapped) env.FailOn("read", "C:/BBS/XFER.LOG", 100);
      EXPECT_EQ(ReadBothPasses(env, "C:/BBS/XFER.LOG", 7), "n=2 Night Owl:233 Dr. Modem:180")
          << env.standardOutput;
      EXPECT_EQ(env.closedHandles, 1);  // once, at the end
      EXPECT_EQ(env.mostMappedViews, mapped ? 1 : 0);
    }
  }
}

// The second pass reads the log as it was at the first open: one cut meanwhile, to nothing or
// to part of a record, ends the run with a failed read, read through the buffer or the map.
TEST(TransferLog, ALogCutBetweenThePassesEndsTheRunWith161) {
  for (const bool mapped : {false, true}) {
    // 70 bytes keep the first record, 59 bytes with its CR LF, and "U,Dr. Modem" of the second.
    for (const std::size_t cut_to : {std::size_t{0}, std::size_t{70}}) {
      FakeEnv env;
      env.mapsFiles = mapped;
      env.files["XFER.LOG"] = kLog;
      try {
        ReadBothPasses(env, "XFER.LOG", 16, [&] { env.files["XFER.LOG"].resize(cut_to); });
        ADD_FAILURE() << "the cut was not seen";
      } catch (const ExitCalled& exit) {
        EXPECT_EQ(exit.code, 161);
      }
      EXPECT_EQ(env.standardOutput, "Runtime error 161 at read \"XFER.LOG\".\r\n")
          << (mapped ? "mapped, cut to " : "cut to ") << cut_to;
    }
  }
}

TEST(TransferLog, CopiesAStreamOnStandardInputToItsPhysicalEnd) {
  // Some inputs go on after a 0x1A: the count may stop there, but the copy must not.
  const std::string inputs[] = {kLog, "", "\x1A", "A,B,C,D,E,F,G,1\r\n\x1A\x1A tail",
                                std::string(5000, 'z')};
  for (const std::string& input : inputs) {
    for (const std::size_t chunk : kChunks) {
      FakeEnv env;
      env.readChunk = chunk;
      env.standardInput = input;
      unsigned char buffer[64];
      TransferLog log(env, buffer, 5);
      log.Open("", true);
      CountLines(log);
      EXPECT_EQ(env.temporary, input) << "chunk " << chunk;
    }
  }
}

// A file on standard input is read twice in place, from the byte where it stood when the run
// began (a script may have read a head of it already), with no copy and no close.
TEST(TransferLog, ReadsAFileOnStandardInputAgainFromWhereItStood) {
  const std::string head = "HEADER LINE WITH NO RECORD\r\n";
  for (const std::size_t skipped : {std::size_t{0}, head.size()}) {
    for (const std::size_t chunk : kChunks) {
      FakeEnv env;
      env.readChunk = chunk;
      env.standardInput = head + kLog;
      env.standardInputIsRegular = true;
      env.FailOn("temporary", "temporary", 4);
      std::vector<char> taken(skipped + 1);
      std::size_t count = 0;
      std::size_t got = 0;
      // A read may give fewer bytes than asked for, down to one, so the head is taken in a loop.
      while (got < skipped) {
        ASSERT_EQ(env.Read(env.StandardStream(Stream::kInput), taken.data(), skipped - got, &count),
                  0);
        got += count;
      }
      // Unskipped, the head counts as a third line. It has no comma, so in the record pass it runs
      // into the first field of Night Owl's record; the third read then goes past the 0x1A and
      // finds Mr. Hayes. With the head skipped, two lines give two records.
      const std::string want = skipped == 0 ? "n=3 Night Owl:233 Dr. Modem:180 Mr. Hayes:2840"
                                            : "n=2 Night Owl:233 Dr. Modem:180";
      EXPECT_EQ(ReadBothPasses(env, "", 7), want) << "chunk " << chunk << env.standardOutput;
      EXPECT_EQ(env.temporary, "");
      EXPECT_EQ(env.closedHandles, 0);
    }
  }
}

TEST(TransferLog, RecordPassOnStandardInputSeesTheSameBytesAsOnAFile) {
  for (const std::size_t chunk : kChunks) {
    FakeEnv env;
    env.readChunk = chunk;
    env.standardInput = kLog;
    EXPECT_EQ(ReadBothPasses(env, "", 5), "n=2 Night Owl:233 Dr. Modem:180") << env.standardOutput;
  }
}

TEST(TransferLog, ALastLineWithoutCrLfOnStandardInputStillCounts) {
  FakeEnv env;
  env.readChunk = 2;
  // Two records but one CR LF: a count of line ends alone would give 1 and lose Bo.
  env.standardInput = "A,Al,D,T,F,P,G,100\r\nA,Bo,D,T,F,P,G,200";
  EXPECT_EQ(ReadBothPasses(env, "", 8), "n=2 Al:100 Bo:200");
}

// arrange sets up the failure, number is the exit code it must give, and message is the whole of
// standard output.
struct FailureCase {
  const char* name;
  std::function<void(FakeEnv&)> arrange;
  int number;
  std::string message;
};

TEST(TransferLog, FailuresOnStandardInputAndItsCopyNameTheFile) {
  // 180 bytes of kLog and 200 more make 380. A disk of 379 thus fails on the very last byte, far
  // beyond the 0x1A at byte 119.
  const std::string big = kLog + std::string(200, 'x');
  const FailureCase cases[] = {
      {"temporary file cannot be created",
       [](FakeEnv& env) { env.FailOn("temporary", "temporary", 5); }, 5,
       "Runtime error 005 at create temporary file in \"/fake-tmp\".\r\n"},
      {"first write to the copy fails", [](FakeEnv& env) { env.FailOn("write", "temporary", 101); },
       101, "Runtime error 101 at write temporary file in \"/fake-tmp\".\r\n"},
      {"a later write to the copy fails",
       [](FakeEnv& env) { env.FailOn("write", "temporary", 150, 3); }, 150,
       "Runtime error 150 at write temporary file in \"/fake-tmp\".\r\n"},
      {"the copy fills the disk after the 0x1A",
       [&](FakeEnv& env) { env.diskSpace = big.size() - 1; }, 101,
       "Runtime error 101 at write temporary file in \"/fake-tmp\".\r\n"},
      {"rewinding the copy fails", [](FakeEnv& env) { env.FailOn("rewind", "temporary", 100); },
       100, "Runtime error 100 at rewind temporary file in \"/fake-tmp\".\r\n"},
      {"reading standard input fails", [](FakeEnv& env) { env.FailOn("read", "", 100, 2); }, 100,
       "Runtime error 100 at read standard input.\r\n"},
      {"closing standard input fails", [](FakeEnv& env) { env.FailOn("close", "", 6); }, 6,
       "Runtime error 006 at close standard input.\r\n"},
      {"reading the copy fails", [](FakeEnv& env) { env.FailOn("read", "temporary", 100); }, 100,
       "Runtime error 100 at read temporary file in \"/fake-tmp\".\r\n"},
      {"moving a file on standard input back fails",
       [](FakeEnv& env) {
         env.standardInputIsRegular = true;
         env.FailOn("rewind", "", 161);
       },
       161, "Runtime error 161 at rewind standard input.\r\n"},
      {"reading a file on standard input the second time fails",
       [](FakeEnv& env) {
         env.standardInputIsRegular = true;
         // At 16 bytes a read, a count that stops at the 0x1A needs eight reads (8 * 16 = 128,
         // past byte 119), so the tenth belongs to the second pass.
         env.FailOn("read", "", 100, 10);
       },
       100, "Runtime error 100 at read standard input.\r\n"},
  };
  for (const FailureCase& c : cases) {
    FakeEnv env;
    env.readChunk = 16;
    env.standardInput = big;
    // Comes after the common settings, so a case can add to them or replace them.
    c.arrange(env);
    try {
      ReadBothPasses(env, "", 16);
      ADD_FAILURE() << c.name << ": the failure was not noticed";
    } catch (const ExitCalled& exit) {
      EXPECT_EQ(exit.code, c.number) << c.name;
    }
    EXPECT_EQ(env.standardOutput, c.message) << c.name;
  }
}

}  // namespace
}  // namespace diz
