// The CPS rule: a record's CPS text is its speed when it is 1 to kMostCpsDigits decimal digits
// and at most kHighestCps, and 0 otherwise, the speed of a transfer that never enters the
// table. Here in the plain form, in a branch-free form for the record walk, and as the test
// that tells from the last bytes of a text whether its speed can beat the table's tenth; the
// last two follow the rule in log/log_format.h.
#ifndef DIZ10OVA_LOG_CPS_H_
#define DIZ10OVA_LOG_CPS_H_

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "log/always_inline.h"
#include "log/log_format.h"

namespace diz {

consteval std::int64_t TenTo(int power) {
  std::int64_t value = 1;
  for (int k = 0; k < power; ++k) value *= 10;
  return value;
}

// The highest speed of fewer digits than the most: a speed above it has kMostCpsDigits.
constexpr Cps kHighestShorterCps = static_cast<Cps>(TenTo(kMostCpsDigits - 1) - 1);

// WordCps, LastDigits and SpeedFilter hold a CPS text of the most digits in one word, and
// SpeedFilter reads the byte in front of such a text: all are in front of the record's end,
// as a record has kFieldCount commas.
using CpsWord = std::conditional_t<kMostCpsDigits <= 4, std::uint32_t, std::uint64_t>;
static_assert(kMostCpsDigits >= 1 && kMostCpsDigits < kFieldCount,
              "the record walk reads a CPS text of the most digits and its comma in one look");
static_assert(kHighestCps > 0 && kHighestCps < TenTo(kMostCpsDigits),
              "the highest speed is a CPS text of at most kMostCpsDigits digits");

inline Cps ConvertCps(const unsigned char* text, std::int64_t length) {
  if (length < 1 || length > kMostCpsDigits) return 0;
  std::int32_t cps = 0;
  for (std::int64_t k = 0; k < length; ++k) {
    const int digit = text[k] - '0';
    if (digit < 0 || digit > 9) return 0;
    cps = cps * 10 + digit;
  }
  return cps > kHighestCps ? Cps{0} : static_cast<Cps>(cps);
}

// `value` in each lane of `lane` bytes of the lowest `bytes` bytes of a word.
consteval std::uint64_t Lanes(std::uint64_t value, int lane, int bytes) {
  std::uint64_t word = value;
  for (int at = lane; at < bytes; at += lane) word |= value << 8 * at;
  return word;
}

constexpr std::uint32_t ByteSwap(std::uint32_t word) {
  return word >> 24 | (word >> 8 & 0xFF00) | (word << 8 & 0xFF0000) | word << 24;
}
constexpr std::uint64_t ByteSwap(std::uint64_t word) {
  return std::uint64_t{ByteSwap(static_cast<std::uint32_t>(word))} << 32 |
         ByteSwap(static_cast<std::uint32_t>(word >> 32));
}

// The kMostCpsDigits bytes at `bytes` as a word, the first lowest.
DIZ10OVA_INLINE CpsWord LoadDigits(const unsigned char* bytes) {
  CpsWord word = 0;
  std::memcpy(&word, bytes, kMostCpsDigits);
  if constexpr (std::endian::native == std::endian::big) word = ByteSwap(word);
  return word;
}

// ConvertCps for a text of `length` bytes where kMostCpsDigits bytes can be read at `text`,
// without a branch: the text goes right-aligned into one word, "0"s in front, all its bytes
// are checked and weighted at once, and a text of the wrong length, with other bytes than
// digits or above the highest speed gives 0 by a mask. A fifth of a long log's texts can be
// such, in no order a branch could learn.
DIZ10OVA_INLINE Cps WordCps(const unsigned char* text, std::int64_t length) {
  constexpr int kBytes = sizeof(CpsWord);
  constexpr auto kMost = static_cast<std::uint64_t>(kMostCpsDigits);
  constexpr std::uint64_t kZeros = Lanes('0', 1, kBytes);
  const bool short_text = static_cast<std::uint64_t>(length - 1) < kMost;
  // The lesser of length and kMost by a mask, which compilers otherwise turn into a branch.
  const auto all = static_cast<std::uint64_t>(length);
  const std::uint64_t used =
      all ^ ((all ^ kMost) & (std::uint64_t{0} - std::uint64_t{all > kMost}));
  // The text at the word's top, the bytes after it pushed out, "0"s below it: the first digit
  // of the number in the lowest byte.
  const std::uint64_t top = std::uint64_t{LoadDigits(text)} << 8 * (kBytes - kMost);
  const std::uint64_t w =
      ((top << 8 * (kMost - used)) & Lanes(0xFF, 1, kBytes)) | (kZeros >> 8 * used);
  // A byte outside "0" to "9" sets its top bit in w, in w - "0", or in w + (0x80 - ":").
  const bool digits_only =
      ((w | (w - kZeros) | (w + Lanes(0x80 - ':', 1, kBytes))) & Lanes(0x80, 1, kBytes)) == 0;
  // Neighbouring digits joined into numbers of two digits, then of four, then of eight, each
  // in the lower half of its lane.
  std::uint64_t cps = w - kZeros;
  cps = (cps * 10 + (cps >> 8)) & Lanes(0xFF, 2, kBytes);
  cps = (cps * 100 + (cps >> 16)) & Lanes(0xFFFF, 4, kBytes);
  if constexpr (kBytes == 8) cps = (cps * 10000 + (cps >> 32)) & Lanes(0xFFFFFFFF, 8, kBytes);
  const bool kept = short_text && digits_only && cps <= static_cast<std::uint64_t>(kHighestCps);
  return static_cast<Cps>(cps & (std::uint64_t{0} - std::uint64_t{kept}));
}

// The kMostCpsDigits bytes in front of `stop` as a word, the byte nearest `stop` lowest, so
// that for digits word order is number order.
DIZ10OVA_INLINE CpsWord LastDigits(const unsigned char* stop) {
  return static_cast<CpsWord>(ByteSwap(LoadDigits(stop - kMostCpsDigits)) >>
                              8 * (sizeof(CpsWord) - kMostCpsDigits));
}

// The word of the speed `cps`, of at most kMostCpsDigits digits, as LastDigits gives it for
// its digits, "0"s in front.
constexpr CpsWord SpeedWord(int cps) {
  CpsWord word = 0;
  for (auto unit = static_cast<int>(TenTo(kMostCpsDigits - 1)); unit > 0; unit /= 10) {
    word = static_cast<CpsWord>(word << 8 | static_cast<CpsWord>('0' + cps / unit % 10));
  }
  return word;
}

// Tells from the last bytes of a CPS text whether its speed may beat a threshold, so that
// only such texts are converted: most of a long log's are too slow by their bytes alone.
class SpeedFilter {
 public:
  // The bytes in front of a text's end whose commas tell a text of up to kMostCpsDigits bytes
  // its length.
  static constexpr int kWindow = kMostCpsDigits + 1;

  explicit SpeedFilter(Cps threshold)
      : threshold_word_(SpeedWord(threshold)), highest_word_(SpeedWord(kHighestCps)) {}

  // The text ends at `stop`. With `kFullLength`, for a threshold at or above
  // kHighestShorterCps: a faster speed has kMostCpsDigits digits, so its seventh comma stands
  // kWindow bytes before the end and its word, the last bytes, lies above the threshold's and
  // at most at the highest speed's. Otherwise `window` tells which of the kWindow bytes before
  // the end are commas, bit 0 the farthest: a text of 1 to kMostCpsDigits bytes has its last
  // comma 2 to kWindow bytes before the end, none after, and may beat the threshold only if
  // its word, "0"s in front, does.
  template <bool kFullLength>
  DIZ10OVA_INLINE bool MayBeat(const unsigned char* stop, std::uint64_t window) const {
    if constexpr (kFullLength) {
      return (stop[-kWindow] == kComma) &
             (LastDigits(stop) - threshold_word_ - 1 < highest_word_ - threshold_word_);
    }
    constexpr auto kBits = static_cast<unsigned>(8 * kMostCpsDigits);
    const auto kept_bits = static_cast<unsigned>(std::countl_zero(window | 1) - (64 - kWindow)) * 8;
    const std::uint64_t kept = Lanes(0xFF, 1, kMostCpsDigits) >> (kBits - kept_bits);
    const std::uint64_t word = (LastDigits(stop) & kept) | (Lanes('0', 1, kMostCpsDigits) & ~kept);
    const std::uint64_t short_text =
        std::uint64_t{0} - std::uint64_t{window - 1 < (std::uint64_t{1} << kMostCpsDigits) - 1};
    return (word & short_text) > threshold_word_;
  }

 private:
  CpsWord threshold_word_;
  CpsWord highest_word_;
};

}  // namespace diz

#endif  // DIZ10OVA_LOG_CPS_H_
