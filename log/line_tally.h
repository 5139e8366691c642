// The lines the bytes read so far hold, up to the first 0x1A, which fixes the count n: the
// line-count pass's, and the one kept while the log is read once. A record ends at a line end
// of its own, so until that 0x1A every record read is one of the first n lines' and the count
// is not needed; from there on it bounds the pass as the line-count pass would.
#ifndef DIZ10OVA_LOG_LINE_TALLY_H_
#define DIZ10OVA_LOG_LINE_TALLY_H_

#include <cstddef>
#include <cstdint>

#include "log/byte_scan.h"

namespace diz {

class LineTally {
 public:
  using Scan = LineScan (*)(const unsigned char* begin, const unsigned char* end);

  // The tally of the log from its start, or, with `before`, of a part of it that begins after
  // the byte `before`: a LF first is then part of a CR's line end, and a 0x1A first ends a line
  // only after a byte that is inside one.
  explicit LineTally(Scan scan, int before = -1) : scan_(scan), last_(before) {}

  // The bytes from `chunk` on are a fresh chunk of the log, none of them tallied yet.
  void Enter(const unsigned char* chunk) { tallied_ = chunk; }

  // Tallies the bytes from where the tally stands up to `up_to`, of the same chunk, or to the
  // first 0x1A among them, which fixes the count.
  void Cover(const unsigned char* up_to) {
    if (fixed_ || up_to <= tallied_) return;
    const LineScan scan = scan_(tallied_, up_to);
    ends_ += scan.ends - (after_cr() && *tallied_ == kLf ? 1 : 0);
    if (scan.stop != tallied_) last_ = scan.stop[-1];
    tallied_ = scan.stop;
    fixed_ = scan.stop != up_to;
  }

  // The first byte not tallied yet; the bytes before it in the chunk are.
  const unsigned char* tallied() const { return tallied_; }

  // The bits of the 64-byte block at `block` that stand for bytes not tallied yet: the block
  // walk tallies a block as it reads its masks, where the tally has not been before.
  std::uint64_t Fresh(const unsigned char* block) const {
    const auto skip = static_cast<std::size_t>(tallied_ - block);
    return skip < kScanBlock ? ~std::uint64_t{0} << skip : 0;
  }

  // Tallies the bytes from where the tally stands to `to`, further on in the chunk, which hold
  // `ends` line ends and no 0x1A; the walk counts them from its masks as it goes and hands them
  // over here.
  void Advance(std::int64_t ends, const unsigned char* to) {
    if (to == tallied_) return;
    ends_ += ends;
    last_ = to[-1];
    tallied_ = to;
  }

  // Whether the last byte tallied is a CR, whose LF, if one comes next, ends no line.
  bool after_cr() const { return last_ == kCr; }

  // The physical end is reached: every byte is tallied, and the count is fixed.
  void Finish() { fixed_ = true; }

  bool fixed() const { return fixed_; }
  // The line ends tallied, and whether the last byte tallied is inside a line.
  std::int64_t ends() const { return ends_; }
  bool open_line() const { return last_ >= 0 && last_ != kCr && last_ != kLf; }
  // The line count n, once fixed.
  std::int64_t lines() const { return ends_ + (open_line() ? 1 : 0); }

 private:
  Scan scan_;
  const unsigned char* tallied_ = nullptr;
  std::int64_t ends_ = 0;
  int last_;  // the last byte tallied, or the one in front of the first; -1 for none
  bool fixed_ = false;
};

}  // namespace diz

#endif  // DIZ10OVA_LOG_LINE_TALLY_H_
