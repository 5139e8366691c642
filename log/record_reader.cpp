#include "log/record_reader.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "log/always_inline.h"
#include "log/byte_scan.h"
#include "log/cps.h"
#include "platform/processor.h"

namespace diz {
namespace {

// The bytes a CPS text can be followed by in the buffer and still be read as one word: WordCps
// reads kMostCpsDigits bytes from a text's first byte.
constexpr std::size_t kWordSlack = kMostCpsDigits;

const unsigned char* FindCpsEnd(const unsigned char* begin, const unsigned char* end) {
  while (begin != end && *begin != kCr && *begin != kLf) ++begin;
  return begin;
}

const unsigned char* FindComma(const unsigned char* begin, const unsigned char* end) {
  const auto* found = static_cast<const unsigned char*>(std::memchr(begin, kComma, end - begin));
  return found != nullptr ? found : end;
}

// Hands `keep` the bytes up to the end of a field and consumes that end: a comma for fields 1
// to 7, the first CR or LF for the CPS field, tallying what it consumes. False when the log
// ends first.
template <class Keep>
bool ReadField(InputFile& log, bool cps_field, LineTally* tally, Keep keep) {
  for (;;) {
    const bool fresh = log.begin() == log.end();
    if (!log.Refill()) return false;
    const unsigned char* begin = log.begin();
    const unsigned char* end = log.end();
    if (tally != nullptr && fresh) tally->Enter(begin);
    const unsigned char* stop = cps_field ? FindCpsEnd(begin, end) : FindComma(begin, end);
    keep(begin, stop - begin);
    const unsigned char* const consumed = stop != end ? stop + 1 : end;
    if (tally != nullptr) tally->Cover(consumed);
    log.Consume(consumed);
    if (stop != end) return true;
  }
}

// The last comma in front of `stop` of the record that starts at `start`, which a record of
// seven commas has. The bytes of a mapped log that shrinks turn to zeros under the reader, so
// they may no longer hold the commas the masks found: the search then ends at `start`, and the
// run ends with the failed read that the loss makes of it, never with a read out of bounds.
const unsigned char* LastComma(const unsigned char* start, const unsigned char* stop) {
  while (stop != start) {
    if (*--stop == kComma) return stop;
  }
  return start;
}

// Copies the fields and the CPS text of a record that stands whole at `begin`, its seventh
// comma at `seventh` and record.cpsLength already set. Fields whose commas are gone, where
// the bytes changed under the reader, are left empty.
void Keep(const unsigned char* begin, const unsigned char* seventh, LogRecord& record) {
  const unsigned char* const end = seventh + 1;
  for (BoundedString* field : FieldsOf(record)) {
    const unsigned char* comma = FindComma(begin, end);
    field->Clear();
    field->Append(begin, static_cast<std::size_t>(comma - begin));
    begin = comma != end ? comma + 1 : end;
  }
  const std::int64_t kept =
      record.cpsLength < kCpsTextCapacity ? record.cpsLength : kCpsTextCapacity;
  std::memcpy(record.cpsText, seventh + 1, static_cast<std::size_t>(kept));
}

}  // namespace

bool ReadWholeRecord(InputFile& log, LogRecord& record, LineTally* tally) {
  for (BoundedString* field : FieldsOf(record)) field->Clear();
  record.cpsLength = 0;
  record.cps = 0;
  for (BoundedString* field : FieldsOf(record)) {
    const bool ended =
        ReadField(log, false, tally, [field](const unsigned char* bytes, std::ptrdiff_t n) {
          field->Append(bytes, static_cast<std::size_t>(n));
        });
    if (!ended) return false;
  }
  const bool complete =
      ReadField(log, true, tally, [&record](const unsigned char* bytes, std::ptrdiff_t n) {
        if (record.cpsLength < kCpsTextCapacity) {
          const std::int64_t room = kCpsTextCapacity - record.cpsLength;
          std::memcpy(record.cpsText + record.cpsLength, bytes,
                      static_cast<std::size_t>(n < room ? n : room));
        }
        record.cpsLength += n;
      });
  record.cps = ConvertCps(record.cpsText, record.cpsLength);
  return complete;
}

namespace {

// The three ways to find the delimiters and count them, for a walk written once for all.
template <BlockMasks (*kMasks)(const unsigned char*), int (*kCount)(std::uint64_t)>
struct ScanOps {
  static BlockMasks Masks(const unsigned char* block) { return kMasks(block); }
  static int Count(std::uint64_t mask) { return kCount(mask); }
};
using PortableOps = ScanOps<ScanBlockPortable, CountBitsPortable>;
using BaselineOps = ScanOps<ScanBlockBaseline, CountBitsBaseline>;
#if defined(DIZ10OVA_WIDE)
using WideOps = ScanOps<ScanBlockWide, CountBitsWide>;
#endif

// The tally as the block walk keeps it while it is in step: where it stands and the line ends
// counted since, in registers, handed to the tally when the walk stops. Without a tally it
// does nothing.
class WalkTally {
 public:
  explicit WalkTally(LineTally* tally)
      : tally_(tally), at_(tally != nullptr ? tally->tallied() : nullptr) {}

  // Whether the byte in front of the walk's first block is a CR, as far as the tally knows:
  // where it stands at that block, that byte's line end is its to count.
  std::uint64_t cr_before() const { return tally_ != nullptr && tally_->after_cr() ? 1 : 0; }

  // Tallies the block at `block`, whose masks are `masks` and line ends `line_ends`, where the
  // tally has not been yet; false when a 0x1A there fixes the count, which stops the walk.
  template <class Ops>
  DIZ10OVA_INLINE bool Block(const unsigned char* block, const BlockMasks& masks,
                             std::uint64_t line_ends) {
    if (tally_ == nullptr) return true;
    if (at_ == block) {
      if (masks.eots != 0) {
        tally_->Advance(ends_, at_);
        tally_->Cover(block + kScanBlock);
        return false;
      }
      ends_ += Ops::Count(line_ends);
      at_ = block + kScanBlock;
      return true;
    }
    // The tally stands ahead of the block, or inside it, where the slow path left it.
    const std::uint64_t fresh = tally_->Fresh(block);
    if (fresh == 0) return true;
    if ((masks.eots & fresh) != 0) {
      tally_->Cover(block + kScanBlock);
      return false;
    }
    tally_->Advance(Ops::Count(line_ends & fresh), block + kScanBlock);
    at_ = block + kScanBlock;
    return true;
  }

  // Hands the line ends counted to the tally, unless it was fixed meanwhile.
  void Flush() {
    if (tally_ != nullptr && !tally_->fixed()) tally_->Advance(ends_, at_);
  }

 private:
  LineTally* tally_;
  const unsigned char* at_;
  std::int64_t ends_ = 0;
};

struct RecordWalk {
  // Where the record at `begin` has its seventh comma and the CR or LF that ends it, found a
  // block at a time: the seventh comma is the seventh set bit of the comma masks, the end the
  // first set bit of the end masks after it. False when the record runs to within a block and
  // the slack of a CPS word of the buffer's end.
  template <class Ops>
  DIZ10OVA_INLINE static bool Find(const unsigned char* begin, const unsigned char* end,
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

  // Converts the record from `start` to its end at `stop`, its seventh comma at `seventh`,
  // which stand whole in the buffer. When it beats `threshold` or is the `last` one wanted, it
  // is consumed, copied if it beats the threshold, and the walk stops there: true.
  DIZ10OVA_INLINE static bool TakeRecord(InputFile& log, LogRecord& record,
                                         const unsigned char* start, const unsigned char* seventh,
                                         const unsigned char* stop, Cps threshold, bool last) {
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
  // `kFullLength`, for a threshold at or above the highest speed of fewer digits than the most,
  // only texts of the most digits are looked at. With `kTally`, each block's line ends are tallied
  // from the same masks, and a block with a 0x1A not yet tallied stops the walk in front of the
  // record it is in.
  template <class Ops, bool kFullLength, bool kTally>
  DIZ10OVA_INLINE static bool WalkBlocks(InputFile& log, LineTally* tally, LogRecord& record,
                                         Cps threshold, std::int64_t count, std::int64_t* done) {
    const unsigned char* block = log.begin();
    const unsigned char* const end = log.end();
    constexpr std::size_t kBlockAndSlack = kScanBlock + kWordSlack;
    constexpr int kWindow = SpeedFilter::kWindow;
    const unsigned char* start = block;  // the first byte of the record being looked for
    int commas_before = 0;               // the record's commas in the blocks before this one
    std::uint64_t commas_back = 0;       // the commas of the block before, its last kWindow bytes
    // A record cannot end at its first byte, so a line end there is not looked at.
    std::uint64_t from_start = ~std::uint64_t{1};
    const SpeedFilter filter(threshold);
    std::int64_t read = *done;
    bool stopped = false;
    WalkTally walk_tally(kTally ? tally : nullptr);
    std::uint64_t cr_before = walk_tally.cr_before();  // the byte before this block is a CR
    while (!stopped && static_cast<std::size_t>(end - block) >= kBlockAndSlack) {
      PrefetchAhead(block);
      const BlockMasks masks = Ops::Masks(block);
      const std::uint64_t block_ends = LineEndsOf(masks, cr_before);
      if (!walk_tally.Block<Ops>(block, masks, block_ends)) break;
      std::uint64_t line_ends = block_ends & from_start;
      from_start = ~std::uint64_t{0};
      cr_before = masks.crs >> (kScanBlock - 1);
      // Bit k stands for a comma kWindow bytes before byte k, so the kWindow bits from `at` on
      // tell which of the kWindow bytes in front of a record's end are commas; the bits past
      // the 64th, for the block's last kWindow bytes, are those of `commas_past`, shifted once
      // ahead.
      const std::uint64_t commas_ahead = masks.commas << kWindow | commas_back;
      const std::uint64_t commas_past = masks.commas >> (kScanBlock - kWindow) << 1;
      commas_back = commas_past >> 1;
      // The commas below the record's first byte, so that its count in this block is the
      // count below its end less this; negative by the commas it had in earlier blocks.
      int commas_below = -commas_before;
      while (line_ends != 0) {
        const int at = std::countr_zero(line_ends);
        const int commas = Ops::Count(masks.commas & ((std::uint64_t{1} << at) - 1));
        if (commas - commas_below != kFieldCount) {
          walk_tally.Flush();
          *done = read;
          log.Consume(start);
          return false;
        }
        // Bit k of the window stands for a comma kWindow - k bytes before the end.
        const std::uint64_t window =
            kFullLength ? 0
                        : ((commas_ahead >> at) | (commas_past << (kScanBlock - 1 - at))) &
                              ((std::uint64_t{1} << kWindow) - 1);
        const bool may_beat = filter.MayBeat<kFullLength>(block + at, window);
        ++read;
        if ((may_beat || read == count) &&
            TakeRecord(log, record, start, LastComma(start, block + at), block + at, threshold,
                       read == count)) {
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
    walk_tally.Flush();
    *done = read;
    if (!stopped) log.Consume(start);
    return stopped;
  }

  // The block walk with the speed filter that suits `threshold`. Every speed beats one below
  // 0, which the table never has, so there is nothing to pass over and the walk is left out.
  template <class Ops, bool kTally>
  DIZ10OVA_INLINE static bool WalkAhead(InputFile& log, LineTally* tally, LogRecord& record,
                                        Cps threshold, std::int64_t count, std::int64_t* done) {
    if (threshold >= kHighestShorterCps) {
      return WalkBlocks<Ops, true, kTally>(log, tally, record, threshold, count, done);
    }
    if (threshold < 0) return false;
    return WalkBlocks<Ops, false, kTally>(log, tally, record, threshold, count, done);
  }

  // Tallies up to `up_to`: true when that fixes the count.
  static bool Fixes(LineTally* tally, const unsigned char* up_to) {
    tally->Cover(up_to);
    return tally->fixed();
  }

  using Step = RecordReader::Step;

  // Reads up to `count` records and stops early: after one above `threshold`, which it copies
  // into `record` (taken); in front of a record too near the end of the bytes at hand to be
  // read in place, unless it is the reading call's first (the call read `before` records
  // before this walk), which the byte reader reads, refilling the buffer as it goes, and
  // stops after; at the one the physical end cut off (setting `cut`); with `kTally`, in front
  // of the record where the tally became fixed. A record the block walk cannot take is found
  // from its own first byte, block by block when it is long. With `kTally`, the bytes either
  // takes are tallied first, so that a 0x1A among them is known before a record is read past
  // it.
  template <class Ops, bool kTally>
  DIZ10OVA_INLINE static Step Walk(InputFile& log, LineTally* tally, LogRecord& record,
                                   Cps threshold, std::int64_t count, std::int64_t before,
                                   const unsigned char** cut) {
    std::int64_t done = 0;
    while (done < count) {
      if (kTally && tally->fixed()) return {done, true, false, false};
      if (WalkAhead<Ops, kTally>(log, tally, record, threshold, count, &done)) {
        return {done, true, record.cps > threshold, false};
      }
      const unsigned char* const begin = log.begin();
      const unsigned char* seventh = nullptr;
      const unsigned char* stop = nullptr;
      const bool found = Find<Ops>(begin, log.end(), &seventh, &stop);
      if (!found && before + done > 0) return {done, true, false, true};
      if (kTally && Fixes(tally, found ? stop + 1 : log.end())) return {done, true, false, false};
      ++done;
      const std::uint64_t refills = log.refills();
      if (found) {
        TakeRecord(log, record, begin, seventh, stop, threshold, true);
      } else if (!ReadWholeRecord(log, record, kTally ? tally : nullptr)) {
        *cut = begin;
        return {done, false, false, false};
      }
      const bool refilled = log.refills() != refills;
      if (record.cps > threshold || refilled) return {done, true, record.cps > threshold, refilled};
    }
    return {done, true, false, false};
  }

#if defined(DIZ10OVA_WIDE)
  template <bool kTally>
  DIZ10OVA_WIDE_TARGET static RecordReader::Step ReadWide(InputFile& log, LineTally* tally,
                                                          LogRecord& record, Cps threshold,
                                                          std::int64_t count, std::int64_t before,
                                                          const unsigned char** cut) {
    return Walk<WideOps, kTally>(log, tally, record, threshold, count, before, cut);
  }
#endif
};

RecordReader::Scan scan_in_use = RecordReader::Scan::kWide;

}  // namespace

void RecordReader::UseScan(Scan scan) { scan_in_use = scan; }

RecordReader::RecordReader(InputFile& log, LogRecord& record, LineTally* tally)
    : log_(log),
      record_(record),
      tally_(tally),
      walk_(RecordWalk::Walk<PortableOps, false>),
      walk_tallied_(RecordWalk::Walk<PortableOps, true>) {
  const Scan scan = scan_in_use;
  if (scan != Scan::kPortable) {
    walk_ = RecordWalk::Walk<BaselineOps, false>;
    walk_tallied_ = RecordWalk::Walk<BaselineOps, true>;
  }
#if defined(DIZ10OVA_WIDE)
  if (scan == Scan::kWide && HasWideInstructions()) {
    walk_ = RecordWalk::ReadWide<false>;
    walk_tallied_ = RecordWalk::ReadWide<true>;
  }
#endif
  if (tally_ != nullptr) tally_->Enter(log.begin());
}

LineTally::Scan LineScanInUse() {
  if (scan_in_use == RecordReader::Scan::kPortable) return ScanLinesPortable;
#if defined(DIZ10OVA_WIDE)
  if (scan_in_use == RecordReader::Scan::kWide && HasWideInstructions()) return ScanLinesWide;
#endif
  return ScanLinesBaseline;
}

}  // namespace diz
