// The two passes over a generated log held in memory, in bytes per second: the line count and
// the record pass (with the table, as a run does it), each on the vector scan and on the
// portable one, and the record pass that copies every field. Reading from memory leaves out
// the kernel, so these are the passes' own speeds; bench/run.sh measures whole runs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/run.h"
#include "log/record_reader.h"
#include "log/transfer_log.h"
#include "log_generator.h"
#include "platform/input_file.h"
#include "rank/record_pass.h"
#include "rank/top_table.h"

namespace diz {
namespace {

// One file in memory, read the way the tool reads a log.
class MemoryEnv final : public Env {
 public:
  explicit MemoryEnv(const std::string& bytes) : bytes_(bytes) {}

  int OpenForReading(const char*, Handle* handle) override {
    position_ = 0;
    *handle = 3;
    return 0;
  }
  int OpenForWriting(const char*, Handle*) override { return 5; }
  int Lock(Handle) override { return 5; }
  int Truncate(Handle) override { return 5; }
  int CreateTemporary(Handle*, const char**) override { return 5; }
  Handle StandardStream(Stream) override { return 0; }
  int Read(Handle, void* buffer, std::size_t size, std::size_t* count) override {
    const std::size_t left = bytes_.size() - position_;
    *count = size < left ? size : left;
    std::memcpy(buffer, bytes_.data() + position_, *count);
    position_ += *count;
    return 0;
  }
  int Write(Handle, const void*, std::size_t) override { return 5; }
  int Rewind(Handle, std::int64_t) override { return 5; }
  int Close(Handle) override { return 0; }
  bool FileOnDisk(Handle, FilePlace* place) override {
    place->offset = 0;
    place->size = static_cast<std::int64_t>(bytes_.size());
    return true;
  }
  bool IsTerminal(Handle) override { return false; }
  const char* Variable(const char*) override { return nullptr; }
  [[noreturn]] void Exit(int) override { std::abort(); }

 private:
  const std::string& bytes_;
  std::size_t position_ = 0;
};

const std::string& Log() {
  static const std::string kLog = [] {
    std::string bytes;
    bench::LogGenerator generator(1);
    for (int k = 0; k < 200000; ++k) generator.AppendRecord(bytes);
    return bytes;
  }();
  return kLog;
}

std::vector<unsigned char>& Buffer() {
  static std::vector<unsigned char> buffer(RunState::kLogBufferSize);
  return buffer;
}

template <RecordReader::Scan kScan>
void LineCount(benchmark::State& state) {
  RecordReader::UseScan(kScan);
  MemoryEnv env(Log());
  InputFile file(env, Buffer().data(), Buffer().size());
  for (auto _ : state) {
    file.Open("LOG");
    benchmark::DoNotOptimize(CountLines(file));
    file.Close();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Log().size()));
}

enum class Pass { kThreshold, kThresholdBaseline, kThresholdPortable, kFullCopy };

template <Pass kPass>
void RecordWalk(benchmark::State& state) {
  RecordReader::UseScan(kPass == Pass::kThresholdPortable   ? RecordReader::Scan::kPortable
                        : kPass == Pass::kThresholdBaseline ? RecordReader::Scan::kBaseline
                                                            : RecordReader::Scan::kWide);
  MemoryEnv env(Log());
  InputFile file(env, Buffer().data(), Buffer().size());
  static LogRecord record;
  std::int64_t records = 0;
  for (auto _ : state) {
    static TopTable table;
    table = TopTable();
    file.Open("LOG");
    RecordReader reader(file, record);
    for (;;) {
      bool complete = true;
      if constexpr (kPass == Pass::kFullCopy) {
        complete = ReadWholeRecord(file, record);
        ++records;
        if (complete) table.Offer(record);
      } else {
        // As the run does it with no terminal: the reader offers the table what may enter.
        const RecordReader::Records read = reader.ReadRecords(table, INT64_MAX);
        records += read.count;
        complete = read.complete;
      }
      if (!complete) break;
    }
    file.Close();
    benchmark::DoNotOptimize(table.rank(1).cps);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Log().size()));
  state.SetItemsProcessed(records);
}

// The run without the box: the log read once, its line count kept as the records go by.
template <RecordReader::Scan kScan>
void OnePass(benchmark::State& state) {
  RecordReader::UseScan(kScan);
  MemoryEnv env(Log());
  InputFile file(env, Buffer().data(), Buffer().size());
  static LogRecord record;
  for (auto _ : state) {
    static TopTable table;
    table = TopTable();
    file.Open("LOG");
    (void)file.Prepare();
    RecordPass reader(env, file, 1);
    reader.ReadAll(record, table);
    file.Close();
    benchmark::DoNotOptimize(table.rank(1).cps);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Log().size()));
}

BENCHMARK(LineCount<RecordReader::Scan::kWide>)->Name("LineCount/wide");
BENCHMARK(LineCount<RecordReader::Scan::kPortable>)->Name("LineCount/portable");
BENCHMARK(RecordWalk<Pass::kThreshold>)->Name("RecordPass/wide");
BENCHMARK(RecordWalk<Pass::kThresholdBaseline>)->Name("RecordPass/baseline");
BENCHMARK(RecordWalk<Pass::kThresholdPortable>)->Name("RecordPass/portable");
BENCHMARK(RecordWalk<Pass::kFullCopy>)->Name("RecordPass/copy-every-field");
BENCHMARK(OnePass<RecordReader::Scan::kWide>)->Name("OnePass/wide");
BENCHMARK(OnePass<RecordReader::Scan::kBaseline>)->Name("OnePass/baseline");
BENCHMARK(OnePass<RecordReader::Scan::kPortable>)->Name("OnePass/portable");

}  // namespace
}  // namespace diz

BENCHMARK_MAIN();
