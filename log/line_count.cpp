#include "log/line_count.h"

#include <cstring>

namespace diz {
namespace {

// Every CR before the logical end closes exactly one line; what is left after the last line
// end is one more line when it holds any byte.
struct Counter {
  std::int64_t line_ends = 0;
  bool open_line = false;     // bytes seen since the last line end
  bool after_cr = false;      // the previous byte was a CR, so an LF now is still the line end

  void Scan(const unsigned char* begin, const unsigned char* end) {
    for (const unsigned char* p = begin; p != end; ++p) {
      if (*p == '\r') {
        ++line_ends;
        open_line = false;
        after_cr = true;
      } else {
        if (!(after_cr && *p == '\n')) open_line = true;
        after_cr = false;
      }
    }
  }
};

}  // namespace

std::int64_t CountLines(InputFile& log) {
  Counter counter;
  while (log.Refill()) {
    const unsigned char* begin = log.begin();
    const unsigned char* end = log.end();
    const auto* stop =
        static_cast<const unsigned char*>(std::memchr(begin, kEndOfText, end - begin));
    counter.Scan(begin, stop != nullptr ? stop : end);
    if (stop != nullptr) {
      log.Consume(stop);
      break;
    }
    log.Consume(end);
  }
  return counter.line_ends + (counter.open_line ? 1 : 0);
}

}  // namespace diz
