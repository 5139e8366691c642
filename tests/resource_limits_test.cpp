// A run where the system has less room than the reading would take: the map refused for want
// of address space, threads that do not start. The reading must fall back to fewer threads or
// to plain reads, and give the bulletin it gives with room.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "expected_bulletin.h"
#include "fake_run.h"

namespace diz {
namespace {

struct Limits {
  const char* name;
  std::size_t mapRoom;
  int threadsThatStart;
  bool box;
  // Whether the log must still be read in place: its reads then fail.
  bool mapped = true;
};

struct Outcome {
  int code;
  std::string bulletin;
  std::string standardOutput;
  int mostMappedViews;
};

Outcome RunWithin(const std::string& log, const Limits& limits) {
  FakeEnv env;
  env.files["diz10ova.CNF"] = "XFER.LOG\r\nTOP.BBS\r\n";
  env.files["XFER.LOG"] = log;
  env.mapsFiles = true;
  env.processors = 8;
  env.mapRoom = limits.mapRoom;
  env.threadsThatStart = limits.threadsThatStart;
  env.standardErrorIsTerminal = limits.box;
  if (limits.mapped) env.FailOn("read", "XFER.LOG", 100);
  const int code = RunInFakeEnv(env);
  return {code, env.files["TOP.BBS"], env.standardOutput, env.mostMappedViews};
}

TEST(ResourceLimits, TheReadingFallsBackAndGivesTheSameBulletin) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  const std::string log = e2e::SpreadLog(std::size_t{9} << 20);
  const Outcome roomy = RunWithin(log, {"room for all", static_cast<std::size_t>(-1), 7, false});
  ASSERT_EQ(roomy.code, 0) << roomy.standardOutput;
  const Limits cases[] = {
      {"room for less than the log", 8 * kMiB, 7, false, false},
      {"no room to map at all", 0, 7, false, false},
      {"no thread starts", static_cast<std::size_t>(-1), 0, false},
      {"two threads start", static_cast<std::size_t>(-1), 2, false},
      {"with the box, no thread starts", static_cast<std::size_t>(-1), 0, true},
      {"with the box, three threads start", static_cast<std::size_t>(-1), 3, true},
      {"with the box, no room to map at all", 0, 7, true, false},
  };
  for (const Limits& limits : cases) {
    SCOPED_TRACE(limits.name);
    const Outcome within = RunWithin(log, limits);
    EXPECT_EQ(within.code, 0) << within.standardOutput;
    EXPECT_EQ(within.bulletin, roomy.bulletin);
    EXPECT_EQ(within.mostMappedViews, limits.mapped ? 1 : 0);
  }
}

}  // namespace
}  // namespace diz
