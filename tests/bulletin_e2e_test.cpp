/*
 * Runs the tool in a sandbox folder and compares its exit code, standard output and bulletin with
 * what is expected. The configuration and the log are written before Run, because the run reads
 * them, and the bulletin is read back after it. The fixture log and the empty log are checked byte
 * for byte; for the example log the rows are picked out of the bulletin and compared with a list
 * made by hand.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tool_runner.h"
#include "top10_fixture.h"

namespace diz {
namespace {

TEST(ToolBulletin, WritesTheFixtureBulletinByteForByte) {
  ToolSandbox box;
  box.WriteConfig("XFER.LOG", "TOP10.BBS");
  box.WriteFile("XFER.LOG", ReadTop10Fixture("XFER.LOG"));
  const ToolResult result = box.Run();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(box.ReadFile("TOP10.BBS"), ReadTop10Fixture("TOP10.BBS"));
}

// No record is offered, so all ten rows keep their defaults, empty texts and speed 0, and must
// still be written.
TEST(ToolBulletin, AnEmptyLogGivesTenEmptyRows) {
  ToolSandbox box;
  box.WriteConfig("XFER.LOG", "TOP10.BBS");
  box.WriteFile("XFER.LOG", "");
  const ToolResult result = box.Run();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(box.ReadFile("TOP10.BBS"), ReadTop10Fixture("EMPTY.BBS"));
}

TEST(ToolBulletin, AnEmptyBulletinPathWritesOnlyTheBulletinToStandardOutput) {
  for (const char* config : {"XFER.LOG\r\n\r\n", "XFER.LOG\r\n", "XFER.LOG"}) {
    SCOPED_TRACE(config);
    ToolSandbox box;
    box.WriteFile("diz10ova.CNF", config);
    box.WriteFile("XFER.LOG", ReadTop10Fixture("XFER.LOG"));
    const ToolResult result = box.Run();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardOutput, ReadTop10Fixture("TOP10.BBS"));
  }
}

TEST(ToolBulletin, OverwritesALongerOldBulletinAndGivesTheSameOnTheNextRun) {
  ToolSandbox box;
  box.WriteConfig("XFER.LOG", "TOP10.BBS");
  box.WriteFile("XFER.LOG", ReadTop10Fixture("XFER.LOG"));
  // Last night's bulletin with some other bytes after it: no byte of it may be left.
  box.WriteFile("TOP10.BBS", ReadTop10Fixture("EMPTY.BBS") + std::string(20000, 'X'));
  // The first run meets the padded old file, the second the bulletin the first has just written.
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    EXPECT_EQ(box.Run().exitCode, 0);
    EXPECT_EQ(box.ReadFile("TOP10.BBS"), ReadTop10Fixture("TOP10.BBS"));
  }
}

TEST(ToolBulletin, ABulletinThatCannotBeWrittenEndsTheRunWithItsNumber) {
  struct FailureCase {
    const char* name;
    std::string bulletinPath;
    std::string standardOutput;  // a file in place of the collected stream
    int number;
  };
  const FailureCase cases[] = {
      {"missing directory", "NOSUCH/TOP10.BBS", "", 3},
      {"a directory", "BULLETIN", "", 5},
      {"full device", "/dev/full", "", 101},
      {"standard output on a full device", "", "/dev/full", 101},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    ToolSandbox box;
    box.MakeDirectory("BULLETIN");
    box.WriteConfig("XFER.LOG", c.bulletinPath);
    box.WriteFile("XFER.LOG", ReadTop10Fixture("XFER.LOG"));
    ToolOptions options;
    options.outputFile = c.standardOutput;
    const ToolResult result = box.Run(options);
    EXPECT_EQ(result.exitCode, c.number);
    // With standard output sent to the device there is no message to collect, so that case checks
    // the exit code alone.
    if (c.standardOutput.empty()) {
      // The number is padded to three digits: 3 becomes 003, while 101 gets no zeros.
      const std::string digits = std::to_string(c.number);
      const std::string prefix =
          "Runtime error " + std::string(3 - digits.size(), '0') + digits + " at ";
      EXPECT_EQ(result.standardOutput.substr(0, prefix.size()), prefix);
      EXPECT_EQ(result.standardOutput.substr(result.standardOutput.size() - 3), ".\r\n");
    }
  }
}

std::string ReadExample(const std::string& name) {
  return ReadTop10Fixture("../../../examples/" + name);
}

TEST(ToolBulletin, RanksTheExampleLogsFastestValidTransfers) {
  ToolSandbox box;
  box.WriteFile("diz10ova.CNF", ReadExample("diz10ova.CNF"));
  box.WriteFile("XFER.LOG", ReadExample("XFER.LOG"));
  const ToolResult result = box.Run();
  // The parsing below needs a finished bulletin, so a failed run stops the test here.
  ASSERT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.standardOutput, "");
  const std::string bulletin = box.ReadFile("TOP10.BBS");

  // Read off the log by hand: 4799 is the highest speed that counts, and of the two at 4799 the
  // earlier one comes first.
  const std::vector<std::string> expected = {
      "1|Doc Ock|12-10-95|00:09|DOOM19S.ZIP|1K-Xmd|4799",
      "2|Ice Man|12-20-95|16:38|KEEN4.ZIP|Ymodem|4799",
      "3|Dr. Modem|12-20-95|23:07|DOOM19S.ZIP|Ymodem|3797",
      "4|Gr8 Scott|12-05-95|01:58|ARJ241A.EXE|Xmodem|3594",
      "5|Dr. Modem|12-07-95|22:38|COMMO65.ZIP|1K-Xmd|3355",
      "6|Doc Ock|12-07-95|15:56|RAR250.EXE|1K-Xmd|3316",
      "7|Acid Burn|12-18-95|18:50|QMODEM50.ZIP|Ymdm-G|3117",
      "8|Acid Burn|12-07-95|15:43|FD204.ZIP|Kermit|3043",
      "9|Doc Ock|12-06-95|22:49|ANSIPACK.ZIP|Kermit|3014",
      "10|Mr. Hayes|12-19-95|12:03|TELIX322.ZIP|Kermit|2840",
  };
  // The seven groups are rank, alias, date, time, file name, protocol and speed. The column codes
  // are matched literally, so a row with a value at another column finds no match and is missing
  // from the list; the dot matches no CR or LF, which keeps a match within one line.
  const std::regex row(
      "@X01 \\|@X07@POS:5@(\\d+)@X06@POS:8@(.*)@POS:34@@X04(.*)@POS:45@(.*)@POS:51@@X03(.*)"
      "@POS:67@@X05(.*)@POS:73@@X02(\\d+)@POS:78@@X01\\|\r\n");
  std::vector<std::string> rows;
  for (auto it = std::sregex_iterator(bulletin.begin(), bulletin.end(), row);
       it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    rows.push_back(m[1].str() + "|" + m[2].str() + "|" + m[3].str() + "|" + m[4].str() + "|" +
                   m[5].str() + "|" + m[6].str() + "|" + m[7].str());
  }
  EXPECT_EQ(rows, expected);

  // The frame around the rows is the one of every bulletin.
  const std::string empty = ReadTop10Fixture("EMPTY.BBS");
  const std::size_t head = empty.find("@X01 |@X07@POS:5@1@");
  const std::size_t tail = empty.rfind("@X01 |---");
  EXPECT_EQ(bulletin.substr(0, head), empty.substr(0, head));
  // The closing rule is searched for in each bulletin separately, as rows of different lengths put
  // it at different offsets.
  EXPECT_EQ(bulletin.substr(bulletin.rfind("@X01 |---")), empty.substr(tail));

  // The records whose speed does not count (12345, 5120, 4800, "3400 ", "", "2,9").
  for (const char* when :
       {"12-22-95@POS:45@05:06", "12-16-95@POS:45@22:42", "12-17-95@POS:45@00:55",
        "12-11-95@POS:45@06:30", "12-15-95@POS:45@05:07", "12-05-95@POS:45@14:14"}) {
    // Date and time are matched together, since a date alone can belong to a ranked row: 12-05-95
    // is also rank 4's, at 01:58.
    EXPECT_EQ(bulletin.find(when), std::string::npos) << when;
  }
}

}  // namespace
}  // namespace diz
