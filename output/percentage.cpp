#include "output/percentage.h"

namespace diz {
namespace {

constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;

struct Wide {
  std::uint64_t high;
  std::uint64_t low;
};

Wide Multiply(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t a_low = a & 0xFFFFFFFF;
  const std::uint64_t a_high = a >> 32;
  const std::uint64_t b_low = b & 0xFFFFFFFF;
  const std::uint64_t b_high = b >> 32;
  const std::uint64_t low_low = a_low * b_low;
  const std::uint64_t low_high = a_low * b_high;
  const std::uint64_t high_low = a_high * b_low;
  const std::uint64_t middle = (low_low >> 32) + (low_high & 0xFFFFFFFF) + (high_low & 0xFFFFFFFF);
  return {a_high * b_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32),
          (middle << 32) | (low_low & 0xFFFFFFFF)};
}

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
  const Wide product = Multiply(value.significand, 100);
  // The product is at least 100 * 2^63, so its high word is never 0 and has under 8 bits: the
  // shift is at least 1.
  int shift = 1;
  while ((product.high >> shift) != 0) ++shift;
  const std::uint64_t kept = (product.high << (64 - shift)) | (product.low >> shift);
  const bool half = ((product.low >> (shift - 1)) & 1) != 0;
  const bool sticky = (product.low & ((std::uint64_t{1} << (shift - 1)) - 1)) != 0;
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
