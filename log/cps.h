// Turns a record's CPS text into its speed: 1 to 4 decimal digits, at most 4799. Anything else
// gives 0, the speed of a transfer that never enters the table.
#ifndef DIZ10OVA_LOG_CPS_H_
#define DIZ10OVA_LOG_CPS_H_

#include <cstdint>

namespace diz {

constexpr std::int16_t kHighestCps = 4799;

std::int16_t ConvertCps(const unsigned char* text, std::int64_t length);

}  // namespace diz

#endif  // DIZ10OVA_LOG_CPS_H_
