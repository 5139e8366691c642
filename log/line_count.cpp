#include "log/line_count.h"

#include "log/byte_scan.h"

namespace diz {
namespace {

// Every line end before the logical end closes exactly one line, so the count is the number
// of line ends, plus one when bytes follow the last of them. A CR LF split between two reads
// is one line end; only the bytes after a chunk's last CR or LF need a closer look.
template <LineScan (*Scan)(const unsigned char*, const unsigned char*)>
std::int64_t Count(InputFile& log) {
  std::int64_t ends = 0;
  bool open_line = false;  // bytes of a line seen since the last line end
  bool after_cr = false;   // the last byte seen was a CR, so a LF now belongs to its line end
  while (log.Refill()) {
    const unsigned char* begin = log.begin();
    const unsigned char* end = log.end();
    const LineScan scan = Scan(begin, end);
    if (scan.stop != begin) {
      ends += scan.ends;
      if (after_cr && *begin == kLf) --ends;
      const unsigned char* after_last = scan.stop;
      while (after_last != begin && after_last[-1] != kCr && after_last[-1] != kLf) --after_last;
      open_line = after_last == begin ? true : after_last != scan.stop;
      after_cr = scan.stop[-1] == kCr;
    }
    if (scan.stop != end) {
      log.Consume(scan.stop);
      break;
    }
    log.Consume(end);
  }
  return ends + (open_line ? 1 : 0);
}

}  // namespace

std::int64_t CountLines(InputFile& log) {
#if defined(DIZ10OVA_WIDE)
  if (HasWideScan()) return Count<ScanLinesWide>(log);
#endif
  return Count<ScanLinesBaseline>(log);
}

std::int64_t CountLinesPortable(InputFile& log) { return Count<ScanLinesPortable>(log); }

}  // namespace diz
