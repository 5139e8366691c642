#include "log/cps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

namespace diz {
namespace {

struct CpsCase {
  const char* text;
  Cps cps;
};

TEST(ConvertCps, GivesTheSpeedOfOneToFourDigitsUpTo4799) {
  // The characters / and : sit just before 0 and just after 9 in ASCII, so they catch a digit
  // range that is off by one.
  const CpsCase cases[] = {
      {"4799", 4799}, {"4800", 0}, {"9999", 0},    {"5000", 0},  {"0042", 42}, {"7", 7},
      {"0", 0},       {"", 0},     {"12345", 0},   {"950", 950}, {"4799 ", 0}, {"00000", 0},
      {"12", 12},     {"1a", 0},   {" 12", 0},     {"-1", 0},    {"1,2", 0},   {"9:", 0},
      {"/", 0},       {"0001", 1}, {"4798", 4798},
  };
  for (const CpsCase& c : cases) {
    EXPECT_EQ(ConvertCps(reinterpret_cast<const unsigned char*>(c.text),
                         static_cast<std::int64_t>(std::strlen(c.text))),
              c.cps)
        << "\"" << c.text << "\"";
  }
}

TEST(ConvertCps, CountsTheLengthNotTheBytesKept) {
  const unsigned char text[4] = {'1', '2', '3', '4'};
  EXPECT_EQ(ConvertCps(text, 4), 1234);
  // The array holds four bytes, so a longer length must give 0 without reading past them.
  EXPECT_EQ(ConvertCps(text, 101), 0);
  EXPECT_EQ(ConvertCps(text, std::int64_t{1} << 40), 0);
}

// The branch-free conversion against the plain one on every text of up to one byte more than
// the most digits, of digits and the bytes next to them, with digits after it that are not its
// own.
TEST(WordCps, AgreesWithConvertCpsOnEveryShortText) {
  const unsigned char bytes[] = {'0', '1', '5', '9', '/', ':', ' ', '0' | 0x80};
  constexpr int kLongest = kMostCpsDigits + 1;
  for (int length = 0; length <= kLongest; ++length) {
    std::int64_t texts = 1;
    for (int k = 0; k < length; ++k) texts *= std::ssize(bytes);
    for (std::int64_t t = 0; t < texts; ++t) {
      unsigned char text[kLongest];
      std::fill(std::begin(text), std::end(text), '8');
      for (std::int64_t k = 0, rest = t; k < length; ++k, rest /= std::ssize(bytes)) {
        text[k] = bytes[rest % std::ssize(bytes)];
      }
      ASSERT_EQ(WordCps(text, length), ConvertCps(text, length))
          << "\"" << std::string(text, text + length) << "\"";
    }
  }
}

}  // namespace
}  // namespace diz
