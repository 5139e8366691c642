// The built tool raced against a log cut under it, as `: > LOG` and `truncate -s` cut it while
// the run is under way: each round waits until the tool maps the log, by when it has taken the
// log's size, then cuts it a moment later. The run must either have read the whole log (its
// bulletin) or end with 161 and leave the old bulletin; a bulletin of the bytes in front of the
// cut is a lie.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#include <unistd.h>
#endif

#include "expected_bulletin.h"
#include "tool_runner.h"

namespace diz {
namespace {

using namespace e2e;

#if defined(__linux__)

struct Race {
  const char* name;
  bool box;
  bool oneProcessor;
};

// What the tool's trace of its file calls shows so far: the log's opens, and whether a map came
// after the last of them, by when the run had taken the size the log had at that open. A line
// the tool is still writing is not taken.
struct Trace {
  int opens = 0;
  bool mappedSinceOpen = false;
};

Trace ReadTrace(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  Trace trace;
  for (std::string line; std::getline(in, line) && !in.eof();) {
    if (line.find(" open ") != std::string::npos && line.ends_with(" XFER.LOG")) {
      ++trace.opens;
      trace.mappedSinceOpen = false;
    } else if (line.find(" map ") != std::string::npos) {
      trace.mappedSinceOpen = trace.opens > 0;
    }
  }
  return trace;
}

struct WatchedRun {
  ToolResult result;
  std::chrono::microseconds afterMap{0};  // from the log's first map to the run's end
};

// Runs the tool on the sandbox while watching its trace; with `cut_after`, cuts the log to
// `cut_to` bytes that long after its first map, which comes after its size was taken.
WatchedRun RunWatched(ToolSandbox& box, ToolOptions options, const Race& race,
                      std::optional<std::chrono::microseconds> cut_after, std::size_t cut_to) {
  const std::string trace = box.PathOf("trace");
  std::remove(trace.c_str());
  options.environment.push_back("DIZ10OVA_SEAM_TRACE=" + trace);
  WatchedRun watched;
  std::atomic<bool> ended{false};
  std::thread run([&] {
    // The tool inherits the processors of the thread that starts it.
    if (race.oneProcessor) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(sched_getcpu(), &one);
      (void)sched_setaffinity(0, sizeof one, &one);
    }
    watched.result = box.Run(options);
    ended = true;
  });
  while (!ended && !ReadTrace(trace).mappedSinceOpen) {
    std::this_thread::sleep_for(std::chrono::microseconds(20));
  }
  const auto mapped = std::chrono::steady_clock::now();
  if (cut_after && !ended) {
    std::this_thread::sleep_for(*cut_after);
    EXPECT_EQ(truncate(box.PathOf("XFER.LOG").c_str(), static_cast<off_t>(cut_to)), 0);
  }
  run.join();
  watched.afterMap = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - mapped);
  return watched;
}

void RunRaces(const Race& race) {
  if (ToolIsWindows() || ToolIsLaunched()) GTEST_SKIP() << "a race on this system's own files";
  const std::string log = SpreadLog(std::size_t{24} << 20);
  const std::string old = Bulletin({Caller("Old", 100)});
  ToolSandbox box;
  box.WriteConfig("XFER.LOG", "TOP.BBS");
  ToolOptions options;
  options.executable = DIZ10OVA_FAULT_TOOL;
  if (race.box) options.environment = {"DIZ10OVA_SEAM_TERMINAL=1"};
  box.WriteFile("XFER.LOG", log);
  // The cuts fall within the time a whole run takes after its first map, so that rounds cut
  // the reading under way however fast this machine reads; fixed delays missed every round on
  // a fast one. The quickest of three runs sets it.
  std::chrono::microseconds after_map = std::chrono::seconds(10);
  for (int run = 0; run < 3; ++run) {
    const WatchedRun whole = RunWatched(box, options, race, std::nullopt, 0);
    ASSERT_EQ(whole.result.exitCode, 0) << whole.result.standardOutput;
    after_map = std::min(after_map, whole.afterMap);
  }
  const std::string bulletin = box.ReadFile("TOP.BBS");

  std::mt19937 random(20261225);
  std::uniform_int_distribution<long long> delay_us(0, after_map.count());
  int met = 0;
  // To nothing, inside a record in the middle, and by a few bytes inside the map's last page,
  // a cut the system raises no fault for: the bytes past it read as zeros.
  for (const std::size_t cut_to : {std::size_t{0}, log.size() / 2 + 11, log.size() - 100}) {
    for (int round = 0; round < 20; ++round) {
      SCOPED_TRACE(std::string(race.name) + ", cut to " + std::to_string(cut_to) + ", round " +
                   std::to_string(round));
      box.WriteFile("XFER.LOG", log);
      box.WriteFile("TOP.BBS", old);
      const WatchedRun cut =
          RunWatched(box, options, race, std::chrono::microseconds(delay_us(random)), cut_to);
      if (cut.result.exitCode == 161) {
        ++met;
        EXPECT_EQ(cut.result.standardOutput, "Runtime error 161 at read \"XFER.LOG\".\r\n");
        EXPECT_EQ(box.ReadFile("TOP.BBS"), old);
      } else {
        // Cut only once the reading had looked at the log's size for the last time.
        EXPECT_EQ(cut.result.exitCode, 0) << cut.result.standardOutput;
        EXPECT_EQ(box.ReadFile("TOP.BBS"), bulletin) << "a bulletin of part of the log";
      }
    }
  }
  // How many rounds cut the reading under way depends on the machine's load; some must.
  EXPECT_GT(met, 0);
}

TEST(LogCutRace, ReadOnceOnOneProcessor) { RunRaces({"read once, one processor", false, true}); }
TEST(LogCutRace, ReadOnceOnThreads) { RunRaces({"read once, on threads", false, false}); }
TEST(LogCutRace, ReadTwice) { RunRaces({"read twice", true, false}); }

#else

TEST(LogCutRace, ReadOnceOnOneProcessor) { GTEST_SKIP() << "the fault hook is in the POSIX layer"; }

#endif

}  // namespace
}  // namespace diz
