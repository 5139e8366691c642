/*
 * Converts CPS text to a speed digit by digit, rejecting with 0.
 */
#include "log/cps.h"

namespace diz {

Cps ConvertCps(const unsigned char* text, std::int64_t length) {
  if (length < 1 || length > kMostCpsDigits) return 0;
  std::int32_t cps = 0;
  for (std::int64_t k = 0; k < length; ++k) {
    const int digit = text[k] - '0';
    if (digit < 0 || digit > 9) return 0;
    // The length check allows four digits, so cps cannot pass 9999.
    cps = cps * 10 + digit;
  }
  return cps > kHighestCps ? Cps{0} : static_cast<Cps>(cps);
}

}  // namespace diz
