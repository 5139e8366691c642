// One record of the transfer log: seven comma-ended fields and the CR-ended CPS text, with the
// speed that text gives. One instance is reused for every record.
#ifndef DIZ10OVA_LOG_LOG_RECORD_H_
#define DIZ10OVA_LOG_LOG_RECORD_H_

#include <cstdint>

#include "log/bounded_string.h"

namespace diz {

struct LogRecord {
  static constexpr int kCpsTextCapacity = 100;

  BoundedString field1;  // read, not used; from the second record on it starts with an LF
  BoundedString alias;
  BoundedString date;
  BoundedString time;
  BoundedString fileName;
  BoundedString protocol;
  BoundedString field7;  // read, not used
  unsigned char cpsText[kCpsTextCapacity];
  // Every byte of the CPS field counts, also those past the hundredth, so an overlong text
  // can never pass for a short one.
  std::int64_t cpsLength = 0;
  std::int16_t cps = 0;
};

}  // namespace diz

#endif  // DIZ10OVA_LOG_LOG_RECORD_H_
