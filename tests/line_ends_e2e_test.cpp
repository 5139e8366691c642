// A transfer log's line ends, end to end: a log whose lines end in a lone LF (as a board on
// Linux or any Unix tool leaves it) and one that mixes LF and CR LF lines must give the
// bulletin of the same log with CR LF line ends, read by path, from standard input redirected
// from the file, and through a pipe.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "expected_bulletin.h"
#include "tool_runner.h"
#include "top10_fixture.h"

namespace diz {
namespace {

using namespace e2e;

enum class LineEnds { kCrLf, kLf, kMixed };

const char* Name(LineEnds ends) {
  switch (ends) {
    case LineEnds::kCrLf:
      return "CR LF";
    case LineEnds::kLf:
      return "LF";
    case LineEnds::kMixed:
      return "mixed";
  }
  return "";
}

// The same log with each CR LF turned into LF: all of them, or two lines in three.
std::string WithLineEnds(const std::string& crlf_log, LineEnds ends) {
  std::string out;
  std::size_t line = 0;
  for (std::size_t k = 0; k < crlf_log.size(); ++k) {
    if (crlf_log[k] == '\r' && k + 1 < crlf_log.size() && crlf_log[k + 1] == '\n') {
      const bool lf = ends == LineEnds::kLf || (ends == LineEnds::kMixed && line % 3 != 0);
      out += lf ? "\n" : "\r\n";
      ++k;
      ++line;
      continue;
    }
    out += crlf_log[k];
  }
  return out;
}

// More lines than the reader's buffer holds, the ten fastest spread over all of it, equal
// speeds among them, and a fifth of the speeds five digits or not digits.
std::string LongLog(std::vector<Entry>* ranks) {
  struct Offered {
    int cps;
    int order;
  };
  std::vector<Offered> offered;
  std::string log;
  for (int k = 0; k < 6000; ++k) {
    const int cps = 100 + (k * 7919) % 4700;
    const std::string alias = "Caller" + std::to_string(k);
    if (k % 5 == 1) {
      log += Line(alias, k % 2 == 0 ? "12345" : "12 cps") + "\r\n";
      continue;
    }
    log += Line(alias, std::to_string(cps)) + "\r\n";
    offered.push_back({cps, k});
  }
  std::stable_sort(offered.begin(), offered.end(),
                   [](const Offered& a, const Offered& b) { return a.cps > b.cps; });
  for (std::size_t r = 0; r < 10; ++r) {
    ranks->push_back(Caller("Caller" + std::to_string(offered[r].order), offered[r].cps));
  }
  return log;
}

TEST(LineEnds, UnixAndMixedLogsGiveTheBulletinOfTheirCrLfTwin) {
  std::vector<Entry> long_ranks;
  const std::string long_log = LongLog(&long_ranks);
  struct Twin {
    const char* name;
    std::string crlfLog;
    std::string bulletin;
  };
  const Twin twins[] = {
      {"the fixture", ReadTop10Fixture("XFER.LOG"), ReadTop10Fixture("TOP10.BBS")},
      {"6000 lines", long_log, Bulletin(long_ranks)},
  };
  for (const Twin& twin : twins) {
    for (const LineEnds ends : {LineEnds::kCrLf, LineEnds::kLf, LineEnds::kMixed}) {
      const std::string log = WithLineEnds(twin.crlfLog, ends);
      if (ends != LineEnds::kCrLf) {
        ASSERT_NE(log, twin.crlfLog);
      }
      for (const char* way : {"by path", "redirected", "piped"}) {
        SCOPED_TRACE(std::string(twin.name) + ", " + Name(ends) + ", " + way);
        ToolSandbox box;
        box.WriteFile("XFER.LOG", log);
        ToolOptions options;
        const std::string way_name = way;
        if (way_name == "by path") {
          box.WriteConfig("XFER.LOG", "TOP.BBS");
        } else {
          box.WriteConfig("", "TOP.BBS");
          if (way_name == "redirected") {
            options.inputFile = box.PathOf("XFER.LOG");
          } else {
            options.inputPipe = log;
          }
        }
        const ToolResult result = box.Run(options);
        EXPECT_EQ(result.exitCode, 0) << result.standardOutput;
        EXPECT_EQ(result.standardOutput, "");
        EXPECT_EQ(box.ReadFile("TOP.BBS"), twin.bulletin);
      }
    }
  }
}

}  // namespace
}  // namespace diz
