#include "output/percentage.h"

namespace diz {
namespace {

constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;

// A positive number significand * 2^-scale, the significand's top bit set.
struct Extended {
  std::uint64_t significand;
  int scale;
};

// Rounds the significand up by one unit for the bits cut off below it: `half` the first of them,
// `sticky` whether any other was set. Nearest, an exact half to even.
Extended Round(Extended value, bool half, bool sticky) {
  if (half && (sticky || (value.significand & 1) != 0)) {
    ++value.significand;
    if (value.significand == 0) {
      value.significand = kTopBit;
      --value.scale;
    }
  }
  return value;
}

// i / n for 1 <= i < n, by long division one bit at a time until the quotient's top bit is set:
// the remainder stays below n, so doubling it never overflows.
Extended Quotient(std::uint64_t i, std::uint64_t n) {
  std::uint64_t remainder = i;
  int scale = 0;
  std::uint64_t quotient = 0;
  while ((quotient & kTopBit) == 0) {
    remainder <<= 1;
    ++scale;
    quotient <<= 1;
    if (remainder >= n) {
      remainder -= n;
      quotient |= 1;
    }
  }
  remainder <<= 1;
  const bool half = remainder >= n;
  if (half) remainder -= n;
  return Round({quotient, scale}, half, remainder != 0);
}

Extended TimesHundred(Extended value) {
  // The product in two words, from the significand's halves: each times 100 fits in 64 bits.
  const std::uint64_t low_half = (value.significand & 0xFFFFFFFF) * 100;
  const std::uint64_t middle = (value.significand >> 32) * 100 + (low_half >> 32);
  const std::uint64_t high = middle >> 32;
  const std::uint64_t low = (middle << 32) | (low_half & 0xFFFFFFFF);
  // The product is at least 100 * 2^63, so its high word is never 0 and has under 8 bits: the
  // shift is at least 1.
  int shift = 1;
  while ((high >> shift) != 0) ++shift;
  const std::uint64_t kept = (high << (64 - shift)) | (low >> shift);
  const bool half = ((low >> (shift - 1)) & 1) != 0;
  const bool sticky = (low & ((std::uint64_t{1} << (shift - 1)) - 1)) != 0;
  return Round({kept, value.scale - shift}, half, sticky);
}

// The nearest integer, an exact half to even. The scale is at least 56 here, as the value is
// at most 100.
int Nearest(Extended value) {
  if (value.scale > 64) return 0;  // below one half
  if (value.scale == 64) return value.significand > kTopBit ? 1 : 0;
  const std::uint64_t whole = value.significand >> value.scale;
  const std::uint64_t fraction = value.significand & ((std::uint64_t{1} << value.scale) - 1);
  const std::uint64_t half = std::uint64_t{1} << (value.scale - 1);
  const bool up = fraction > half || (fraction == half && (whole & 1) != 0);
  return static_cast<int>(whole + (up ? 1 : 0));
}

}  // namespace

int Percentage(std::int64_t i, std::int64_t n) {
  // Outside 1 <= i <= n the long division would never find a first bit.
  if (i <= 0) return 0;
  if (i >= n) return 100;
  return Nearest(
      TimesHundred(Quotient(static_cast<std::uint64_t>(i), static_cast<std::uint64_t>(n))));
}

}  // namespace diz
