// A log cut shorter while a run reads it (`: > LOG`, `truncate -s`): the cut made after each
// read and each map of the log in turn, in every way the log is read, to nothing, inside a
// record in its middle, or by a few bytes inside the map's last page, which the system reports
// no loss of. Wherever it falls, up to the end of the reading, with the box between the passes
// too, the run must end with a failed read and leave the old bulletin.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "fake_run.h"
#include "top10_fixture.h"

namespace diz {
namespace {

std::string Record(int k, int cps) {
  return "D,Caller " + std::to_string(k) + ",12-24-26,23:59,F.ZIP,Z,4096," + std::to_string(cps) +
         "\r\n";
}

// Records of `size` bytes or a little more, the fastest of them spread to the last bytes.
std::string MakeLog(std::size_t size) {
  std::string log;
  for (int k = 0; log.size() < size; ++k)
    log += Record(k, static_cast<int>((k * 7919LL) % 4000) + k % 800);
  return log;
}

struct Reading {
  const char* name;
  bool box;
  bool redirected;  // the log on standard input, redirected from the file
  bool mapped;
  int processors;
  std::size_t logSize;
};

// The bulletin of the night before, of another log.
const std::string& OldBulletin() {
  static const std::string kBulletin = ReadTop10Fixture("TOP10.BBS");
  return kBulletin;
}

struct Outcome {
  int code;
  std::string bulletin;
  std::string standardOutput;
  bool cutMet;
  int calls;
};

Outcome RunWithCut(const Reading& reading, const std::string& log, int cut_after,
                   std::size_t cut_to) {
  FakeEnv env;
  env.files["diz10ova.CNF"] = std::string(reading.redirected ? "" : "XFER.LOG") + "\r\nTOP.BBS\r\n";
  env.files["TOP.BBS"] = OldBulletin();
  if (reading.redirected) {
    env.standardInput = log;
    env.standardInputIsRegular = true;
    env.cutFile = "";
  } else {
    env.files["XFER.LOG"] = log;
  }
  env.standardErrorIsTerminal = reading.box;
  env.mapsFiles = reading.mapped;
  env.processors = reading.processors;
  env.readChunk = 16384;
  env.cutAfter = cut_after;
  env.cutTo = cut_to;
  const int code = RunInFakeEnv(env);
  return {code, env.files["TOP.BBS"], env.standardOutput, env.cutMet, env.cutFileCalls};
}

TEST(LogCutUnderTheRun, EveryReadingThatMeetsTheCutEndsWith161) {
  const Reading readings[] = {
      {"named, read once", false, false, false, 1, 100000},
      {"named, read twice", true, false, false, 1, 100000},
      {"redirected, read once", false, true, false, 1, 100000},
      {"redirected, read twice", true, true, false, 1, 100000},
      {"named, mapped, one thread", false, false, true, 1, 9u << 20},
      {"named, mapped, eight threads", false, false, true, 8, 9u << 20},
      {"named, mapped, read twice", true, false, true, 1, 9u << 20},
      {"named, mapped, read twice on eight threads", true, false, true, 8, 9u << 20},
      {"redirected, mapped, read twice", true, true, true, 1, 100000},
  };
  for (const Reading& reading : readings) {
    const std::string log = MakeLog(reading.logSize);
    const Outcome whole = RunWithCut(reading, log, 0, 0);
    ASSERT_EQ(whole.code, 0) << reading.name << ": " << whole.standardOutput;
    ASSERT_NE(whole.bulletin, OldBulletin());
    for (const std::size_t cut_to : {std::size_t{0}, log.size() / 2 + 7, log.size() - 100}) {
      for (int k = 1; k <= whole.calls; ++k) {
        SCOPED_TRACE(std::string(reading.name) + ", cut to " + std::to_string(cut_to) +
                     " bytes after call " + std::to_string(k));
        const Outcome cut = RunWithCut(reading, log, k, cut_to);
        EXPECT_EQ(cut.code, 161);
        EXPECT_EQ(cut.standardOutput, reading.redirected
                                          ? "Runtime error 161 at read standard input.\r\n"
                                          : "Runtime error 161 at read \"XFER.LOG\".\r\n");
        EXPECT_EQ(cut.bulletin, OldBulletin());
      }
    }
  }
}

}  // namespace
}  // namespace diz
