// The log read in place through mapped windows, small ones over a small log, with records, a
// line end and a CPS text cut by a window's edge: both passes must see what reading sees.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fake_env.h"
#include "log/record_reader.h"
#include "log/threaded_pass.h"
#include "log/transfer_log.h"
#include "platform/error_number.h"
#include "platform/input_file.h"
#include "reference_reader.h"

namespace diz {
namespace {

constexpr std::size_t kWindow = Env::kMapAlignment;

std::string Record(const std::string& alias, int cps) {
  return "D," + alias + ",12-24-26,23:59,F.ZIP,Z,4096," + std::to_string(cps) + "\r\n";
}

// Slow records, the last padded to fit, then `record` with its byte `cut` at byte `at` of the
// log, the first byte of a window.
void PlaceAcross(std::string& log, std::size_t at, const std::string& record, std::size_t cut) {
  for (int k = 0; log.size() + 100 < at - cut; ++k) log += Record("Slow" + std::to_string(k), 100);
  const std::size_t pad = at - cut - log.size() - Record("", 100).size();
  log += Record(std::string(pad, 'p'), 100);
  log += record;
}

struct Edge {
  std::string alias;
  std::string record;
};

// Three fast records across the first three window edges: cut inside the alias, between the CR
// and the LF of the line end, and inside the CPS text.
struct EdgeLog {
  std::vector<Edge> edges;
  std::string bytes;
  std::int64_t lines = 0;
};

EdgeLog MakeEdgeLog() {
  EdgeLog log;
  const std::string in_alias = Record("Across The Edge", 4700);
  const std::string in_line_end = Record("Line End Cut", 4600);
  const std::string in_cps = Record("Cps Cut", 4500);
  PlaceAcross(log.bytes, kWindow, in_alias, 6);
  PlaceAcross(log.bytes, 2 * kWindow, in_line_end, in_line_end.size() - 1);
  PlaceAcross(log.bytes, 3 * kWindow, in_cps, in_cps.size() - 4);
  log.bytes += Record("Last", 100);
  log.edges = {{"Across The Edge", in_alias}, {"Line End Cut", in_line_end}, {"Cps Cut", in_cps}};
  for (const char byte : log.bytes) log.lines += byte == '\n' ? 1 : 0;
  return log;
}

TEST(MappedWindows, TheLogIsCutWhereTheTestMeansIt) {
  const EdgeLog log = MakeEdgeLog();
  EXPECT_EQ(log.bytes.substr(kWindow - 6, log.edges[0].record.size()), log.edges[0].record);
  EXPECT_EQ(log.bytes.substr(2 * kWindow - 1, 2), "\r\n");
  EXPECT_EQ(log.bytes.substr(3 * kWindow - 2, 6), "4500\r\n");
  EXPECT_GT(log.bytes.size(), 3 * kWindow);
}

// An env whose reads fail, so that any byte not taken from a mapped window ends the test.
FakeEnv MappingOnly(const std::string& bytes) {
  FakeEnv env;
  env.files["XFER.LOG"] = bytes;
  env.mapsFiles = true;
  env.FailOn("read", "XFER.LOG", 100);
  return env;
}

TEST(MappedWindows, CountTheLinesAcrossWindowEdges) {
  const EdgeLog log = MakeEdgeLog();
  FakeEnv env = MappingOnly(log.bytes);
  unsigned char buffer[16];
  InputFile file(env, buffer, sizeof buffer, kWindow);
  file.Open("XFER.LOG");
  file.MapFrom({0, static_cast<std::int64_t>(env.files["XFER.LOG"].size())});
  EXPECT_EQ(CountLines(file), log.lines) << env.standardOutput;
  file.Close();
  EXPECT_EQ(env.mappedViews, 0);
}

TEST(MappedWindows, RecordsCutByAWindowEdgeReadWhole) {
  const EdgeLog log = MakeEdgeLog();
  for (const auto scan :
       {RecordReader::Scan::kWide, RecordReader::Scan::kBaseline, RecordReader::Scan::kPortable}) {
    FakeEnv env = MappingOnly(log.bytes);
    unsigned char buffer[16];
    InputFile file(env, buffer, sizeof buffer, kWindow);
    file.Open("XFER.LOG");
    file.MapFrom({0, static_cast<std::int64_t>(env.files["XFER.LOG"].size())});
    LogRecord record;
    RecordReader reader(file, record, scan);
    OfferedRecords offered;
    offered.speed = 100;
    std::int64_t read = 0;
    for (bool complete = true; complete && read < log.lines;) {
      const RecordReader::Records records = reader.ReadRecords(offered, log.lines - read);
      read += records.count;
      complete = records.complete;
    }
    std::vector<std::string> fast;
    for (const LogRecord& taken : offered.records) {
      fast.push_back(std::string(taken.alias.view()) + ":" + std::to_string(taken.cps) + ":" +
                     std::string(taken.fileName.view()));
    }
    EXPECT_EQ(read, log.lines) << env.standardOutput;
    EXPECT_EQ(fast, (std::vector<std::string>{"Across The Edge:4700:F.ZIP",
                                              "Line End Cut:4600:F.ZIP", "Cps Cut:4500:F.ZIP"}))
        << "scan " << static_cast<int>(scan);
    file.Close();
    EXPECT_EQ(env.mappedViews, 0);
  }
}

// The one reading on threads keeps a window mapped ahead for each other thread, and gives every
// one back. When the log's first window is not in memory yet, that window is read through once
// and each after it preloaded; the records cut by the edges come out whole whichever thread
// walks the windows.
TEST(MappedWindows, WindowsAheadForTheThreadsArePreloadedWhenNotInMemory) {
  const EdgeLog log = MakeEdgeLog();
  const int windows = static_cast<int>((log.bytes.size() + kWindow - 1) / kWindow);
  struct Case {
    int threads;
    bool resident;
    int mostMapped;
    int preloaded;
    std::size_t readAhead;
  };
  const Case cases[] = {
      {1, false, 1, 0, 0},
      {2, true, 2, 0, 0},
      {2, false, 2, windows - 1, kWindow},
      {8, false, windows, windows - 1, kWindow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.threads) + " threads, " + (c.resident ? "in memory" : "on disk"));
    FakeEnv env;
    env.files["XFER.LOG"] = log.bytes;
    env.mapsFiles = true;
    // Only the first window of a log that is not in memory is read, and through the buffer.
    if (c.readAhead == 0) env.FailOn("read", "XFER.LOG", 100);
    env.resident = c.resident;
    unsigned char buffer[16];
    InputFile file(env, buffer, sizeof buffer, kWindow);
    file.Open("XFER.LOG");
    file.MapFrom({0, static_cast<std::int64_t>(env.files["XFER.LOG"].size())});
    TopTable table;
    {
      ThreadedPass reader(env, file, c.threads);
      LogRecord record;
      reader.Read(record, table);
      EXPECT_EQ(reader.lines(), log.lines);
    }
    file.Close();
    std::vector<std::string> fast;
    for (int r = 1; r <= 4; ++r) fast.push_back(std::string(table.rank(r).alias.view()));
    EXPECT_EQ(fast,
              (std::vector<std::string>{"Across The Edge", "Line End Cut", "Cps Cut", "Slow0"}));
    EXPECT_EQ(env.mostMappedViews, c.mostMapped);
    EXPECT_EQ(env.preloadedViews, c.preloaded);
    EXPECT_EQ(env.readAheadBytes, c.readAhead);
    EXPECT_EQ(env.mappedViews, 0);
  }
}

// The log loses its bytes while the threads walk its windows, after any of the first maps:
// bytes a walk has read once may turn to zeros under it. Whatever the walks then found, the
// run ends with the failed read of the loss, and nothing is read outside a window.
TEST(LogShrinksUnderTheThreads, TheRunEndsWithAFailedRead) {
  std::string bytes;
  for (int k = 0; bytes.size() < 40 * kWindow; ++k) bytes += Record("Caller", 1 + k % 4799);
  for (int shrink_after = 1; shrink_after <= 8; ++shrink_after) {
    for (int round = 0; round < 5; ++round) {
      SCOPED_TRACE("lost after map " + std::to_string(shrink_after));
      FakeEnv env;
      env.files["XFER.LOG"] = bytes;
      env.mapsFiles = true;
      env.shrinkAfterMap = shrink_after;
      unsigned char buffer[16];
      InputFile file(env, buffer, sizeof buffer, kWindow);
      file.Open("XFER.LOG");
      file.MapFrom({0, static_cast<std::int64_t>(env.files["XFER.LOG"].size())});
      try {
        ThreadedPass reader(env, file, 8);
        TopTable table;
        LogRecord record;
        reader.Read(record, table);
        file.Release();
        ADD_FAILURE() << "the loss was not seen";
      } catch (const ExitCalled& exit) {
        EXPECT_EQ(exit.code, kReadFault);
      }
      EXPECT_EQ(env.standardOutput, "Runtime error 161 at read \"XFER.LOG\".\r\n");
    }
  }
}

TEST(MappedWindows, AFailedMapOrUnmapEndsTheRunAsARead) {
  const EdgeLog log = MakeEdgeLog();
  for (const char* operation : {"map", "unmap"}) {
    FakeEnv env;
    env.files["XFER.LOG"] = log.bytes;
    env.mapsFiles = true;
    env.FailOn(operation, "XFER.LOG", 100, 1);
    unsigned char buffer[16];
    InputFile file(env, buffer, sizeof buffer, kWindow);
    file.Open("XFER.LOG");
    file.MapFrom({0, static_cast<std::int64_t>(env.files["XFER.LOG"].size())});
    try {
      CountLines(file);
      ADD_FAILURE() << operation << ": the failure was not seen";
    } catch (const ExitCalled& exit) {
      EXPECT_EQ(exit.code, 100) << operation;
    }
    EXPECT_EQ(env.standardOutput, "Runtime error 100 at read \"XFER.LOG\".\r\n") << operation;
  }
}

}  // namespace
}  // namespace diz
