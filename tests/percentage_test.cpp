#include "output/percentage.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace diz {
namespace {

struct Shown {
  std::int64_t n;
  std::vector<int> values;  // for i = 1, 2, ..., n
};

TEST(Percentage, ShowsTheValuesOfWholeLogs) {
  const Shown cases[] = {
      {1, {100}},
      {2, {50, 100}},
      {3, {33, 67, 100}},
      {8, {12, 25, 38, 50, 62, 75, 88, 100}},
  };
  for (const Shown& c : cases) {
    for (std::int64_t i = 1; i <= c.n; ++i) {
      EXPECT_EQ(Percentage(i, c.n), c.values[static_cast<std::size_t>(i - 1)])
          << "i " << i << " n " << c.n;
    }
  }
}

TEST(Percentage, RoundsAsTheExtendedProductDoes) {
  struct Case {
    std::int64_t i;
    std::int64_t n;
    int expected;
  };
  const std::int64_t kMax = INT64_MAX;
  const Case cases[] = {
      {1, 200, 0},            // 0.5 goes to the even 0
      {3, 200, 2},            // 1.5 to 2
      {5, 200, 2},            // 2.5 to 2
      {59, 200, 29},          // 0.295 is not exact: the product falls just below 29.5
      {199, 200, 100},        // the product rounds to exactly 99.5: even 100
      {1, kMax, 0},           // the smallest quotient there is
      {kMax / 2, kMax, 50},   // just below one half
      {kMax - 1, kMax, 100},  // the largest quotient below 1
      {kMax, kMax, 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Percentage(c.i, c.n), c.expected) << "i " << c.i << " n " << c.n;
  }
}

TEST(Percentage, NeverFallsAndEndsAtHundred) {
  for (std::int64_t n = 1; n <= 1000; ++n) {
    int previous = 0;
    for (std::int64_t i = 1; i <= n; ++i) {
      const int p = Percentage(i, n);
      ASSERT_GE(p, previous) << "i " << i << " n " << n;
      previous = p;
    }
    ASSERT_EQ(previous, 100) << "n " << n;
  }
}

#if defined(__x86_64__) && LDBL_MANT_DIG == 64

// The 80-bit long double of x86-64 is the very arithmetic the percentage models.
int Extended(std::int64_t i, std::int64_t n) {
  volatile long double quotient = static_cast<long double>(i) / static_cast<long double>(n);
  volatile long double product = quotient * 100;
  return static_cast<int>(nearbyintl(product));
}

TEST(Percentage, MatchesExtendedPrecisionForEverySmallLog) {
  for (std::int64_t n = 1; n <= 1000; ++n) {
    for (std::int64_t i = 1; i <= n; ++i) {
      ASSERT_EQ(Percentage(i, n), Extended(i, n)) << "i " << i << " n " << n;
    }
  }
}

TEST(Percentage, MatchesExtendedPrecisionForLargeCounts) {
  std::mt19937_64 random(20240501);
  for (int k = 0; k < 2000000; ++k) {
    // Counts of every size up to 2^62, and half of the records near a point where the
    // exact value ends in .5, where the roundings decide.
    const int bits = static_cast<int>(random() % 62) + 1;
    const std::int64_t n =
        static_cast<std::int64_t>(random() >> (64 - bits)) | (std::int64_t{1} << (bits - 1));
    std::int64_t i;
    if (k % 2 == 0) {
      i = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(n)) + 1;
    } else {
      const long double half = static_cast<long double>(random() % 100) + 0.5L;
      i = static_cast<std::int64_t>(half / 100 * static_cast<long double>(n)) +
          static_cast<std::int64_t>(random() % 5) - 2;
      if (i < 1) i = 1;
      if (i > n) i = n;
    }
    ASSERT_EQ(Percentage(i, n), Extended(i, n)) << "i " << i << " n " << n;
  }
}

#endif

}  // namespace
}  // namespace diz
