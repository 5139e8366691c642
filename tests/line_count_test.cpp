/*
 * Checks CountLines on in-memory logs. A table of short logs fixes the rule: CR LF, a lone CR and
 * a lone LF each end one line, and the first 0x1A ends the log. Each log is read again under
 * different read and buffer sizes, because a line end split between two fills must count the same.
 * The other tests cover where the count leaves the file, large totals and a failed read.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "fake_env.h"
#include "log/transfer_log.h"
#include "read_sweep.h"

namespace diz {
namespace {

struct LineCase {
  const char* name;
  std::string log;
  // An unfinished last line counts: "A\r\nB" followed by 0x1A gives 2, while 0x1A right after a
  // line end adds nothing.
  std::int64_t lines;
};

// Read sizes and buffer sizes that put a boundary between CR and LF and right before a 0x1A.
constexpr std::size_t kChunks[] = {1, 2, 3, 5, kWholeRead};
constexpr std::size_t kBuffers[] = {1, 4, 64};

TEST(CountLines, CountsLinesUpToTheLogicalEnd) {
  const LineCase cases[] = {
      {"empty log", "", 0},
      {"one CR LF line", "A,B\r\n", 1},
      {"three CR LF lines", "A\r\nB\r\nC\r\n", 3},
      {"CR only", "A\rB\rC\r", 3},
      {"no final CR", "A\r\nB\r\nC", 3},
      {"no CR at all", "ABC", 1},
      {"CR LF LF: the second LF ends an empty line", "A\r\n\nB\r\n", 3},
      {"CR LF LF at the end", "A\r\n\n", 2},
      {"CR CR", "\r\r", 2},
      {"empty CR LF lines", "\r\n\r\n\r\n", 3},
      {"a lone LF ends a line", "A\nB\nC\r\n", 3},
      {"LF only", "\n", 1},
      {"LF LF", "\n\n", 2},
      {"LF lines", "A\nB\nC\n", 3},
      {"LF lines, no final LF", "A\nB\nC", 3},
      {"LF CR: two line ends", "A\n\rB", 3},
      {"LF CR at the end", "A\n\r", 2},
      {"mixed line ends", "A\r\nB\nC\rD\n\r\nE", 6},
      {"0x1A right after LF",
       "A\nB\n\x1A"
       "C\n",
       2},
      {"0x1A alone", "\x1A", 0},
      {"0x1A at the first line start",
       "\x1A"
       "A\r\nB\r\n",
       0},
      {"0x1A at a later line start",
       "A\r\nB\r\n\x1A"
       "C\r\nD\r\n",
       2},
      {"0x1A mid-line counts that line",
       "A\r\nB\x1A"
       "C\r\nD\r\n",
       2},
      {"0x1A right after CR, before LF", "A\r\x1A\nB\r\n", 1},
      {"0x1A after the last line", "A\r\nB\r\n\x1A", 2},
      {"long line", std::string(1000, 'x') + "\r\n" + std::string(300, 'y'), 2},
  };
  for (const LineCase& c : cases) {
    for (const ReadSplit& split : ReadSplits(kChunks, kBuffers)) {
      // Built anew for each split, since counting uses up the file.
      SplitFile log(split, c.log);
      EXPECT_EQ(CountLines(log.file), c.lines) << c.name << ", " << split.Name();
    }
  }
}

TEST(CountLines, StopsAtTheFirst0x1AAndLeavesItUnread) {
  // When reads fill the four-byte buffer, "A\r\nB" takes all of it and 0x1A comes first in the
  // next fill.
  for (const ReadSplit& split : ReadSplits(kChunks, std::to_array<std::size_t>({4}))) {
    SplitFile log(split,
                  "A\r\nB\x1A"
                  "C\r\n");
    EXPECT_EQ(CountLines(log.file), 2);
    // Get must follow the count: it returns the 0x1A itself, then 'C', so the count consumed
    // neither.
    EXPECT_EQ(log.file.Get(), 0x1A) << split.Name();
    EXPECT_EQ(log.file.Get(), 'C') << split.Name();
  }
}

TEST(CountLines, CountsPast32767And65535Lines) {
  std::string log;
  // A 16-bit count would wrap to 70000 - 65536 = 4464.
  for (int k = 0; k < 70000; ++k) log += "D,Sam,01-01-96,12:00,F.ZIP,Z,1,100\r\n";
  FakeEnv env;
  env.files["XFER.LOG"] = log;
  unsigned char buffer[4096];
  InputFile file(env, buffer, sizeof buffer);
  file.Open("XFER.LOG");
  EXPECT_EQ(CountLines(file), 70000);
}

TEST(CountLines, AFailedReadEndsTheRunNamingTheLog) {
  FakeEnv env;
  env.readChunk = 4;
  env.files["C:/BBS/XFER.LOG"] = "A\r\nB\r\nC\r\n";
  env.FailOn("read", "C:/BBS/XFER.LOG", 100, 1);
  unsigned char buffer[16];
  InputFile log(env, buffer, sizeof buffer);
  log.Open("C:/BBS/XFER.LOG");
  try {
    CountLines(log);
    // Reached only if CountLines returns; the expected exit arrives as a thrown ExitCalled.
    ADD_FAILURE() << "the failed read was not noticed";
  } catch (const ExitCalled& exit) {
    EXPECT_EQ(exit.code, 100);
  }
  EXPECT_EQ(env.standardOutput, "Runtime error 100 at read \"C:/BBS/XFER.LOG\".\r\n");
}

}  // namespace
}  // namespace diz
