// The CPS rule: a record's CPS text is its speed when it is 1 to 4 decimal digits and at most
// kHighestCps, and 0 otherwise, the speed of a transfer that never enters the table. Here in
// the plain form, in a branch-free form for the record walk, and as the test that tells from
// the last bytes of a text whether its speed can beat the table's tenth.
#ifndef DIZ10OVA_LOG_CPS_H_
#define DIZ10OVA_LOG_CPS_H_

#include <bit>
#include <cstdint>
#include <cstring>

#include "log/always_inline.h"
#include "log/log_format.h"

namespace diz {

// The highest speed of three digits: a speed above it has four.
constexpr Cps kHighestThreeDigitCps = 999;
// WordCps, LastFour and SpeedFilter hold a CPS text in one 32-bit word.
static_assert(kMostCpsDigits == 4 && kHighestCps > kHighestThreeDigitCps,
              "a CPS text of other lengths needs a wider word here");

Cps ConvertCps(const unsigned char* text, std::int64_t length);

// ConvertCps for a text of `length` bytes where 4 bytes can be read at `text`, without a
// branch: the text goes right-aligned into one word, "0"s in front, all four bytes are checked
// and weighted at once, and a text of the wrong length, with other bytes than digits or above
// the highest speed gives 0 by a mask. A fifth of a long log's texts can be such, in no order a
// branch could learn.
DIZ10OVA_INLINE Cps WordCps(const unsigned char* text, std::int64_t length) {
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
  return static_cast<Cps>(cps & (std::uint64_t{0} - std::uint64_t{kept}));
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
constexpr std::uint32_t SpeedWord(int cps) {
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
  explicit SpeedFilter(Cps threshold)
      : threshold_word_(SpeedWord(threshold)), highest_word_(SpeedWord(kHighestCps)) {}

  // The text ends at `stop`. With `kFourDigits`, for a threshold above kHighestThreeDigitCps:
  // a faster speed is four digits, so its seventh comma stands 5 bytes before the end and its
  // word, the last four bytes, lies above the threshold's and at most at the highest speed's.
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

}  // namespace diz

#endif  // DIZ10OVA_LOG_CPS_H_
