// The record pass: fills a LogRecord from the next bytes of the log and sets its cps.
#ifndef DIZ10OVA_LOG_RECORD_READER_H_
#define DIZ10OVA_LOG_RECORD_READER_H_

#include "log/log_record.h"
#include "platform/input_file.h"

namespace diz {

// Reads one record: seven fields, each ended by a comma, then the CPS text, ended by CR.
// Returns false when the physical end of the log ended it instead; the record is then still
// filled as far as it got, and keeps its speed only if its CPS field had begun.
bool ReadRecord(InputFile& log, LogRecord& record);

}  // namespace diz

#endif  // DIZ10OVA_LOG_RECORD_READER_H_
