// One record of the transfer log: seven comma-ended fields and the CPS text, with the speed
// that text gives. A reader fills one in place, record after record.
#ifndef DIZ10OVA_LOG_LOG_RECORD_H_
#define DIZ10OVA_LOG_LOG_RECORD_H_

#include <array>
#include <cstdint>

#include "log/bounded_string.h"
#include "log/log_format.h"

namespace diz {

struct LogRecord {
  BoundedString field1;  // read, not used; after a CR-ended record it starts with the LF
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
  Cps cps = 0;
};

// Fields 1 to 7 of `record` in the order the log holds them.
inline std::array<BoundedString*, kFieldCount> FieldsOf(LogRecord& record) {
  return {&record.field1,   &record.alias,    &record.date,  &record.time,
          &record.fileName, &record.protocol, &record.field7};
}

}  // namespace diz

#endif  // DIZ10OVA_LOG_LOG_RECORD_H_
