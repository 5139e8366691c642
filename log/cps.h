// Turns a record's CPS text into its speed: 1 to 4 decimal digits, at most kHighestCps.
// Anything else gives 0, the speed of a transfer that never enters the table.
#ifndef DIZ10OVA_LOG_CPS_H_
#define DIZ10OVA_LOG_CPS_H_

#include <cstdint>

#include "log/log_format.h"

namespace diz {

std::int16_t ConvertCps(const unsigned char* text, std::int64_t length);

}  // namespace diz

#endif  // DIZ10OVA_LOG_CPS_H_
