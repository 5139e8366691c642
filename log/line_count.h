// The line-count pass: how many lines the log holds, read the way a text file is read. A line
// ends at CR (an LF right after it belongs to the line end); a 0x1A byte or the physical end
// ends the last line and the log.
#ifndef DIZ10OVA_LOG_LINE_COUNT_H_
#define DIZ10OVA_LOG_LINE_COUNT_H_

#include <cstdint>

#include "platform/input_file.h"

namespace diz {

constexpr unsigned char kEndOfText = 0x1A;

// Reads `log` from its current position up to its logical end and returns the line count.
// The 0x1A that ends the log, if any, and the bytes after it are left unread.
std::int64_t CountLines(InputFile& log);

// The same count on the portable byte scan alone, without the vector instructions.
std::int64_t CountLinesPortable(InputFile& log);

}  // namespace diz

#endif  // DIZ10OVA_LOG_LINE_COUNT_H_
