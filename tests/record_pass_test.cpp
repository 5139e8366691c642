// The passes over a mapped log: the records cut by a slice's edge come out whole, a log that
// loses its bytes while the threads walk it ends the run with a failed read, and a failed map
// or unmap ends it as a read.
#include "rank/record_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fake_env.h"
#include "log/transfer_log.h"
#include "platform/error_number.h"
#include "platform/input_file.h"
#include "quiet_watcher.h"

namespace diz {
namespace {

std::string Record(const std::string& alias, int cps) {
  return "D," + alias + ",12-24-26,23:59,F.ZIP,Z,4096," + std::to_string(cps) + "\r\n";
}

FakeEnv MappedLog(const std::string& bytes) {
  FakeEnv env;
  env.files["XFER.LOG"] = bytes;
  env.mapsFiles = true;
  return env;
}

// Records of one length, of which those where the slices' edges fall are fast: over logs of
// one record more each time, the edges fall at every byte of a record, inside the alias,
// between the CR and the LF of the line end, inside the CPS text. Whichever thread walks
// them, the one reading gives them whole, and reads nothing outside the map.
TEST(RecordPass, RecordsCutByASliceEdgeReadWhole) {
  auto record = [](int k, int cps) {
    const std::string number = std::to_string(10000 + k);
    return "D,A" + number + ",12-24-26,23:59,F.ZIP,Z,4096," + std::to_string(cps) + "\r\n";
  };
  const std::size_t length = record(0, 1000).size();
  for (int threads = 2; threads <= RecordPass::kMostThreads; ++threads) {
    for (std::size_t records = 3000; records < 3000 + length; ++records) {
      SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(records) + " records");
      const std::size_t size = records * length;
      std::vector<std::size_t> edges;
      for (int k = 1; k < threads; ++k) edges.push_back(size / threads * k / length);
      std::string bytes;
      std::vector<std::string> fast;
      for (std::size_t k = 0; k < records; ++k) {
        const auto at = std::find(edges.begin(), edges.end(), k);
        const int cps = at == edges.end() ? 1000 : 4000 + static_cast<int>(at - edges.begin());
        bytes += record(static_cast<int>(k), cps);
        if (at != edges.end()) fast.insert(fast.begin(), "A" + std::to_string(10000 + k));
      }
      FakeEnv env = MappedLog(bytes);
      env.FailOn("read", "XFER.LOG", 100);
      unsigned char buffer[16];
      InputFile file(env, buffer, sizeof buffer);
      file.Open("XFER.LOG");
      ASSERT_EQ(file.Prepare(), InputFile::Kind::kMapped);
      TopTable table;
      RecordPass pass(env, file, threads);
      LogRecord record_read;
      pass.ReadAll(record_read, table);
      file.Close();
      EXPECT_EQ(pass.lines(), static_cast<std::int64_t>(records));
      std::vector<std::string> got;
      for (int r = 1; r < threads; ++r) got.push_back(std::string(table.rank(r).alias.view()));
      ASSERT_EQ(got, fast) << env.standardOutput;
      EXPECT_EQ(table.rank(threads).cps, 1000);
      EXPECT_EQ(env.mappedViews, 0);
    }
  }
}

// A log not in memory is brought in whole, front to back, slice by slice as the threads wait
// for theirs, in both passes of the box; the table is the one of a log in memory.
TEST(RecordPass, ALogNotInMemoryIsBroughtInWholeAndGivesTheSameTable) {
  std::string bytes;
  for (int k = 0; bytes.size() < 400000; ++k) bytes += Record("C" + std::to_string(k), k % 4799);
  std::vector<std::string> tables;
  for (const bool resident : {true, false}) {
    FakeEnv env = MappedLog(bytes);
    env.resident = resident;
    unsigned char buffer[16];
    InputFile file(env, buffer, sizeof buffer);
    file.Open("XFER.LOG");
    ASSERT_EQ(file.Prepare(), InputFile::Kind::kMapped);
    RecordPass pass(env, file, 5);
    const std::int64_t n = pass.CountLines();
    file.Restart();
    QuietWatcher watcher;
    TopTable table;
    LogRecord record;
    pass.ReadFirst(n, record, table, watcher);
    file.Close();
    EXPECT_EQ(env.preloadedBytes, resident ? 0 : 2 * bytes.size());
    std::string rows;
    for (int r = 1; r <= TopTable::kRanks; ++r)
      rows += std::string(table.rank(r).alias.view()) + ",";
    tables.push_back(rows);
  }
  EXPECT_EQ(tables[0], tables[1]);
}

// The log loses its bytes while the threads walk it: bytes a walk has read once may turn to
// zeros under it. Whatever the walks then found, the run ends with the failed read of the
// loss, in the one reading and in both passes of the box.
TEST(RecordPass, ALogThatShrinksUnderTheThreadsEndsTheRunWithAFailedRead) {
  std::string bytes;
  for (int k = 0; bytes.size() < std::size_t{3} << 20; ++k) bytes += Record("Caller", 1 + k % 4799);
  for (const bool box : {false, true}) {
    SCOPED_TRACE(box ? "two passes" : "one pass");
    FakeEnv env = MappedLog(bytes);
    env.shrinkAfterMap = 1;
    unsigned char buffer[16];
    TransferLog log(env, buffer, sizeof buffer);
    try {
      log.Open("XFER.LOG", box);
      RecordPass pass(env, log.file(), 8);
      TopTable table;
      LogRecord record;
      if (box) {
        const std::int64_t n = pass.CountLines();
        log.Rewind();
        QuietWatcher watcher;
        pass.ReadFirst(n, record, table, watcher);
      } else {
        pass.ReadAll(record, table);
      }
      log.Close();
      ADD_FAILURE() << "the loss was not seen";
    } catch (const ExitCalled& exit) {
      EXPECT_EQ(exit.code, kReadFault);
    }
    EXPECT_EQ(env.standardOutput, "Runtime error 161 at read \"XFER.LOG\".\r\n");
  }
}

// A mapped log's bytes are all at hand at once; read on one thread, the record pass still
// tells the box of the records read as it goes, not only at the end, in order, up to n.
TEST(RecordPass, TheBoxIsToldAsTheRecordsGoBy) {
  std::string bytes;
  constexpr std::int64_t kRecords = 5 * RecordPass::kTellEvery + 7;
  for (std::int64_t k = 0; k < kRecords; ++k) bytes += Record("C", static_cast<int>(k % 4000));
  FakeEnv env = MappedLog(bytes);
  unsigned char buffer[16];
  InputFile file(env, buffer, sizeof buffer);
  file.Open("XFER.LOG");
  ASSERT_EQ(file.Prepare(), InputFile::Kind::kMapped);
  struct : QuietWatcher {
    void RecordsRead(std::int64_t records) override { told.push_back(records); }
    std::vector<std::int64_t> told;
  } watcher;
  RecordPass pass(env, file, 1);
  TopTable table;
  LogRecord record;
  pass.ReadFirst(kRecords, record, table, watcher);
  file.Close();
  ASSERT_GE(watcher.told.size(), 6u);
  EXPECT_TRUE(std::is_sorted(watcher.told.begin(), watcher.told.end()));
  EXPECT_LE(watcher.told.front(), RecordPass::kTellEvery);
  EXPECT_EQ(watcher.told.back(), kRecords);
}

TEST(RecordPass, AFailedMapOrUnmapEndsTheRunAsARead) {
  for (const char* operation : {"map", "unmap"}) {
    FakeEnv env = MappedLog(Record("Caller", 100) + Record("Other", 200));
    env.FailOn(operation, "XFER.LOG", 100);
    unsigned char buffer[16];
    InputFile file(env, buffer, sizeof buffer);
    file.Open("XFER.LOG");
    try {
      (void)file.Prepare();
      CountLines(file);
      file.Close();
      ADD_FAILURE() << operation << ": the failure was not seen";
    } catch (const ExitCalled& exit) {
      EXPECT_EQ(exit.code, 100) << operation;
    }
    EXPECT_EQ(env.standardOutput, "Runtime error 100 at read \"XFER.LOG\".\r\n") << operation;
  }
}

}  // namespace
}  // namespace diz
