// Every file operation of a whole run, failed one at a time, in both of the run's modes: the log
// read once, as when no progress box is drawn, and read twice, the box drawn on a standard
// error that the test build takes for a terminal. The test build of the tool has the file
// layer's fault hook (tests/fault_seam.cpp): a good run is traced once to list its calls,
// then the run is repeated with call k failing, for every k. Each failure must end the run with
// the right number and message at once, with no file call after it but the message's own write
// (and, after a failed write to the bulletin, its cut at what was stored), and the bulletin must
// hold exactly the bytes handed to the system before the failure: last night's bytes follow
// them only where the cut at their end is what failed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "expected_bulletin.h"
#include "platform/env.h"
#include "rank/record_pass.h"
#include "tool_runner.h"

namespace diz {
namespace {

struct TracedCall {
  std::string call;  // open, create, lock, truncate, temporary, read, write, rewind, close, ...
  int fd = -1;
  std::size_t size = 0;
  std::string path;
  int opened = -1;  // the descriptor an open or create gave
};

std::vector<TracedCall> ParseTrace(const std::string& text) {
  std::vector<TracedCall> calls;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    if (line.rfind("= ", 0) == 0) {
      std::string equals;
      words >> equals >> calls.back().opened;
      continue;
    }
    long index = 0;
    TracedCall call;
    words >> index >> call.call >> call.fd >> call.size;
    words.get();
    std::getline(words, call.path);
    EXPECT_EQ(index, static_cast<long>(calls.size()) + 1) << line;
    calls.push_back(call);
  }
  return calls;
}

struct Scenario {
  const char* name;
  std::string config;
  bool logOnStandardInput;
  bool bulletinOnStandardOutput;
  // The log on standard input through a pipe, which is copied for the record pass, rather
  // than redirected from the file, which is read again in place.
  bool logThroughPipe = false;
  // Last night's bulletin is there, and its start is read before it is replaced.
  bool oldBulletin = false;
  // The progress box is drawn, so the log is read in two passes.
  bool twoPasses = false;
  // The log is large enough to be read on threads, where the processors allow.
  bool large = false;
};

// Last night's bulletin, as the tool wrote it for an empty log, with more bytes after it than
// tonight's bulletin has, so that a part of it left after tonight's bytes shows.
std::string OldBulletin() { return e2e::Bulletin({}) + e2e::Letters(40000); }

// The fault build's switch that has standard error taken for a terminal.
const char kBoxDrawn[] = "DIZ10OVA_SEAM_TERMINAL=1";

// A write of the progress box to standard error, which is no file operation of the run.
bool IsBoxWrite(const TracedCall& call) { return call.call == "write" && call.fd == 2; }

// With the box drawn, the run's end puts the terminal back as it found it, in writes to standard
// error: those after call `k` that are not the `message` are left out.
void DropBoxWritesAfter(const Scenario& scenario, std::vector<TracedCall>& calls, std::size_t k,
                        std::size_t message) {
  if (!scenario.twoPasses) return;
  std::vector<TracedCall> kept(
      calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(std::min(k + 1, calls.size())));
  for (std::size_t j = k + 1; j < calls.size(); ++j) {
    if (!IsBoxWrite(calls[j]) || calls[j].size == message) kept.push_back(calls[j]);
  }
  calls = kept;
}

// Standard error holds no message of the tool's; with the box drawn it holds the box.
void ExpectNoMessageOnStandardError(const Scenario& scenario, const std::string& error) {
  if (scenario.twoPasses) {
    EXPECT_EQ(error.find("Runtime error"), std::string::npos) << error;
  } else {
    EXPECT_TRUE(error.empty()) << error;
  }
}

// Long fields make a bulletin of more than one write buffer; filler records make a log of more
// than one read buffer in each pass.
std::string FixtureLog() {
  std::string log;
  for (int k = 0; k < 12; ++k) {
    const std::string field(250, static_cast<char>('a' + k));
    log += "D,Caller" + field + ",D" + field + ",T" + field + ",F" + field + ",P" + field + ",x," +
           std::to_string(1000 + 100 * k) + "\r\n";
  }
  for (int k = 0; k < 4000; ++k) {
    log += "D,Filler,12-23-26,01:02,FILLER.ZIP,Xmodem,x,1" + std::string(40, '0') + "\r\n";
  }
  return log;
}

// The fixture repeated past the size from which a log on disk is read on threads.
std::string FixtureLogForThreads() {
  const std::string once = FixtureLog();
  std::string log;
  while (log.size() < static_cast<std::size_t>(RecordPass::kThreadsPayFrom)) log += once;
  return log;
}

// The tool's error number for an operating-system error, by the table in docs/DEVELOPING.md.
struct Fault {
  int error;
  int number;
};
const std::map<std::string, std::vector<Fault>>& FaultsByCall() {
  static const std::map<std::string, std::vector<Fault>> kFaults = {
      {"open", {{ENOENT, 2}, {EMFILE, 4}, {EACCES, 5}, {EIO, 161}}},
      {"create", {{ENOENT, 3}, {EACCES, 5}, {ENOSPC, 101}, {EROFS, 150}, {EIO, 160}}},
      {"lock", {{EBADF, 6}, {EINVAL, 5}}},
      {"truncate", {{EPERM, 5}, {EROFS, 150}, {EIO, 160}}},
      {"temporary", {{EACCES, 5}, {ENOSPC, 101}, {EIO, 160}}},
      {"read", {{EBADF, 6}, {EINVAL, 100}, {EIO, 161}}},
      {"write", {{EBADF, 6}, {ENOSPC, 101}, {EPIPE, 101}, {EIO, 160}}},
      {"rewind", {{ESPIPE, 100}, {EIO, 161}}},
      {"close", {{ENOSPC, 101}, {EIO, 160}}},
      // A file on disk is read through its map: mapping and unmapping it fail as reads.
      {"map", {{EACCES, 5}, {ENOMEM, 100}, {EIO, 161}}},
      {"unmap", {{EINVAL, 100}, {EIO, 161}}},
  };
  return kFaults;
}

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

class FaultInjection : public ::testing::TestWithParam<Scenario> {
 protected:
  struct Outcome {
    ToolResult result;
    std::vector<TracedCall> calls;
    std::string bulletin;  // the file's bytes, or what went to standard output
    bool bulletinExists = false;
    std::string dir;  // the run's folder, as the tool names it
  };

  Outcome RunWith(const std::vector<std::string>& seam) const {
    ToolSandbox box;
    box.WriteFile("diz10ova.CNF", GetParam().config);
    box.WriteFile("XFER.LOG", log_);
    box.WriteFile("NEW.LOG", replacement_);
    if (GetParam().oldBulletin) box.WriteFile("TOP.BBS", OldBulletin());
    ToolOptions options;
    options.executable = DIZ10OVA_FAULT_TOOL;
    options.environment = seam;
    options.environment.push_back("DIZ10OVA_SEAM_TRACE=" + box.PathOf("trace"));
    if (GetParam().twoPasses) options.environment.push_back(kBoxDrawn);
    options.environment.push_back("TMPDIR=" + temporary_.dir());
    if (GetParam().logThroughPipe) {
      options.inputPipe = log_;
      options.inputPipeFilledFirst = true;
    } else if (GetParam().logOnStandardInput) {
      options.inputFile = box.PathOf("XFER.LOG");
    }
    Outcome outcome;
    outcome.dir = box.DirAsToolSees();
    outcome.result = box.Run(options);
    outcome.calls = ParseTrace(box.Exists("trace") ? box.ReadFile("trace") : "");
    if (GetParam().bulletinOnStandardOutput) {
      outcome.bulletin = outcome.result.standardOutput;
      outcome.bulletinExists = true;
    } else if (box.Exists("TOP.BBS")) {
      outcome.bulletin = box.ReadFile("TOP.BBS");
      outcome.bulletinExists = true;
    }
    return outcome;
  }

  // How the failure message names the file of call k.
  std::string Label(const std::vector<TracedCall>& calls, std::size_t k) const {
    const TracedCall& call = calls[k];
    const std::string temporary = "temporary file in \"" + temporary_.dir() + "\"";
    if (call.call == "temporary") return temporary;
    if (call.fd == -1) return "\"" + call.path + "\"";
    if (call.fd == 0) return "standard input";
    if (call.fd == 1) return "standard output";
    for (std::size_t j = k; j-- > 0;) {
      if (calls[j].opened != call.fd) continue;
      return calls[j].call == "temporary" ? temporary : "\"" + calls[j].path + "\"";
    }
    ADD_FAILURE() << "no open for descriptor " << call.fd;
    return "";
  }

  // Whether call k is a write to the bulletin file, which is cut at what was stored when the
  // write fails.
  bool IsBulletinFileWrite(const std::vector<TracedCall>& calls, std::size_t k) const {
    return !GetParam().bulletinOnStandardOutput && calls[k].call == "write" &&
           calls[k].fd == BulletinAt(calls, k);
  }

  // What the bulletin file holds when call k fails, `handed` given to it before: last night's
  // bulletin, or nothing, until it is moved back to its start; then the bytes handed over,
  // followed by the rest of last night's until the file is cut, as a failed write cuts it.
  std::string BulletinAfter(const std::vector<TracedCall>& calls, std::size_t k,
                            const std::string& handed) const {
    const std::string old = GetParam().oldBulletin ? OldBulletin() : "";
    bool rewound = false;
    bool cut = IsBulletinFileWrite(calls, k);
    for (std::size_t j = 0; j < k; ++j) {
      if (calls[j].fd == -1 || calls[j].fd != BulletinAt(calls, j)) continue;
      rewound = rewound || calls[j].call == "rewind";
      cut = cut || calls[j].call == "truncate";
    }
    if (!rewound) return old;
    return cut || handed.size() >= old.size() ? handed : handed + old.substr(handed.size());
  }

  // The operation a failure of call k is told as: the copy of a piped log is created; the
  // log's map is read; the bulletin's move back to its start is part of making it, and
  // its cut at the end of the new bytes part of writing it.
  std::string OperationOf(const std::vector<TracedCall>& calls, std::size_t k) const {
    const std::string& call = calls[k].call;
    if (call == "temporary") return "create";
    if (call == "map" || call == "unmap") return "read";
    if (call == "truncate") return "write";
    if (call == "rewind" && calls[k].fd == BulletinAt(calls, k)) return "create";
    return call;
  }

  // The descriptor the bulletin has at call k, -1 before it is created.
  int BulletinAt(const std::vector<TracedCall>& calls, std::size_t k) const {
    if (GetParam().bulletinOnStandardOutput) return 1;
    for (std::size_t j = 0; j < k; ++j) {
      if (calls[j].call == "create") return calls[j].opened;
    }
    return -1;
  }

  // The bytes the bulletin's writes before call k handed over.
  std::size_t HandedBefore(const std::vector<TracedCall>& calls, std::size_t k) const {
    std::size_t handed = 0;
    for (std::size_t j = 0; j < k; ++j) {
      if (calls[j].call == "write" && calls[j].fd == BulletinAt(calls, j)) handed += calls[j].size;
    }
    return handed;
  }

  const Outcome& Baseline() {
    if (baseline_.calls.empty()) {
      baseline_ = RunWith({});
      EXPECT_EQ(baseline_.result.exitCode, 0) << baseline_.result.standardOutput;
      EXPECT_GT(baseline_.bulletin.size(), 8192u) << "the bulletin should take two writes";
      // Nothing of last night's bulletin is left after tonight's bytes.
      EXPECT_EQ(baseline_.bulletin.size(), HandedBefore(baseline_.calls, baseline_.calls.size()));
      bool rewound = false;
      bool copied = false;
      int log_opens = 0;
      for (std::size_t k = 0; k < baseline_.calls.size(); ++k) {
        const TracedCall& call = baseline_.calls[k];
        // The log's, not the bulletin's, which is moved back after the look at its start.
        rewound = rewound || (call.call == "rewind" && call.fd != BulletinAt(baseline_.calls, k));
        copied = copied || call.call == "temporary";
        log_opens += call.call == "open" && call.path == "XFER.LOG" ? 1 : 0;
      }
      if (!GetParam().twoPasses) {
        EXPECT_FALSE(rewound) << "a log read once is never moved back";
        EXPECT_FALSE(copied) << "a log read once is never copied";
      } else {
        // A log on disk is read again through its one map; only a pipe's copy is moved back.
        EXPECT_EQ(rewound, GetParam().logThroughPipe);
        EXPECT_EQ(copied, GetParam().logThroughPipe) << "only a pipe should be copied";
      }
      EXPECT_EQ(log_opens, GetParam().logOnStandardInput ? 0 : 1);
      if (!GetParam().bulletinOnStandardOutput) {
        // Opened in place, locked, looked at, moved back to its start, written over, cut at the
        // end of the new bytes: in that order.
        std::vector<std::string> order;
        int bulletin = -1;
        for (const TracedCall& call : baseline_.calls) {
          if (call.call == "create") bulletin = call.opened;
          if (call.call != "create" && (bulletin == -1 || call.fd != bulletin)) continue;
          if (order.empty() || order.back() != call.call) order.push_back(call.call);
        }
        const std::vector<std::string> expected = {"create", "lock",     "read", "rewind",
                                                   "write",  "truncate", "close"};
        EXPECT_EQ(order, expected);
      }
    }
    return baseline_;
  }

  std::string log_ = GetParam().large ? FixtureLogForThreads() : FixtureLog();
  std::string replacement_;
  ToolSandbox temporary_;  // where the copy of a log on standard input goes
  Outcome baseline_;
};

std::string Message(int number, const std::string& operation, const std::string& label) {
  char digits[4];
  std::snprintf(digits, sizeof digits, "%03d", number);
  return "Runtime error " + std::string(digits) + " at " + operation + " " + label + ".\r\n";
}

TEST_P(FaultInjection, EveryFailedCallEndsTheRunAtOnceWithItsNumber) {
  if (ToolIsWindows()) GTEST_SKIP() << "the fault hook is in the POSIX file layer";
  const Outcome& good = Baseline();
  ASSERT_FALSE(good.calls.empty());
  for (std::size_t k = 0; k < good.calls.size(); ++k) {
    const TracedCall& call = good.calls[k];
    for (const Fault& fault : FaultsByCall().at(call.call)) {
      SCOPED_TRACE("call " + std::to_string(k + 1) + " " + call.call + " fails with errno " +
                   std::to_string(fault.error));
      Outcome bad = RunWith(
          {"DIZ10OVA_SEAM_FAIL=" + std::to_string(k + 1) + ":" + std::to_string(fault.error)});
      if (IsBoxWrite(call)) {
        // The box stops for good where the terminal fails; the run goes on to its bulletin.
        EXPECT_EQ(bad.result.exitCode, 0) << bad.result.standardOutput;
        EXPECT_EQ(bad.bulletin, good.bulletin);
        continue;
      }
      EXPECT_EQ(bad.result.exitCode, fault.number);
      std::string label = Label(good.calls, k);
      // The configuration is looked for in one folder, which a failed open names.
      if (call.call == "open" && call.path == "diz10ova.CNF") label += " in \"" + bad.dir + "\"";
      const std::string message = Message(fault.number, OperationOf(good.calls, k), label);
      const std::string handed = good.bulletin.substr(0, HandedBefore(good.calls, k));
      const bool created = BulletinAt(good.calls, k) != -1;
      if (GetParam().bulletinOnStandardOutput) {
        EXPECT_EQ(bad.result.standardOutput, handed + message);
      } else {
        EXPECT_EQ(bad.result.standardOutput, message);
        EXPECT_EQ(bad.bulletinExists, created || GetParam().oldBulletin);
        if (bad.bulletinExists) {
          EXPECT_EQ(bad.bulletin, BulletinAfter(good.calls, k, handed));
        }
      }
      // The calls up to the failed one, the bulletin's cut after a failed write to it, then
      // only the message's write.
      DropBoxWritesAfter(GetParam(), bad.calls, k, message.size());
      const std::size_t cut = IsBulletinFileWrite(good.calls, k) ? 1 : 0;
      ASSERT_EQ(bad.calls.size(), k + 2 + cut);
      for (std::size_t j = 0; j <= k; ++j) {
        EXPECT_EQ(bad.calls[j].call, good.calls[j].call) << "call " << j + 1;
        EXPECT_EQ(bad.calls[j].path, good.calls[j].path) << "call " << j + 1;
      }
      if (cut != 0) {
        EXPECT_EQ(bad.calls[k + 1].call, "truncate");
        EXPECT_EQ(bad.calls[k + 1].fd, bad.calls[k].fd);
      }
      EXPECT_EQ(bad.calls[k + 1 + cut].call, "write");
      EXPECT_EQ(bad.calls[k + 1 + cut].fd, 1);
      EXPECT_EQ(bad.calls[k + 1 + cut].size, message.size());
      ExpectNoMessageOnStandardError(GetParam(), bad.result.standardError);
    }
  }
}

TEST_P(FaultInjection, AWriteThatStoresLessGivesDiskFullAndKeepsWhatWasStored) {
  if (ToolIsWindows()) GTEST_SKIP() << "the fault hook is in the POSIX file layer";
  const Outcome& good = Baseline();
  for (std::size_t k = 0; k < good.calls.size(); ++k) {
    const TracedCall& call = good.calls[k];
    if (call.call != "write" || IsBoxWrite(call)) continue;
    SCOPED_TRACE("write call " + std::to_string(k + 1) + " stores half its bytes");
    Outcome bad = RunWith({"DIZ10OVA_SEAM_SHORT=" + std::to_string(k + 1)});
    EXPECT_EQ(bad.result.exitCode, 101);
    const std::string message = Message(101, "write", Label(good.calls, k));
    DropBoxWritesAfter(GetParam(), bad.calls, k, message.size());
    const bool to_bulletin = call.fd == BulletinAt(good.calls, k);
    const std::string kept =
        good.bulletin.substr(0, HandedBefore(good.calls, k) + (to_bulletin ? call.size / 2 : 0));
    // The rest of the short write is tried once more, which finds the disk full. To the same
    // descriptor as in this run: its number may differ from the good run's, where the
    // sanitizers' own pipes come and go as the walking threads end.
    ASSERT_GE(bad.calls.size(), k + 3);
    EXPECT_EQ(bad.calls[k].call, "write");
    EXPECT_EQ(bad.calls[k + 1].call, "write");
    EXPECT_EQ(bad.calls[k + 1].fd, bad.calls[k].fd);
    EXPECT_EQ(bad.calls[k + 1].size, call.size - call.size / 2);
    if (call.fd == 1) {
      // Standard output is the full one: the message goes to standard error instead.
      EXPECT_EQ(bad.result.standardOutput, kept);
      if (GetParam().twoPasses) {
        EXPECT_NE(bad.result.standardError.find(message), std::string::npos);
      } else {
        EXPECT_EQ(bad.result.standardError, message);
      }
      ASSERT_EQ(bad.calls.size(), k + 4);
      EXPECT_EQ(bad.calls[k + 3].fd, 2);
      continue;
    }
    EXPECT_EQ(bad.result.standardOutput, message);
    EXPECT_EQ(bad.bulletinExists, to_bulletin || GetParam().oldBulletin);
    if (bad.bulletinExists) {
      // No byte of last night's bulletin is left after those stored.
      EXPECT_EQ(bad.bulletin, to_bulletin ? kept : OldBulletin());
    }
    // The bulletin is cut at what was stored, then the message is written.
    const std::size_t cut = to_bulletin ? 1 : 0;
    ASSERT_EQ(bad.calls.size(), k + 3 + cut);
    if (to_bulletin) {
      EXPECT_EQ(bad.calls[k + 2].call, "truncate");
      EXPECT_EQ(bad.calls[k + 2].fd, bad.calls[k].fd);
    }
    EXPECT_EQ(bad.calls[k + 2 + cut].fd, 1);
  }
}

TEST_P(FaultInjection, AnInterruptedCallIsMadeAgainAndTheRunGoesOn) {
  if (ToolIsWindows()) GTEST_SKIP() << "the fault hook is in the POSIX file layer";
  const Outcome& good = Baseline();
  struct Interruption {
    int error;
    std::vector<std::string> calls;  // those made again
    std::vector<std::string> letGo;  // those the run goes on without
  };
  const Interruption interruptions[] = {
      // An interrupted close has still closed the descriptor; it is taken as done.
      {EINTR, {"open", "create", "lock", "read", "write"}, {"close"}},
      {EAGAIN, {"read", "write"}, {}},
      // A file system without locks: the bulletin is written as before there were any.
      {ENOLCK, {}, {"lock"}},
  };
  for (const Interruption& interruption : interruptions) {
    for (std::size_t k = 0; k < good.calls.size(); ++k) {
      const std::string& call = good.calls[k].call;
      const auto named = [&call](const std::vector<std::string>& names) {
        return std::find(names.begin(), names.end(), call) != names.end();
      };
      const bool again = named(interruption.calls);
      if (!again && !named(interruption.letGo)) continue;
      SCOPED_TRACE("call " + std::to_string(k + 1) + " " + call + " gets errno " +
                   std::to_string(interruption.error));
      const Outcome bad = RunWith({"DIZ10OVA_SEAM_FAIL=" + std::to_string(k + 1) + ":" +
                                   std::to_string(interruption.error)});
      EXPECT_EQ(bad.result.exitCode, 0) << bad.result.standardOutput;
      EXPECT_EQ(bad.bulletin, good.bulletin);
      EXPECT_EQ(bad.calls.size(), good.calls.size() + (again ? 1 : 0));
    }
  }
}

// The log changes in place between the two passes, after the line count, as the box is drawn.
// The record pass reads the log as it was at the first open: one cut shorter ends the run with
// a failed read and leaves last night's bulletin; one filled again past that size is read to
// that size, the first n records of what is there now, and gives a bulletin.
TEST(LogChangesBetweenPasses, ACutLogEndsTheRunAndAGrownOneIsReadToItsFormerSize) {
  if (ToolIsWindows()) GTEST_SKIP() << "the fault hook is in the POSIX file layer";
  using e2e::Caller;
  auto record = [](const std::string& alias, int cps) {
    return e2e::Line(alias, std::to_string(cps)) + "\r\n";
  };
  const std::string before = record("Ann", 300) + record("Bob", 200) + record("Cy", 100);
  struct Case {
    const char* name;
    std::string after;
    int exitCode;
    std::vector<e2e::Entry> ranks;  // the filled ranks, from 1 on, of a bulletin made
  };
  const Case cases[] = {
      {"emptied", "", 161, {}},
      {"shrunk to one record", record("Zed", 900), 161, {}},
      {"cut inside a record", record("Zed", 900) + "D,Yan,12-2", 161, {}},
      {"grown",
       record("Quinn", 4000) + record("Rae", 50) + record("Si", 6) + record("Tom", 4500),
       0,
       {Caller("Quinn", 4000), Caller("Rae", 50), Caller("Si", 6)}},
  };
  ToolSandbox traced;
  traced.WriteConfig("XFER.LOG", "TOP.BBS");
  traced.WriteFile("XFER.LOG", before);
  ToolOptions options;
  options.executable = DIZ10OVA_FAULT_TOOL;
  options.environment = {"DIZ10OVA_SEAM_TRACE=" + traced.PathOf("trace"), kBoxDrawn};
  ASSERT_EQ(traced.Run(options).exitCode, 0);
  const std::vector<TracedCall> calls = ParseTrace(traced.ReadFile("trace"));
  std::size_t box_drawn = 0;
  for (std::size_t k = 0; k < calls.size() && box_drawn == 0; ++k) {
    if (IsBoxWrite(calls[k])) box_drawn = k + 1;
  }
  ASSERT_NE(box_drawn, 0u) << "the box should be drawn";

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolSandbox box;
    box.WriteConfig("XFER.LOG", "TOP.BBS");
    box.WriteFile("XFER.LOG", before);
    box.WriteFile("NEW.LOG", c.after);
    box.WriteFile("TOP.BBS", OldBulletin());
    options.environment = {
        "DIZ10OVA_SEAM_REWRITE=" + std::to_string(box_drawn) + ":NEW.LOG:XFER.LOG", kBoxDrawn};
    const ToolResult result = box.Run(options);
    ASSERT_EQ(box.ReadFile("XFER.LOG"), c.after) << "the log should have changed";
    EXPECT_EQ(result.exitCode, c.exitCode) << result.standardOutput;
    if (c.exitCode == 0) {
      EXPECT_EQ(result.standardOutput, "");
      EXPECT_EQ(box.ReadFile("TOP.BBS"), e2e::Bulletin(c.ranks));
    } else {
      EXPECT_EQ(result.standardOutput, "Runtime error 161 at read \"XFER.LOG\".\r\n");
      EXPECT_EQ(box.ReadFile("TOP.BBS"), OldBulletin());
    }
  }
}

// The log shrinks while it is mapped, in either pass of a run with the box or in the one
// reading of a run without, read on one thread or on several: the bytes it lost read as zeros,
// on whichever thread reads them, and the run ends with a failed read before any bulletin is
// made, not with a signal.
TEST(LogShrinksUnderItsMap, TheRunEndsWithAFailedRead) {
  if (ToolIsWindows()) GTEST_SKIP() << "the fault hook is in the POSIX file layer";
  const std::string small = FixtureLog();
  const std::string large = FixtureLogForThreads();
  for (const bool two_passes : {false, true}) {
    for (const std::string* bytes : {&small, &large}) {
      SCOPED_TRACE(std::string(two_passes ? "read twice" : "read once") + ", a log of " +
                   std::to_string(bytes->size()) + " bytes");
      ToolSandbox traced;
      traced.WriteConfig("XFER.LOG", "TOP.BBS");
      traced.WriteFile("XFER.LOG", *bytes);
      ToolOptions options;
      options.executable = DIZ10OVA_FAULT_TOOL;
      options.environment = {"DIZ10OVA_SEAM_TRACE=" + traced.PathOf("trace")};
      if (two_passes) options.environment.push_back(kBoxDrawn);
      ASSERT_EQ(traced.Run(options).exitCode, 0);
      std::vector<std::size_t> maps;
      const std::vector<TracedCall> calls = ParseTrace(traced.ReadFile("trace"));
      for (std::size_t k = 0; k < calls.size(); ++k) {
        if (calls[k].call == "map") maps.push_back(k + 1);
      }
      ASSERT_EQ(maps.size(), 1u) << "both passes should read the log through one map";

      for (const std::size_t map : maps) {
        SCOPED_TRACE("the log is cut after call " + std::to_string(map));
        ToolSandbox box;
        box.WriteConfig("XFER.LOG", "TOP.BBS");
        box.WriteFile("XFER.LOG", *bytes);
        options.environment = {"DIZ10OVA_SEAM_SHRINK=" + std::to_string(map) + ":XFER.LOG"};
        if (two_passes) options.environment.push_back(kBoxDrawn);
        const ToolResult result = box.Run(options);
        EXPECT_EQ(result.exitCode, 161);
        EXPECT_EQ(result.standardOutput, "Runtime error 161 at read \"XFER.LOG\".\r\n");
        if (!two_passes) {
          EXPECT_TRUE(result.standardError.empty()) << result.standardError;
        }
        EXPECT_FALSE(box.Exists("TOP.BBS"));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FaultInjection,
    ::testing::Values(
        Scenario{"NamedFiles", "XFER.LOG\r\nTOP.BBS\r\n", false, false},
        Scenario{"LogOnStandardInput", "\r\nTOP.BBS\r\n", true, false},
        Scenario{"LogThroughAPipe", "\r\nTOP.BBS\r\n", true, false, true},
        Scenario{"BulletinOnStandardOutput", "XFER.LOG\r\n", false, true},
        Scenario{"OldBulletin", "XFER.LOG\r\nTOP.BBS\r\n", false, false, false, true},
        Scenario{"NamedFilesOnThreads", "XFER.LOG\r\nTOP.BBS\r\n", false, false, false, false,
                 false, true},
        Scenario{"LogOnStandardInputOnThreads", "\r\nTOP.BBS\r\n", true, false, false, false, false,
                 true},
        Scenario{"TwoPassesOnThreads", "XFER.LOG\r\nTOP.BBS\r\n", false, false, false, false, true,
                 true},
        Scenario{"TwoPassesNamedFiles", "XFER.LOG\r\nTOP.BBS\r\n", false, false, false, false,
                 true},
        Scenario{"TwoPassesLogOnStandardInput", "\r\nTOP.BBS\r\n", true, false, false, false, true},
        Scenario{"TwoPassesLogThroughAPipe", "\r\nTOP.BBS\r\n", true, false, true, false, true},
        Scenario{"TwoPassesBulletinOnStandardOutput", "XFER.LOG\r\n", false, true, false, false,
                 true},
        Scenario{"TwoPassesOldBulletin", "XFER.LOG\r\nTOP.BBS\r\n", false, false, false, true,
                 true}),
    [](const ::testing::TestParamInfo<Scenario>& run) { return run.param.name; });

}  // namespace
}  // namespace diz
