// The buffered readers against the byte-at-a-time reference on generated hostile logs: every
// mix of delimiters, 0x1A, overlong fields and CPS texts, logs that end inside a record, and
// read and buffer sizes that put buffer ends everywhere. Set DIZ10OVA_DIFFERENTIAL_CASES and
// DIZ10OVA_DIFFERENTIAL_SEED for a longer or a different run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "fake_env.h"
#include "log/byte_scan.h"
#include "log/cps.h"
#include "log/record_reader.h"
#include "log/transfer_log.h"
#include "platform/input_file.h"
#include "platform/processor.h"
#include "quiet_watcher.h"
#include "rank/record_pass.h"
#include "rank/top_table.h"
#include "read_sweep.h"
#include "reference_reader.h"

namespace diz {
namespace {

// The instructions every reading finds the delimiters with while it lives; the widest after.
struct ScanInUse {
  explicit ScanInUse(RecordReader::Scan scan) { RecordReader::UseScan(scan); }
  ~ScanInUse() { RecordReader::UseScan(RecordReader::Scan::kWide); }
  ScanInUse(const ScanInUse&) = delete;
  ScanInUse& operator=(const ScanInUse&) = delete;
};

std::uint64_t FromEnvironment(const char* name, std::uint64_t otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? std::strtoull(value, nullptr, 10) : otherwise;
}

// Speeds by the rule of log/log_format.h, so that a build of another rule is held to the byte
// reader too: up to the highest, every text of the most digits, and a speed as far into those
// of the most digits as 3217 is into four digits.
constexpr std::uint64_t kSpeeds = kHighestCps + 1;
constexpr std::uint64_t kLongestTexts = TenTo(kMostCpsDigits);
constexpr Cps kMidSpeed = static_cast<Cps>((kHighestShorterCps + 1) * 3217 / 1000);

// Pieces that hostile logs are made of, in any order: delimiters, 0x1A, digits, any byte,
// overlong fields and CPS texts, and records the table would take.
std::string PieceLog(std::mt19937_64& random) {
  auto below = [&random](std::uint64_t bound) { return random() % bound; };
  std::string log;
  const std::uint64_t pieces = below(120);
  for (std::uint64_t k = 0; k < pieces; ++k) {
    switch (below(16)) {
      case 0:
      case 1:
        log += ',';
        break;
      case 2:
        log += '\r';
        break;
      case 3:
        log += '\n';
        break;
      case 4:
        log += below(3) == 0 ? "\n\r" : "\r\n";
        break;
      case 5:
        if (below(4) == 0) log += '\x1A';
        break;
      case 6:
      case 7:
        log.append(1 + below(kMostCpsDigits + 1), static_cast<char>('0' + below(10)));
        break;
      case 8:
        log += static_cast<char>(below(256));
        break;
      case 9:
        log.append(200 + below(200), static_cast<char>('a' + below(26)));  // over 255 mostly
        break;
      case 10:
        log += ",";
        log.append(90 + below(40), static_cast<char>('0' + below(10)));  // past 100 places
        break;
      default: {
        log += "U,Sam,01-02-95,10:00,F.ZIP,Zmodem,1234,";
        log += std::to_string(below(below(8) == 0 ? kLongestTexts : kSpeeds));
        if (below(3) != 0) log += below(2) == 0 ? "\r\n" : "\n";
        break;
      }
    }
  }
  return log;
}

// Records, most of them of a common size, with the flaws a log collects: CR, LF and 0x1A
// inside fields, overlong fields, surplus commas, CPS texts that are empty, too long, not
// digits or past 100 places, lines ended by CR LF, a lone LF, a bare CR or LF CR; often cut off
// anywhere at the end.
std::string RecordLog(std::mt19937_64& random) {
  auto below = [&random](std::uint64_t bound) { return random() % bound; };
  static const char kOdd[] = {'\r', '\n', '\x1A', ',', '/', ':', ' ', '\xB0', '\x80', '\x00'};
  std::string log;
  const std::uint64_t records = below(150);
  for (std::uint64_t k = 0; k < records; ++k) {
    for (int field = 0; field < 7; ++field) {
      std::uint64_t length = below(13);
      if (below(80) == 0) length = 250 + below(150);
      for (std::uint64_t b = 0; b < length; ++b) {
        char byte = static_cast<char>('A' + below(26));
        if (below(200) == 0) byte = kOdd[below(3)];  // CR, LF or 0x1A, ordinary bytes here
        log += byte;
      }
      log += ',';
    }
    switch (below(12)) {
      case 0:
        break;  // empty
      case 1:
        log.append(kMostCpsDigits + 1 + below(120), static_cast<char>('0' + below(10)));
        break;
      case 2:
        for (std::uint64_t b = 1 + below(kMostCpsDigits); b > 0; --b) {
          log += below(2) == 0 ? kOdd[3 + below(std::size(kOdd) - 3)]
                               : static_cast<char>('0' + below(10));
        }
        break;
      case 3:
        log += std::to_string(below(100)) + "," + std::to_string(below(100));
        break;
      default:
        log += std::to_string(below(below(4) == 0 ? kLongestTexts : kSpeeds));
        break;
    }
    static const char* const kLineEnds[] = {"\r\n", "\r\n", "\r\n", "\n", "\n", "\r", "\n\r"};
    log += kLineEnds[below(std::size(kLineEnds))];
  }
  if (below(3) == 0 && !log.empty()) log.resize(below(log.size()));
  return log;
}

std::string Escaped(const std::string& bytes) {
  std::string out;
  for (unsigned char byte : bytes) {
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      out += static_cast<char>(byte);
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

std::string Kept(const LogRecord& record) {
  const std::int64_t kept =
      record.cpsLength < kCpsTextCapacity ? record.cpsLength : kCpsTextCapacity;
  return std::string(reinterpret_cast<const char*>(record.cpsText), static_cast<std::size_t>(kept));
}

void ExpectSameFields(const LogRecord& got, const LogRecord& want) {
  EXPECT_EQ(got.field1.view(), want.field1.view());
  EXPECT_EQ(got.alias.view(), want.alias.view());
  EXPECT_EQ(got.date.view(), want.date.view());
  EXPECT_EQ(got.time.view(), want.time.view());
  EXPECT_EQ(got.fileName.view(), want.fileName.view());
  EXPECT_EQ(got.protocol.view(), want.protocol.view());
  EXPECT_EQ(got.field7.view(), want.field7.view());
  EXPECT_EQ(Kept(got), Kept(want));
}

enum class Reader { kFullCopy, kWide, kBaseline, kPortable };

// Holds a ReadRecords call that read `read` records against the byte reader's next `read`:
// each whole one faster than the threshold must have been offered, in order, and no other,
// and one that the physical end cut off must be the one left in `got`. `complete` is set to whether
// the byte reader found that one whole; `number` counts the records. Whether the reader, standing
// where `reference` does, may stop in front of the next record for the end of the bytes at hand:
// the record does not stand in them with a block and a CPS word's slack to spare, so the block walk
// cannot read it in place.
bool NearTheEnd(const ReferenceLog& reference, const InputFile& file) {
  ReferenceLog peek = reference;
  LogRecord next;
  peek.ReadRecord(next);
  const auto rest = static_cast<std::size_t>(file.end() - file.begin());
  return rest < peek.position() - reference.position() + kScanBlock + kMostCpsDigits;
}

void ExpectOffered(ReferenceLog& reference, std::int64_t read, const OfferedRecords& offered,
                   const LogRecord& got, bool& complete, std::int64_t& number) {
  LogRecord want;
  std::size_t next = 0;
  for (std::int64_t k = 1; k <= read; ++k) {
    ++number;
    complete = reference.ReadRecord(want);
    ASSERT_TRUE(complete || k == read) << "read past the cut record " << number;
    if (complete && want.cps > offered.speed) {
      ASSERT_LT(next, offered.records.size()) << "record " << number << " was not offered";
      const LogRecord& taken = offered.records[next++];
      ASSERT_EQ(taken.cps, want.cps) << "record " << number;
      ASSERT_EQ(taken.cpsLength, want.cpsLength) << "record " << number;
      ExpectSameFields(taken, want);
    }
  }
  ASSERT_EQ(next, offered.records.size()) << "a record no faster than " << offered.speed
                                          << " was offered, or the cut one, by record " << number;
  if (complete) return;
  ASSERT_EQ(got.cps, want.cps) << "record " << number;
  ASSERT_EQ(got.cpsLength, want.cpsLength) << "record " << number;
  if (got.cps > offered.speed) ExpectSameFields(got, want);
}

// One log through one reader with one read size and buffer size, from the line count to the
// record that the physical end cuts off.
void Compare(const std::string& bytes, Reader reader, std::size_t chunk, std::size_t capacity,
             std::mt19937_64& random) {
  SplitFile log({chunk, capacity}, bytes, "LOG");
  InputFile& file = log.file;

  const RecordReader::Scan scan = reader == Reader::kWide       ? RecordReader::Scan::kWide
                                  : reader == Reader::kBaseline ? RecordReader::Scan::kBaseline
                                                                : RecordReader::Scan::kPortable;
  const ScanInUse in_use(scan);
  const std::int64_t n = CountLines(file);
  ASSERT_EQ(n, ReferenceLog(bytes).CountLines());
  file.Close();

  // Every record up to the physical end, which is more than the run reads when a 0x1A stands
  // before it.
  file.Open("LOG");
  ReferenceLog reference(bytes);
  LogRecord want;
  LogRecord got;
  RecordReader threshold_reader(file, got);
  OfferedRecords offered;
  for (std::int64_t i = 0;;) {
    bool want_complete;
    bool got_complete;
    if (reader == Reader::kFullCopy) {
      ++i;
      SCOPED_TRACE("record " + std::to_string(i));
      want_complete = reference.ReadRecord(want);
      got_complete = ReadWholeRecord(file, got);
      EXPECT_EQ(got.cps, want.cps);
      EXPECT_EQ(got.cpsLength, want.cpsLength);
      ExpectSameFields(got, want);
    } else {
      const Cps thresholds[] = {0,
                                0,
                                9,
                                kHighestShorterCps - 49,
                                kHighestShorterCps,
                                kHighestShorterCps + 1,
                                kMidSpeed,
                                kHighestCps - 1,
                                kHighestCps,
                                -1};
      offered.speed = thresholds[random() % std::size(thresholds)];
      offered.records.clear();
      // One record at a time, or a run of them as the tool reads them: every record faster
      // than the threshold must reach the table, and the call may stop early only for a reason.
      const std::int64_t count =
          random() % 2 == 0 ? 1 : 1 + static_cast<std::int64_t>(random() % 40);
      const std::uint64_t refills = file.refills();
      const RecordReader::Records records = threshold_reader.ReadRecords(offered, count);
      ASSERT_GE(records.count, 1);
      ASSERT_LE(records.count, count);
      SCOPED_TRACE("records " + std::to_string(i + 1) + " to " + std::to_string(i + records.count) +
                   ", threshold " + std::to_string(offered.speed));
      ExpectOffered(reference, records.count, offered, got, want_complete, i);
      if (::testing::Test::HasFatalFailure()) return;
      got_complete = records.complete;
      ASSERT_TRUE(records.count == count || !got_complete || file.refills() != refills ||
                  NearTheEnd(reference, file))
          << "stopped after " << records.count << " of " << count << " records";
    }
    ASSERT_EQ(got_complete, want_complete);
    if (!want_complete || ::testing::Test::HasFailure()) break;
  }
}

TEST(ReaderDifferential, BufferedReadersAgreeWithTheByteReader) {
  const std::uint64_t cases = FromEnvironment("DIZ10OVA_DIFFERENTIAL_CASES", 1000);
  const std::uint64_t seed = FromEnvironment("DIZ10OVA_DIFFERENTIAL_SEED", 20240601);
  std::mt19937_64 random(seed);
  // Small reads and buffers put buffer ends everywhere; large ones let whole records stand in
  // the buffer, where the threshold reader takes them without the byte reader.
  constexpr std::size_t kWhole = static_cast<std::size_t>(-1);
  const std::size_t kChunks[] = {1, 2, 3, 7, 13, 63, 64, 65, 127, 1000, kWhole, kWhole, kWhole};
  const std::size_t kCapacities[] = {1, 7, 64, 65, 100, 129, 256, 1000, 4096, 65536, 65536, 65536};
  for (std::uint64_t c = 0; c < cases; ++c) {
    const std::string bytes = c % 2 == 0 ? PieceLog(random) : RecordLog(random);
    for (Reader reader : {Reader::kFullCopy, Reader::kWide, Reader::kBaseline, Reader::kPortable}) {
      const std::size_t chunk = kChunks[random() % std::size(kChunks)];
      const std::size_t capacity = kCapacities[random() % std::size(kCapacities)];
      Compare(bytes, reader, chunk, capacity, random);
      if (HasFailure()) {
        ADD_FAILURE() << "case " << c << " of seed " << seed << ", reader "
                      << static_cast<int>(reader) << ", read size " << chunk << ", buffer "
                      << capacity << ", log \"" << Escaped(bytes) << "\"";
        return;
      }
    }
  }
}

// Logs where a 0x1A decides which records the run reads: records of every speed, the fastest
// often after a 0x1A, which stands at a line start, inside a field, inside or right after the
// CPS text, between a CR and its LF, at the very end or twice; line ends of every kind, and a
// tail that may be cut anywhere.
std::string EndOfTextLog(std::mt19937_64& random) {
  auto below = [&random](std::uint64_t bound) { return random() % bound; };
  static const char* const kLineEnds[] = {"\r\n", "\r\n", "\n", "\r", "\n\r"};
  auto record = [&](std::uint64_t cps) {
    return "U,Caller" + std::to_string(below(1000)) + ",01-02-95,10:00,F.ZIP,Zmodem,1," +
           std::to_string(cps);
  };
  std::string log;
  const std::uint64_t records = 1 + below(40);
  const std::uint64_t eot_at = below(records + 1);
  for (std::uint64_t k = 0; k < records; ++k) {
    // After the 0x1A the records are fast, so that reading one too many shows in the table.
    std::string line = record(k > eot_at ? kSpeeds - 1800 + below(1799) : below(kSpeeds - 1800));
    const char* line_end = kLineEnds[below(std::size(kLineEnds))];
    if (k == eot_at || below(30) == 0) {
      switch (below(6)) {
        case 0:
          line.insert(0, "\x1A");
          break;
        case 1:
          line.insert(below(line.size()), "\x1A");
          break;
        case 2:
          line += "\x1A";
          break;
        case 3:
          line += std::string(line_end) + "\x1A";
          line_end = "";
          break;
        case 4:
          line += "\r\x1A\n";
          line_end = "";
          break;
        default:
          line = "\x1A" + std::string(kLineEnds[below(std::size(kLineEnds))]) + line;
          break;
      }
    }
    log += line + line_end;
  }
  if (below(4) == 0) log += "\x1A";
  if (below(3) == 0 && !log.empty()) log.resize(below(log.size() + 1));
  return log;
}

// Common records filling a log up to `size` bytes, for the windows of a mapped log to end in
// what comes after them.
std::string Filler(std::size_t size, std::mt19937_64& random) {
  std::string log;
  while (log.size() < size) {
    log += "D,Filler,12-23-26,01:02,F.ZIP,Xmodem,x," + std::to_string(random() % 900) + "\r\n";
  }
  log.resize(size);
  return log;
}

std::vector<std::string> Rows(const TopTable& table) {
  std::vector<std::string> rows;
  for (int r = 1; r <= TopTable::kRanks; ++r) {
    const TopEntry& e = table.rank(r);
    rows.push_back(std::to_string(e.cps) + "|" + std::string(e.alias.view()) + "|" +
                   std::string(e.date.view()) + "|" + std::string(e.time.view()) + "|" +
                   std::string(e.fileName.view()) + "|" + std::string(e.protocol.view()));
  }
  return rows;
}

// What the rules give: n from the line count, then records 1 to n, or up to the one the
// physical end cuts off, and the table of those records.
struct ReferenceRun {
  std::int64_t n = 0;
  std::int64_t read = 0;
  std::vector<std::string> rows;
};

ReferenceRun RunByTheRules(const std::string& bytes) {
  ReferenceRun run;
  run.n = ReferenceLog(bytes).CountLines();
  ReferenceLog log(bytes);
  TopTable table;
  LogRecord record;
  while (run.read < run.n) {
    ++run.read;
    const bool complete = log.ReadRecord(record);
    table.Offer(record);
    if (!complete) break;
  }
  run.rows = Rows(table);
  return run;
}

std::vector<std::string> ReferenceTable(const std::string& bytes) {
  return RunByTheRules(bytes).rows;
}

struct Reading {
  RecordReader::Scan scan;
  std::size_t chunk;  // the most bytes one read gives
  bool mapped;        // the log is mapped instead
};

// Where the pieces of a long log are laid: a stretch of filler this long before them.
constexpr std::size_t kStretch = 65536;

// The log "LOG" in a fake file layer, open and read as `reading` says.
struct TestLog {
  TestLog(const std::string& bytes, const Reading& reading) : mapped(reading.mapped) {
    env.files["LOG"] = bytes;
    env.readChunk = reading.chunk;
    env.mapsFiles = reading.mapped;
    Open();
  }
  void Open() {
    file.Open("LOG");
    (void)file.Prepare();
  }

  bool mapped;
  FakeEnv env;
  std::vector<unsigned char> buffer = std::vector<unsigned char>(4096);
  InputFile file{env, buffer.data(), buffer.size()};
};

// The table of the run with the box: the line count, then the record pass, in turns that end
// where the percentage would change, here at random.
std::vector<std::string> TwoPassTable(const std::string& bytes, const Reading& reading,
                                      std::mt19937_64& random) {
  const ScanInUse in_use(reading.scan);
  TestLog log(bytes, reading);
  InputFile& file = log.file;
  const std::int64_t n = CountLines(file);
  file.Restart();
  TopTable table;
  LogRecord record;
  RecordReader reader(file, record);
  for (std::int64_t i = 0; i < n;) {
    const std::int64_t step = 1 + static_cast<std::int64_t>(random() % 50);
    const RecordReader::Records read = reader.ReadRecords(table, std::min(step, n - i));
    i += read.count;
    if (!read.complete) {
      table.Offer(record);
      break;
    }
  }
  file.Release();
  return Rows(table);
}

// The table of the run without the box, the log read once.
std::vector<std::string> OnePassTable(const std::string& bytes, const Reading& reading) {
  const ScanInUse in_use(reading.scan);
  TestLog log(bytes, reading);
  RecordPass reader(log.env, log.file, 1);
  TopTable table;
  LogRecord record;
  reader.ReadAll(record, table);
  log.file.Release();
  return Rows(table);
}

// Both modes of the run against each other and against the byte reader, on logs of every
// family, read in pieces of every size or mapped.
TEST(ReaderDifferential, OnePassAndTwoPassRunsBuildTheSameTable) {
  const std::uint64_t cases = FromEnvironment("DIZ10OVA_DIFFERENTIAL_CASES", 1000);
  const std::uint64_t seed = FromEnvironment("DIZ10OVA_DIFFERENTIAL_SEED", 20261224);
  std::mt19937_64 random(seed);
  constexpr std::size_t kWhole = static_cast<std::size_t>(-1);
  const std::size_t kChunks[] = {1, 2, 3, 7, 63, 64, 65, 127, 1000, 4096, kWhole, kWhole};
  const RecordReader::Scan kScans[] = {RecordReader::Scan::kWide, RecordReader::Scan::kBaseline,
                                       RecordReader::Scan::kPortable};
  for (std::uint64_t c = 0; c < cases; ++c) {
    std::string bytes;
    switch (c % 4) {
      case 0:
        bytes = PieceLog(random);
        break;
      case 1:
        bytes = RecordLog(random);
        break;
      default:
        bytes = EndOfTextLog(random);
        break;
    }
    // Every eighth log lies after a long stretch of filler.
    const bool long_log = c % 8 == 7;
    if (long_log) {
      const std::size_t before = kStretch - random() % 300;
      bytes = Filler(before, random) + bytes + Filler(random() % 2 == 0 ? 0 : kStretch, random) +
              EndOfTextLog(random);
    }
    const std::vector<std::string> want = ReferenceTable(bytes);
    for (const RecordReader::Scan scan : kScans) {
      const Reading reading{scan, kChunks[random() % std::size(kChunks)],
                            long_log || random() % 4 == 0};
      const std::vector<std::string> two = TwoPassTable(bytes, reading, random);
      const std::vector<std::string> one = OnePassTable(bytes, reading);
      EXPECT_EQ(two, want);
      EXPECT_EQ(one, want);
      if (HasFailure()) {
        ADD_FAILURE() << "case " << c << " of seed " << seed << ", scan " << static_cast<int>(scan)
                      << ", read size " << reading.chunk << (reading.mapped ? ", mapped" : "")
                      << ", log \"" << Escaped(bytes.size() < 4000 ? bytes : bytes.substr(0, 4000))
                      << "\"";
        return;
      }
    }
  }
}

// A log of many stretches, for the slices walked on other threads: pieces of every family laid
// at and across the stretches' edges, a CR whose LF starts the next stretch, records that run
// over whole stretches, stretches without a line end, and a 0x1A in some of them. The slices'
// edges fall wherever the threads' count puts them.
std::string ManyStretchLog(std::mt19937_64& random) {
  auto below = [&random](std::uint64_t bound) { return random() % bound; };
  std::string log;
  const std::uint64_t stretches = 2 + below(6);
  while (log.size() < stretches * kStretch) {
    const std::size_t to_edge = kStretch - log.size() % kStretch;
    switch (below(9)) {
      case 0:
        log += Filler(to_edge - below(std::min<std::size_t>(to_edge, 200)), random);
        break;
      case 1:
        log += Filler(to_edge - 1, random) + "\r\nU,Edge,01-02-95,10:00,F.ZIP,Zmodem,1," +
               std::to_string(below(kSpeeds)) + "\r\n";
        break;
      case 2:
        log += PieceLog(random);
        break;
      case 3:
        log += RecordLog(random);
        break;
      case 4:
        if (below(3) == 0) log += EndOfTextLog(random);
        break;
      case 5: {
        // A field, or a CPS text, longer than a stretch, so that a slice may hold no line end;
        // a 0x1A in it must still fix n.
        log += below(2) == 0 ? "" : "A,B,C,D,E,F,G,";
        std::string field(kStretch + below(kStretch), static_cast<char>('a' + below(26)));
        if (below(3) == 0) field[below(field.size())] = '\x1a';
        log += field + "\r\n";
        break;
      }
      default:
        log += Filler(below(20000), random);
        break;
    }
  }
  if (below(3) == 0) log.resize(log.size() - below(100));
  return log;
}

// The run without the box, its mapped log walked in slices on other threads as well, against
// the rules: the same table, the same n and the same records read, whatever the threads and
// where the slices' edges fall; then the two passes of a run with the box on the same threads,
// through the same map.
TEST(ReaderDifferential, OnePassOnThreadsBuildsTheSameTable) {
  const std::uint64_t cases = FromEnvironment("DIZ10OVA_DIFFERENTIAL_CASES", 1000) / 5;
  const std::uint64_t seed = FromEnvironment("DIZ10OVA_DIFFERENTIAL_SEED", 20261225);
  std::mt19937_64 random(seed);
  const RecordReader::Scan kScans[] = {RecordReader::Scan::kWide, RecordReader::Scan::kBaseline,
                                       RecordReader::Scan::kPortable};
  for (std::uint64_t c = 0; c < cases; ++c) {
    const std::string bytes = ManyStretchLog(random);
    const ReferenceRun want = RunByTheRules(bytes);
    const RecordReader::Scan scan = kScans[c % std::size(kScans)];
    const ScanInUse in_use(scan);
    const int threads = 2 + static_cast<int>(random() % 7);
    TopTable table;
    {
      TestLog log(bytes, Reading{scan, static_cast<std::size_t>(-1), true});
      RecordPass reader(log.env, log.file, threads);
      LogRecord record;
      reader.ReadAll(record, table);
      log.file.Close();
      EXPECT_EQ(reader.lines(), want.n);
      EXPECT_EQ(std::min(reader.read(), reader.lines()), want.read);
      EXPECT_EQ(log.env.mappedViews, 0);
    }
    // The records it says it has read only ever more, up to n.
    struct Told final : QuietWatcher {
      void RecordsRead(std::int64_t records) override {
        EXPECT_GE(records, last);
        last = records;
      }
      std::int64_t last = 0;
    } told;
    TopTable counted;
    {
      TestLog log(bytes, Reading{scan, static_cast<std::size_t>(-1), true});
      RecordPass reader(log.env, log.file, threads);
      EXPECT_EQ(reader.CountLines(), want.n);
      log.file.Restart();
      LogRecord record;
      reader.ReadFirst(want.n, record, counted, told);
      EXPECT_EQ(std::min(reader.read(), want.n), want.read);
      EXPECT_LE(told.last, want.n);
      EXPECT_EQ(told.last, reader.complete() ? reader.read() : reader.read() - 1);
      log.file.Close();
      EXPECT_EQ(log.env.mostMappedViews, 1);
    }
    EXPECT_EQ(Rows(table), want.rows);
    EXPECT_EQ(Rows(counted), want.rows);
    if (HasFailure()) {
      ADD_FAILURE() << "case " << c << " of seed " << seed << ", scan " << static_cast<int>(scan)
                    << ", " << threads << " threads, log of " << bytes.size() << " bytes";
      return;
    }
  }
}

// Logs where every line end may be a slice's guessed start and few are where a record
// starts: a walk begun there reads records the log does not hold, some of them fast. Whatever
// the threads' count and wherever the edges fall, each such slice must be walked again from
// where the slice before it stopped, in the one reading and in the two passes of the box.
TEST(ReaderDifferential, SlicesWhoseGuessedStartIsWrongAreWalkedAgain) {
  struct Case {
    const char* name;
    std::string (*line)(int k);
  };
  const Case cases[] = {
      // A line of one comma before each record: its records run over two lines, and a walk
      // begun after the short line reads the record's own line as one whose alias is "Name".
      {"a line with fewer than seven commas",
       [](int k) {
         return "X,Y\r\nU,Name" + std::to_string(k) + ",01-02-95,10:00,F.ZIP,Zmodem,1," +
                std::to_string(4000 + k % 799) + "\r\n";
       }},
      // A field 7 that holds a line end and two commas: a walk begun inside it takes the rest
      // of field 7 for fields 1 to 3 and the record's speed from another place.
      {"a record that spans the edge",
       [](int k) {
         return "U,Name" + std::to_string(k) + ",01-02-95,10:00,F.ZIP,Zmodem,a\r\nb,c," +
                std::to_string(100 + k % 3000) + ",4" + std::to_string(100 + k % 700) + "\r\n";
       }},
  };
  for (const Case& c : cases) {
    std::string lines;
    for (int k = 0; k < 400; ++k) lines += c.line(k);
    for (std::size_t shift = 0; shift < 24; ++shift) {
      const std::string bytes = std::string(shift, 'p') + "," + lines;
      const ReferenceRun want = RunByTheRules(bytes);
      for (int threads = 2; threads <= RecordPass::kMostThreads; ++threads) {
        SCOPED_TRACE(std::string(c.name) + ", shifted by " + std::to_string(shift) + ", " +
                     std::to_string(threads) + " threads");
        TopTable once;
        {
          TestLog log(bytes,
                      Reading{RecordReader::Scan::kWide, static_cast<std::size_t>(-1), true});
          RecordPass pass(log.env, log.file, threads);
          LogRecord record;
          pass.ReadAll(record, once);
          EXPECT_EQ(pass.lines(), want.n);
          EXPECT_EQ(std::min(pass.read(), pass.lines()), want.read);
        }
        TopTable twice;
        {
          TestLog log(bytes,
                      Reading{RecordReader::Scan::kWide, static_cast<std::size_t>(-1), true});
          RecordPass pass(log.env, log.file, threads);
          ASSERT_EQ(pass.CountLines(), want.n);
          log.file.Restart();
          QuietWatcher watcher;
          LogRecord record;
          pass.ReadFirst(want.n, record, twice, watcher);
          EXPECT_EQ(pass.read(), want.read);
        }
        ASSERT_EQ(Rows(once), want.rows);
        ASSERT_EQ(Rows(twice), want.rows);
      }
    }
  }
}

// Short CPS texts next to a threshold, and the commas in front of them, at every offset of a
// block and across its edge: the readers tell a text's length and speed from the few bytes
// before its end, and above the highest speed of fewer digits than the most from its last bytes
// alone. Each reader, given the threshold, must offer exactly the records above it.
TEST(ReaderDifferential, ShortSpeedsAtEveryOffsetOfABlock) {
  const Cps thresholds[] = {9, kHighestShorterCps - 49, kMidSpeed, kHighestCps - 1};
  // Most are no faster than the thresholds, so that a reader passes over runs of them; by each
  // threshold, a text one above it, also with a "0" in front, a space after or a digit too many.
  std::vector<std::string> speeds = {"950",  "0950", "949",   "9",    "09",   "",     "5",
                                     "4800", "10",   "12345", "9a9",  "96,5", "8",    "951 ",
                                     "965",  "0951", "3217",  "3218", "4799", "32a8", "13218",
                                     "0321", "4798", "1000",  "999",  "3218 "};
  for (const Cps threshold : thresholds) {
    const std::string above = std::to_string(threshold + 1);
    for (const std::string& text :
         {std::to_string(threshold), above, "0" + above, above + " ", "1" + above}) {
      speeds.push_back(text);
    }
  }
  for (std::size_t shift = 0; shift < kScanBlock; ++shift) {
    std::string bytes(shift, 'F');
    for (std::size_t k = 0; k < 4 * speeds.size(); ++k) {
      bytes += std::string(1 + (k * 7 + shift) % 61, 'A') +
               ",alias,01-01-95,12:00,F.ZIP,Zmodem,1," + speeds[k % speeds.size()] +
               (k % 3 == 0 ? "\n" : "\r\n");
    }
    for (const Cps threshold : thresholds) {
      for (const RecordReader::Scan scan :
           {RecordReader::Scan::kWide, RecordReader::Scan::kBaseline,
            RecordReader::Scan::kPortable}) {
        SCOPED_TRACE("threshold " + std::to_string(threshold) + ", scan " +
                     std::to_string(static_cast<int>(scan)) + ", log \"" + Escaped(bytes) + "\"");
        const ScanInUse in_use(scan);
        FakeEnv env;
        env.files["LOG"] = bytes;
        std::vector<unsigned char> buffer(65536);
        InputFile file(env, buffer.data(), buffer.size());
        file.Open("LOG");
        ReferenceLog reference(bytes);
        LogRecord got;
        RecordReader reader(file, got);
        OfferedRecords offered;
        offered.speed = threshold;
        bool complete = true;
        std::int64_t record = 0;
        while (complete) {
          const std::uint64_t refills = file.refills();
          offered.records.clear();
          const RecordReader::Records records = reader.ReadRecords(offered, INT64_MAX);
          bool want_complete = false;
          ExpectOffered(reference, records.count, offered, got, want_complete, record);
          if (::testing::Test::HasFatalFailure()) return;
          complete = records.complete;
          ASSERT_EQ(want_complete, complete) << "record " << record;
          ASSERT_TRUE(!complete || file.refills() != refills || NearTheEnd(reference, file))
              << "stopped at record " << record;
        }
      }
    }
  }
}

// The vector scans against the portable ones on what the hostile logs rarely hold: CR and LF
// runs long enough to overflow byte-wide counters that are not summed in time, a 0x1A at every
// offset of a block, CR LF and LF CR pairs across the edges of the vector loads, and bytes one
// bit away from CR, LF, comma and 0x1A, at every alignment.
TEST(ByteScan, BaselineAndWidePathsMatchThePortablePath) {
  std::vector<std::string> buffers;
  buffers.emplace_back(9000, '\r');
  buffers.emplace_back(9000, '\n');
  for (const char* pair : {"\r\n", "\n\r"}) {
    std::string pairs;
    while (pairs.size() < 9000) pairs += pair;
    buffers.push_back(pairs);
    buffers.push_back("x" + pairs);
  }
  for (std::size_t at = 0; at < 200; ++at) {
    std::string crs(300, '\r');
    crs[at] = '\x1A';
    buffers.push_back(crs);
  }
  std::mt19937_64 random(7);
  const char kAlphabet[] = {'\r',   '\n',   ',',    '\x1A', '\x8D', '\x8A', '\xAC', '\x9A',
                            '\x0C', '\x0B', '\x2D', '\x1B', '\r',   '\n',   'a'};
  for (int k = 0; k < 200; ++k) {
    std::string bytes(random() % 1000, ' ');
    for (char& byte : bytes) byte = kAlphabet[random() % std::size(kAlphabet)];
    buffers.push_back(bytes);
  }
  for (std::size_t b = 0; b < buffers.size(); ++b) {
    const std::string& bytes = buffers[b];
    SCOPED_TRACE("buffer " + std::to_string(b) + ": \"" + Escaped(bytes.substr(0, 1000)) + "\"");
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* end = data + bytes.size();
    for (std::size_t start = 0; start < 70 && start <= bytes.size(); ++start) {
      const LineScan vector = ScanLinesBaseline(data + start, end);
      const LineScan portable = ScanLinesPortable(data + start, end);
      ASSERT_EQ(vector.ends, portable.ends) << "from " << start;
      ASSERT_EQ(vector.stop, portable.stop) << "from " << start;
#if defined(DIZ10OVA_WIDE)
      if (HasWideInstructions()) {
        const LineScan wide = ScanLinesWide(data + start, end);
        ASSERT_EQ(wide.ends, portable.ends) << "from " << start;
        ASSERT_EQ(wide.stop, portable.stop) << "from " << start;
      }
#endif
    }
    for (std::size_t at = 0; at + kScanBlock <= bytes.size(); ++at) {
      const BlockMasks vector = ScanBlockBaseline(data + at);
      const BlockMasks portable = ScanBlockPortable(data + at);
      ASSERT_EQ(vector.commas, portable.commas) << "at " << at;
      ASSERT_EQ(vector.crs, portable.crs) << "at " << at;
      ASSERT_EQ(vector.lfs, portable.lfs) << "at " << at;
#if defined(DIZ10OVA_WIDE)
      if (HasWideInstructions()) {
        const BlockMasks wide = ScanBlockWide(data + at);
        ASSERT_EQ(wide.commas, portable.commas) << "at " << at;
        ASSERT_EQ(wide.crs, portable.crs) << "at " << at;
        ASSERT_EQ(wide.lfs, portable.lfs) << "at " << at;
        ASSERT_EQ(CountBitsWide(portable.commas), CountBitsPortable(portable.commas));
      }
#endif
      ASSERT_EQ(CountBitsBaseline(EndsOf(portable)), CountBitsPortable(EndsOf(portable)));
    }
  }
}

#if defined(DIZ10OVA_WIDE) && defined(__GLIBC__) && !defined(__clang__)
// The tests above try the Wide path only where HasWideInstructions says it runs, so a wrong
// answer there would leave it untried; the C library's answer, which it gives in a GCC build on
// glibc, must agree with the compiler's own look at the processor. Elsewhere it is that look.
TEST(ByteScan, TheWidePathIsChosenWhereTheProcessorHasIt) {
  const bool has = __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("popcnt") != 0 &&
                   __builtin_cpu_supports("bmi") != 0 && __builtin_cpu_supports("bmi2") != 0;
  EXPECT_EQ(HasWideInstructions(), has);
}
#endif

}  // namespace
}  // namespace diz
