#include "log/cps.h"

#include <gtest/gtest.h>

#include <cstring>

namespace diz {
namespace {

struct CpsCase {
  const char* text;
  Cps cps;
};

TEST(ConvertCps, GivesTheSpeedOfOneToFourDigitsUpTo4799) {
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
  EXPECT_EQ(ConvertCps(text, 101), 0);
  EXPECT_EQ(ConvertCps(text, std::int64_t{1} << 40), 0);
}

}  // namespace
}  // namespace diz
