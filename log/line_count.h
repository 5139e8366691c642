// The line-count pass: how many lines the log holds. A line ends at CR (a LF right after it
// belongs to the line end), at a lone LF, or at 0x1A or the physical end, which also end the
// log. The count is the LineTally of the whole log, as the one reading keeps it on the way.
#ifndef DIZ10OVA_LOG_LINE_COUNT_H_
#define DIZ10OVA_LOG_LINE_COUNT_H_

#include <cstdint>

#include "log/record_reader.h"
#include "platform/input_file.h"

namespace diz {

// Reads `log` from its current position up to its logical end and returns the line count,
// finding the line ends with the instructions of `scan`. The 0x1A that ends the log, if any,
// and the bytes after it are left unread.
std::int64_t CountLines(InputFile& log, RecordReader::Scan scan = RecordReader::Scan::kWide);

}  // namespace diz

#endif  // DIZ10OVA_LOG_LINE_COUNT_H_
