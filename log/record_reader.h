// The record pass: fills a LogRecord from the next bytes of the log and sets its cps.
#ifndef DIZ10OVA_LOG_RECORD_READER_H_
#define DIZ10OVA_LOG_RECORD_READER_H_

#include <bit>
#include <cstddef>
#include <cstdint>

#include "log/byte_scan.h"
#include "log/cps.h"
#include "log/log_record.h"
#include "platform/input_file.h"

namespace diz {

// Reads one record: seven fields, each ended by a comma, then the CPS text, ended by CR.
// Returns false when the physical end of the log ended it instead; the record is then still
// filled as far as it got, and keeps its speed only if its CPS field had begun.
bool ReadRecord(InputFile& log, LogRecord& record);

// The same record, the same result, the same cps and cpsLength, but the fields and cpsText are
// copied only when cps is above `threshold`, the speed a record must beat to enter the table;
// otherwise they may still hold bytes of an earlier record. Most records of a long log are
// slower than rank 10, and for them the reader only looks for the delimiters.
inline bool ReadRecord(InputFile& log, LogRecord& record, std::int16_t threshold);

// The threshold reader on the portable byte scan alone, without the vector instructions.
bool ReadRecordPortable(InputFile& log, LogRecord& record, std::int16_t threshold);

// The threshold reader's common case is inline, so that the record pass's loop makes no call
// for a record that cannot enter the table; everything else is in record_reader.cpp.
namespace record_reader {

constexpr int kFieldCount = 7;

// The speed of a CPS text of `length` bytes, where 4 bytes can be read at `text`, without a
// branch per byte: the text goes right-aligned into one word, "0"s in front, and all four bytes
// are checked and weighted at once. It gives what ConvertCps gives.
inline std::int16_t WordCps(const unsigned char* text, std::int64_t length) {
  if (static_cast<std::uint64_t>(length - 1) > 3) return 0;
  const std::uint64_t word = std::uint64_t{text[0]} | std::uint64_t{text[1]} << 8 |
                             std::uint64_t{text[2]} << 16 | std::uint64_t{text[3]} << 24;
  const auto shift = static_cast<unsigned>(8 * (4 - length));
  const std::uint64_t w = ((word << shift) & 0xFFFFFFFF) | (0x30303030ULL >> (32 - shift));
  // A byte outside "0" to "9" sets its top bit in w, in w - "0", or in w + (0x80 - ":").
  if (((w | (w - 0x30303030) | (w + 0x46464646)) & 0x80808080) != 0) return 0;
  const std::uint64_t digits = w - 0x30303030;  // the first digit in the lowest byte
  const std::uint64_t pairs = (digits * 10 + (digits >> 8)) & 0x00FF00FF;
  const auto cps = static_cast<std::int16_t>((pairs & 0xFF) * 100 + (pairs >> 16));
  return cps > kHighestCps ? std::int16_t{0} : cps;
}

// Copies the fields and the CPS text of a record that stands whole at `begin` and can enter the
// table; its seventh comma is at `seventh`. Returns true, the record being complete.
bool Keep(const unsigned char* begin, const unsigned char* seventh, LogRecord& record);

// A record longer than a block, or one that comes within a block of the buffer's end.
template <class Scan>
bool ReadLongRecord(InputFile& log, LogRecord& record, std::int16_t threshold);

// A record of a common size stands within its first 64-byte block, so its CR is the block's
// first CR, with at least seven commas in front of it. Where the next record starts depends
// only on finding that CR, so the next record can be looked at while this one's commas are
// still being counted.
template <class Scan>
inline bool ReadRecordFast(InputFile& log, LogRecord& record, std::int16_t threshold) {
  const unsigned char* const begin = log.begin();
  // The block, and the four bytes WordCps reads from a CPS text that ends in it.
  if (static_cast<std::size_t>(log.end() - begin) >= kScanBlock + 4) {
    const std::uint64_t crs = Scan::Crs(begin);
    if (crs != 0) {
      const int at = std::countr_zero(crs);
      std::uint64_t commas = Scan::Commas(begin) & ((std::uint64_t{1} << at) - 1);
      for (int k = 1; k < kFieldCount; ++k) commas &= commas - 1;
      if (commas != 0) {
        const unsigned char* const seventh = begin + std::countr_zero(commas);
        const unsigned char* const cr = begin + at;
        record.cpsLength = cr - (seventh + 1);
        record.cps = WordCps(seventh + 1, record.cpsLength);
        log.Consume(cr + 1);
        return record.cps > threshold ? Keep(begin, seventh, record) : true;
      }
    }
  }
  return ReadLongRecord<Scan>(log, record, threshold);
}

}  // namespace record_reader

inline bool ReadRecord(InputFile& log, LogRecord& record, std::int16_t threshold) {
  return record_reader::ReadRecordFast<VectorScan>(log, record, threshold);
}

}  // namespace diz

#endif  // DIZ10OVA_LOG_RECORD_READER_H_
