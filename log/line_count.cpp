#include "log/line_count.h"

#include "log/byte_scan.h"

namespace diz {
namespace {

// Every CR before the logical end closes exactly one line, so the count is the number of CRs,
// plus one when bytes other than the LF of the last CR LF follow the last line end. Only the
// bytes after a chunk's last CR need a closer look.
template <LineScan (*Scan)(const unsigned char*, const unsigned char*)>
std::int64_t Count(InputFile& log) {
  std::int64_t crs = 0;
  bool open_line = false;  // bytes of a line seen since the last line end
  bool after_cr = false;   // the last byte seen was a CR, so an LF now still ends its line
  while (log.Refill()) {
    const unsigned char* begin = log.begin();
    const unsigned char* end = log.end();
    const LineScan scan = Scan(begin, end);
    if (scan.stop != begin) {
      if (scan.crs == 0) {
        if (!(after_cr && begin[0] == '\n' && scan.stop - begin == 1)) open_line = true;
      } else {
        crs += scan.crs;
        const unsigned char* last_cr = scan.stop - 1;
        while (*last_cr != '\r') --last_cr;
        const std::ptrdiff_t tail = scan.stop - (last_cr + 1);
        open_line = tail > 1 || (tail == 1 && last_cr[1] != '\n');
      }
      after_cr = scan.stop[-1] == '\r';
    }
    if (scan.stop != end) {
      log.Consume(scan.stop);
      break;
    }
    log.Consume(end);
  }
  return crs + (open_line ? 1 : 0);
}

}  // namespace

std::int64_t CountLines(InputFile& log) { return Count<ScanLines>(log); }

std::int64_t CountLinesPortable(InputFile& log) { return Count<ScanLinesScalar>(log); }

}  // namespace diz
