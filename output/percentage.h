// The percentage of records done, as the PC's extended floating point gives (i / n) * 100: the
// quotient rounded to a 64-bit significand, its product with 100 rounded to a 64-bit
// significand, and that rounded to the nearest integer with an exact half going to the even
// one. It is worked out in integers, so it is the same whatever long double is here.
#ifndef DIZ10OVA_OUTPUT_PERCENTAGE_H_
#define DIZ10OVA_OUTPUT_PERCENTAGE_H_

#include <cstdint>

namespace diz {

// 1 <= i <= n. Never falls as i grows, and is 100 for i = n.
int Percentage(std::int64_t i, std::int64_t n);

}  // namespace diz

#endif  // DIZ10OVA_OUTPUT_PERCENTAGE_H_
