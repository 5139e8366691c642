#include "log/record_reader.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "log/byte_scan.h"
#include "log/cps.h"

#if defined(__GNUC__)
#define DIZ10OVA_INLINE [[gnu::always_inline]] inline
#else
#define DIZ10OVA_INLINE inline
#endif

namespace diz {
namespace {

// The bytes a CPS text can be followed by in the buffer and still be read as one word.
constexpr std::size_t kWordSlack = 4;

// A speed above this has four digits.
constexpr std::int16_t kFourDigitSpeeds = 999;

const unsigned char* FindCpsEnd(const unsigned char* begin, const unsigned char* end) {
  while (begin != end && *begin != kCr && *begin != kLf) ++begin;
  return begin;
}

const unsigned char* FindComma(const unsigned char* begin, const unsigned char* end) {
  const auto* found = static_cast<const unsigned char*>(std::memchr(begin, kComma, end - begin));
  return found != nullptr ? found : end;
}

// Hands `keep` the bytes up to the end of a field and consumes that end: a comma for fields 1
// to 7, the first CR or LF for the CPS field. False when the log ends first.
template <class Keep>
bool ReadField(InputFile& log, bool cps_field, Keep keep) {
  while (log.Refill()) {
    const unsigned char* begin = log.begin();
    const unsigned char* end = log.end();
    const unsigned char* stop = cps_field ? FindCpsEnd(begin, end) : FindComma(begin, end);
    keep(begin, stop - begin);
    if (stop != end) {
      log.Consume(stop + 1);
      return true;
    }
    log.Consume(end);
  }
  return false;
}

void KeepCpsText(LogRecord& record, const unsigned char* bytes, std::int64_t size) {
  if (record.cpsLength < kCpsTextCapacity) {
    const std::int64_t room = kCpsTextCapacity - record.cpsLength;
    std::memcpy(record.cpsText + record.cpsLength, bytes,
                static_cast<std::size_t>(size < room ? size : room));
  }
  record.cpsLength += size;
}

// The speed of a CPS text of `length` bytes, where 4 bytes can be read at `text`, without a
// branch: the text goes right-aligned into one word, "0"s in front, all four bytes are checked
// and weighted at once, and a text of the wrong length, with other bytes than digits or above
// the highest speed gives 0 by a mask. A fifth of a long log's texts can be such, in no order a
// branch could learn. It gives what ConvertCps gives.
DIZ10OVA_INLINE std::int16_t WordCps(const unsigned char* text, std::int64_t length) {
  const bool short_text = static_cast<std::uint64_t>(length - 1) < 4;
  // The lesser of length and 4 by a mask, which compilers otherwise turn into a branch.
  const auto all = static_cast<std::uint64_t>(length);
  const std::uint64_t used = all ^ ((all ^ 4) & (std::uint64_t{0} - std::uint64_t{all > 4}));
  const auto shift = static_cast<unsigned>(8 * (4 - used));
  const std::uint64_t bytes = std::uint64_t{text[0]} | std::uint64_t{text[1]} << 8 |
                              std::uint64_t{text[2]} << 16 | std::uint64_t{text[3]} << 24;
  const std::uint64_t w = ((bytes << shift) & 0xFFFFFFFF) | (0x30303030ULL >> (32 - shift));
  // A byte outside "0" to "9" sets its top bit in w, in w - "0", or in w + (0x80 - ":").
  const bool digits_only = ((w | (w - 0x30303030) | (w + 0x46464646)) & 0x80808080) == 0;
  const std::uint64_t digits = w - 0x30303030;  // the first digit in the lowest byte
  const std::uint64_t pairs = (digits * 10 + (digits >> 8)) & 0x00FF00FF;
  const std::uint64_t cps = (pairs & 0xFF) * 100 + (pairs >> 16);
  const bool kept = short_text && digits_only && cps <= static_cast<std::uint64_t>(kHighestCps);
  return static_cast<std::int16_t>(cps & (std::uint64_t{0} - std::uint64_t{kept}));
}

// The last four bytes in front of `stop` as a word, the byte nearest `stop` lowest, so that
// for four digits word order is number order.
DIZ10OVA_INLINE std::uint32_t LastFour(const unsigned char* stop) {
  std::uint32_t word = 0;
  std::memcpy(&word, stop - 4, sizeof word);
  if constexpr (std::endian::native == std::endian::little) {
    word = word >> 24 | (word >> 8 & 0xFF00) | (word << 8 & 0xFF0000) | word << 24;
  }
  return word;
}

// The word of the speed `cps`, from 0 to 9999, as LastFour gives it for its four digits.
std::uint32_t SpeedWord(int cps) {
  std::uint32_t word = 0;
  for (int unit = 1000; unit > 0; unit /= 10) {
    word = word << 8 | static_cast<std::uint32_t>('0' + cps / unit % 10);
  }
  return word;
}

// Tells from the last bytes of a CPS text whether its speed may beat a threshold, so that
// only such texts are converted: most of a long log's are too slow by their bytes alone.
class SpeedFilter {
 public:
  explicit SpeedFilter(std::int16_t threshold)
      : threshold_word_(SpeedWord(threshold)), highest_word_(SpeedWord(kHighestCps)) {}

  // The text ends at `stop`. With `kFourDigits`, for a threshold of 999 or more: a faster
  // speed is four digits, so its seventh comma stands 5 bytes before the end and its word,
  // the last four bytes, lies above the threshold's and at most at the highest speed's.
  // Otherwise `window` tells which of the five bytes before the end are commas, bit 0 the
  // farthest: a text of 1 to 4 bytes has its last comma 2 to 5 bytes before the end, none
  // after, and may beat the threshold only if its word, "0"s in front, does.
  template <bool kFourDigits>
  DIZ10OVA_INLINE bool MayBeat(const unsigned char* stop, std::uint64_t window) const {
    if constexpr (kFourDigits) {
      return (stop[-5] == kComma) &
             (LastFour(stop) - threshold_word_ - 1 < highest_word_ - threshold_word_);
    }
    const auto kept_bits = static_cast<unsigned>(std::countl_zero(window | 1) - 59) * 8;
    const std::uint64_t kept = 0xFFFFFFFFULL >> (32 - kept_bits);
    const std::uint64_t word = (LastFour(stop) & kept) | (0x30303030 & ~kept);
    const std::uint64_t short_text = std::uint64_t{0} - std::uint64_t{window - 1 < 15};
    return (word & short_text) > threshold_word_;
  }

 private:
  std::uint32_t threshold_word_;
  std::uint32_t highest_word_;
};

// The last comma in front of `stop`, which a record of seven commas has.
const unsigned char* LastComma(const unsigned char* stop) {
  while (*--stop != kComma) {
  }
  return stop;
}

// Copies the fields and the CPS text of a record that stands whole at `begin`, its seventh
// comma at `seventh` and record.cpsLength already set.
void Keep(const unsigned char* begin, const unsigned char* seventh, LogRecord& record) {
  for (BoundedString* field : FieldsOf(record)) {
    const unsigned char* comma = FindComma(begin, seventh + 1);
    field->Clear();
    field->Append(begin, static_cast<std::size_t>(comma - begin));
    begin = comma + 1;
  }
  const std::int64_t kept =
      record.cpsLength < kCpsTextCapacity ? record.cpsLength : kCpsTextCapacity;
  std::memcpy(record.cpsText, seventh + 1, static_cast<std::size_t>(kept));
}

}  // namespace

bool ReadWholeRecord(InputFile& log, LogRecord& record) {
  for (BoundedString* field : FieldsOf(record)) field->Clear();
  record.cpsLength = 0;
  record.cps = 0;
  for (BoundedString* field : FieldsOf(record)) {
    const bool ended = ReadField(log, false, [field](const unsigned char* bytes, std::ptrdiff_t n) {
      if (!field->full()) field->Append(bytes, static_cast<std::size_t>(n));
    });
    if (!ended) return false;
  }
  const bool complete = ReadField(
      log, true,
      [&record](const unsigned char* bytes, std::ptrdiff_t n) { KeepCpsText(record, bytes, n); });
  record.cps = ConvertCps(record.cpsText, record.cpsLength);
  return complete;
}

// The three ways to find the delimiters and count them, for a walk written once for all.
struct PortableOps {
  static BlockMasks Masks(const unsigned char* block) { return ScanBlockScalar(block); }
  static int Count(std::uint64_t mask) { return CountBitsPortable(mask); }
};
struct VectorOps {
  static BlockMasks Masks(const unsigned char* block) { return ScanBlock(block); }
  static int Count(std::uint64_t mask) { return CountBits(mask); }
};
#if defined(DIZ10OVA_WIDE)
struct WideOps {
  DIZ10OVA_WIDE_TARGET static BlockMasks Masks(const unsigned char* block) {
    return ScanBlockWide(block);
  }
  DIZ10OVA_WIDE_TARGET static int Count(std::uint64_t mask) { return CountBitsWide(mask); }
};
#endif

struct RecordWalk {
  // Where the record at `begin` has its seventh comma and the CR or LF that ends it, found a
  // block at a time: the seventh comma is the seventh set bit of the comma masks, the end the
  // first set bit of the end masks after it. False when the record runs to within a block and
  // the slack of a CPS word of the buffer's end.
  template <class Ops>
  DIZ10OVA_INLINE static bool Locate(const unsigned char* begin, const unsigned char* end,
                                     const unsigned char** seventh, const unsigned char** stop) {
    const auto all = ~std::uint64_t{0};
    const unsigned char* block = begin;
    BlockMasks masks;
    int wanted = kFieldCount;
    for (;; block += kScanBlock) {
      if (static_cast<std::size_t>(end - block) < kScanBlock + kWordSlack) return false;
      masks = Ops::Masks(block);
      const int seen = Ops::Count(masks.commas);
      if (seen >= wanted) break;
      wanted -= seen;
    }
    std::uint64_t commas = masks.commas;
    for (int k = 1; k < wanted; ++k) commas &= commas - 1;
    *seventh = block + std::countr_zero(commas);
    const auto after = static_cast<unsigned>(*seventh + 1 - block);
    std::uint64_t ends = after < kScanBlock ? EndsOf(masks) & (all << after) : 0;
    while (ends == 0) {
      block += kScanBlock;
      if (static_cast<std::size_t>(end - block) < kScanBlock + kWordSlack) return false;
      ends = EndsOf(Ops::Masks(block));
    }
    *stop = block + std::countr_zero(ends);
    return true;
  }

  // A record of a common size stands within the 64 bytes from its first byte, whose masks are
  // `view`, so its end is their first CR or LF from the eighth byte on (the earliest a CPS
  // field can end), with at least seven commas in front of it. With exactly seven, the usual
  // case, the seventh is the last of them. False for any other record.
  template <class Ops>
  DIZ10OVA_INLINE static bool FindInView(const BlockMasks& view, const unsigned char* begin,
                                         const unsigned char** seventh,
                                         const unsigned char** stop) {
    const std::uint64_t ends = EndsOf(view) & (~std::uint64_t{0} << kFieldCount);
    if (ends == 0) return false;
    const int at = std::countr_zero(ends);
    std::uint64_t commas = view.commas & ((std::uint64_t{1} << at) - 1);
    const int seen = Ops::Count(commas);
    if (seen < kFieldCount) return false;
    if (seen == kFieldCount) {
      *seventh = begin + (kScanBlock - 1 - std::countl_zero(commas));
    } else {
      for (int k = 1; k < kFieldCount; ++k) commas &= commas - 1;
      *seventh = begin + std::countr_zero(commas);
    }
    *stop = begin + at;
    return true;
  }

  // Converts the record from `start` to its end at `stop`, which stand whole in the buffer.
  // When it beats `threshold` or is the `last` one wanted, it is consumed, copied if it beats
  // the threshold, and the walk stops there: true.
  static bool TakeRecord(InputFile& log, LogRecord& record, const unsigned char* start,
                         const unsigned char* stop, std::int16_t threshold, bool last) {
    const unsigned char* const seventh = LastComma(stop);
    record.cpsLength = stop - (seventh + 1);
    record.cps = WordCps(seventh + 1, record.cpsLength);
    if (record.cps <= threshold && !last) return false;
    if (record.cps > threshold) Keep(start, seventh, record);
    log.Consume(stop + 1);
    return true;
  }

  // The records while a whole block, and the slack of a CPS word, stand from the current one
  // to the buffer's end, a block at a time. A record ends at the first line end after its
  // first byte when exactly seven commas stand in front of that end: then no field holds a CR
  // or LF, and the CPS text runs from the last of those commas to that end. The line ends of a
  // block are its CRs and the LFs that no CR directly precedes, so each record of the block is
  // found from masks computed once for the block and from no other record's result. Stops in
  // front of a record it cannot find so, after the `count`-th record or after one above
  // `threshold`, which it copies; true when it stopped for one of the last two. With
  // `kFourDigits`, for a threshold of 999 or more, only four-digit texts are looked at.
  template <class Ops, bool kFourDigits>
  DIZ10OVA_INLINE static bool WalkBlocks(InputFile& log, LogRecord& record, std::int16_t threshold,
                                         std::int64_t count, std::int64_t* done) {
    const unsigned char* block = log.begin();
    const unsigned char* const end = log.end();
    constexpr std::size_t kBlockAndSlack = kScanBlock + kWordSlack;
    const unsigned char* start = block;  // the first byte of the record being looked for
    int commas_before = 0;               // the record's commas in the blocks before this one
    std::uint64_t commas_back = 0;       // the commas of the block before, its last five bytes
    std::uint64_t cr_before = 0;         // the byte before this block is a CR
    // A record cannot end at its first byte, so a line end there is not looked at.
    std::uint64_t from_start = ~std::uint64_t{1};
    const SpeedFilter filter(threshold);
    std::int64_t read = *done;
    bool stopped = false;
    while (!stopped && static_cast<std::size_t>(end - block) >= kBlockAndSlack) {
      PrefetchAhead(block);
      const BlockMasks masks = Ops::Masks(block);
      std::uint64_t line_ends =
          (masks.crs | (masks.lfs & ~((masks.crs << 1) | cr_before))) & from_start;
      from_start = ~std::uint64_t{0};
      cr_before = masks.crs >> (kScanBlock - 1);
      // Bit k stands for a comma five bytes before byte k, so the five bits from `at` on tell
      // which of the five bytes in front of a record's end are commas; the bits past the
      // 64th, for the block's last five bytes, are those of `commas_past`, shifted once ahead.
      const std::uint64_t commas_ahead = masks.commas << 5 | commas_back;
      const std::uint64_t commas_past = masks.commas >> (kScanBlock - 5) << 1;
      commas_back = commas_past >> 1;
      // The commas below the record's first byte, so that its count in this block is the
      // count below its end less this; negative by the commas it had in earlier blocks.
      int commas_below = -commas_before;
      while (line_ends != 0) {
        const int at = std::countr_zero(line_ends);
        const int commas = Ops::Count(masks.commas & ((std::uint64_t{1} << at) - 1));
        if (commas - commas_below != kFieldCount) {
          *done = read;
          log.Consume(start);
          return false;
        }
        // Bit k of the window stands for a comma 5 - k bytes before the end.
        const std::uint64_t window =
            kFourDigits ? 0
                        : ((commas_ahead >> at) | (commas_past << (kScanBlock - 1 - at))) & 0x1F;
        const bool may_beat = filter.MayBeat<kFourDigits>(block + at, window);
        ++read;
        if ((may_beat || read == count) &&
            TakeRecord(log, record, start, block + at, threshold, read == count)) {
          stopped = true;
          break;
        }
        start = block + at + 1;
        commas_below = commas;
        line_ends &= line_ends - 1;
      }
      commas_before = Ops::Count(masks.commas) - commas_below;
      if (commas_before > kFieldCount) break;
      block += kScanBlock;
    }
    *done = read;
    if (!stopped) log.Consume(start);
    return stopped;
  }

  // The block walk with the speed filter that suits `threshold`. Every speed beats one below
  // 0, which the table never has, so there is nothing to pass over and the walk is left out.
  template <class Ops>
  DIZ10OVA_INLINE static bool WalkAhead(InputFile& log, LogRecord& record, std::int16_t threshold,
                                        std::int64_t count, std::int64_t* done) {
    if (threshold >= kFourDigitSpeeds) {
      return WalkBlocks<Ops, true>(log, record, threshold, count, done);
    }
    if (threshold < 0) return false;
    return WalkBlocks<Ops, false>(log, record, threshold, count, done);
  }

  // Reads records as RecordReader::ReadRecords describes. A record the block walk cannot take
  // is found from its own first byte, block by block when it is long, and one that runs near
  // the buffer's end goes to the byte reader, which refills the buffer as it goes and handles
  // the physical end.
  template <class Ops>
  DIZ10OVA_INLINE static std::int64_t Walk(RecordReader& reader, LogRecord& record,
                                           std::int16_t threshold, std::int64_t count,
                                           bool* complete) {
    InputFile& log = reader.log_;
    std::int64_t done = 0;
    while (done < count) {
      if (WalkAhead<Ops>(log, record, threshold, count, &done)) return done;
      const unsigned char* const begin = log.begin();
      const unsigned char* const end = log.end();
      const unsigned char* seventh = nullptr;
      const unsigned char* stop = nullptr;
      const bool found = (static_cast<std::size_t>(end - begin) >= kScanBlock + kWordSlack &&
                          FindInView<Ops>(Ops::Masks(begin), begin, &seventh, &stop)) ||
                         Locate<Ops>(begin, end, &seventh, &stop);
      ++done;
      if (!found) {
        *complete = ReadWholeRecord(log, record);
        if (!*complete || record.cps > threshold) return done;
        continue;
      }
      record.cpsLength = stop - (seventh + 1);
      record.cps = WordCps(seventh + 1, record.cpsLength);
      log.Consume(stop + 1);
      if (record.cps > threshold) {
        Keep(begin, seventh, record);
        return done;
      }
    }
    return done;
  }

#if defined(DIZ10OVA_WIDE)
  DIZ10OVA_WIDE_TARGET static std::int64_t ReadWide(RecordReader& reader, LogRecord& record,
                                                    std::int16_t threshold, std::int64_t count,
                                                    bool* complete) {
    return Walk<WideOps>(reader, record, threshold, count, complete);
  }
#endif

  template <class Ops>
  static std::int64_t Read(RecordReader& reader, LogRecord& record, std::int16_t threshold,
                           std::int64_t count, bool* complete) {
    return Walk<Ops>(reader, record, threshold, count, complete);
  }
};

RecordReader::RecordReader(InputFile& log, Scan scan)
    : log_(log), read_(RecordWalk::Read<PortableOps>) {
  if (scan != Scan::kPortable) read_ = RecordWalk::Read<VectorOps>;
#if defined(DIZ10OVA_WIDE)
  if (scan == Scan::kFastest && HasWideScan()) read_ = RecordWalk::ReadWide;
#endif
}

}  // namespace diz
