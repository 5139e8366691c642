// The built tool raced against a log cut under it, as `: > LOG` and `truncate -s` cut it while
// the run is under way: each round waits for the tool to open the log, then cuts it a few
// milliseconds later. The run must either have read the whole log (its bulletin) or end with
// 161 and leave the old bulletin; a bulletin of the bytes in front of the cut is a lie.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <thread>

#if defined(__linux__)
#include <poll.h>
#include <sched.h>
#include <sys/inotify.h>
#include <unistd.h>
#endif

#include "expected_bulletin.h"
#include "tool_runner.h"

namespace diz {
namespace {

using namespace e2e;

#if defined(__linux__)

std::string MakeLog() {
  std::string log;
  for (int k = 0; log.size() < (std::size_t{24} << 20); ++k) {
    log +=
        Line("Caller" + std::to_string(k % 1000), std::to_string((k * 7919LL) % 4799 + 1)) + "\r\n";
  }
  return log;
}

struct Race {
  const char* name;
  bool box;
  bool oneProcessor;
};

// The opens of the watched file that `inotify` has seen since it was last asked, waiting up to
// `wait_ms` for the first.
int OpensSeen(int inotify, int wait_ms) {
  struct pollfd entry = {inotify, POLLIN, 0};
  if (poll(&entry, 1, wait_ms) <= 0) return 0;
  int opens = 0;
  alignas(inotify_event) char events[4096];
  for (ssize_t got; (got = read(inotify, events, sizeof events)) > 0;) {
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      opens += (event->mask & IN_OPEN) != 0 ? 1 : 0;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return opens;
}

struct WatchedRun {
  ToolResult result;
  int opens = 0;                           // of the log, seen before the cut
  std::chrono::microseconds afterOpen{0};  // from the log's first open to the run's end
};

// Runs the tool on the sandbox while watching its log's opens; with `cut_after`, cuts the log
// to `cut_to` bytes that long after the first open.
WatchedRun RunWatched(ToolSandbox& box, const ToolOptions& options, const Race& race,
                      std::optional<std::chrono::microseconds> cut_after, std::size_t cut_to) {
  WatchedRun watched;
  const int inotify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  EXPECT_GE(inotify, 0);
  EXPECT_GE(inotify_add_watch(inotify, box.PathOf("XFER.LOG").c_str(), IN_OPEN), 0);
  std::thread run([&] {
    // The tool inherits the processors of the thread that starts it.
    if (race.oneProcessor) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(sched_getcpu(), &one);
      (void)sched_setaffinity(0, sizeof one, &one);
    }
    watched.result = box.Run(options);
  });
  watched.opens = OpensSeen(inotify, 2000);
  const auto opened = std::chrono::steady_clock::now();
  if (cut_after) {
    std::this_thread::sleep_for(*cut_after);
    watched.opens += OpensSeen(inotify, 0);
    EXPECT_EQ(truncate(box.PathOf("XFER.LOG").c_str(), static_cast<off_t>(cut_to)), 0);
  }
  run.join();
  watched.afterOpen = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - opened);
  close(inotify);
  return watched;
}

void RunRaces(const Race& race) {
  if (ToolIsWindows() || ToolIsLaunched()) GTEST_SKIP() << "a race on this system's own files";
  const std::string log = MakeLog();
  const std::string old = Bulletin({Caller("Old", 100)});
  ToolSandbox box;
  box.WriteConfig("XFER.LOG", "TOP.BBS");
  ToolOptions options;
  options.executable = DIZ10OVA_FAULT_TOOL;
  if (race.box) options.environment = {"DIZ10OVA_SEAM_TERMINAL=1"};
  box.WriteFile("XFER.LOG", log);
  // The cuts fall within the time a whole run takes after its open, so that rounds cut the
  // reading under way however fast this machine reads; fixed delays missed every round on a
  // fast one. The quickest of three runs sets it, and a quarter of it is the earliest cut, so
  // that the tool has surely taken the log's size before its cut.
  std::chrono::microseconds after_open = std::chrono::seconds(10);
  for (int run = 0; run < 3; ++run) {
    const WatchedRun whole = RunWatched(box, options, race, std::nullopt, 0);
    ASSERT_EQ(whole.result.exitCode, 0) << whole.result.standardOutput;
    after_open = std::min(after_open, whole.afterOpen);
  }
  const std::string bulletin = box.ReadFile("TOP.BBS");

  std::mt19937 random(20261225);
  std::uniform_int_distribution<long long> delay_us(after_open.count() / 4, after_open.count());
  int met = 0;
  for (const std::size_t cut_to : {std::size_t{0}, log.size() / 2 + 11}) {
    // With the box, a cut before the record pass opens the log again gives the records that
    // pass finds there: the bulletin of what is left.
    box.WriteFile("XFER.LOG", log.substr(0, cut_to));
    ASSERT_EQ(box.Run(options).exitCode, 0);
    const std::string of_rest = box.ReadFile("TOP.BBS");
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
        EXPECT_EQ(cut.result.exitCode, 0) << cut.result.standardOutput;
        const std::string made = box.ReadFile("TOP.BBS");
        if (!(race.box && cut.opens < 2 && made == of_rest)) {
          EXPECT_EQ(made, bulletin) << "a bulletin of part of the log";
        }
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

TEST(LogCutRace, ReadOnceOnOneProcessor) { GTEST_SKIP() << "inotify is Linux's"; }

#endif

}  // namespace
}  // namespace diz
