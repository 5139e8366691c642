#include "app/config.h"

#include <cstddef>

#include "log/bounded_string.h"
#include "log/log_format.h"

namespace diz {
namespace {

// Windows Notepad starts a file it saves as UTF-8 with these bytes; they are no part of a path.
constexpr unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};

// Reads the rest of one line onto `line`: up to CR, CR LF or a lone LF, all consumed; a 0x1A or
// the end of the file also ends it and is left in place. At most 255 bytes are kept and the
// rest is skipped.
void ReadLine(InputFile& file, BoundedString& line) {
  for (;;) {
    const int byte = file.Peek();
    if (byte < 0 || byte == kEndOfText) return;
    file.Get();
    if (byte == '\n') return;
    if (byte == '\r') {
      if (file.Peek() == '\n') file.Get();
      return;
    }
    line.Append(static_cast<unsigned char>(byte));
  }
}

void TakePath(const BoundedString& line, char (&path)[kPathCapacity + 1]) {
  std::size_t length = 0;
  while (length < kPathCapacity && length < line.size() && line.data()[length] != '\0') {
    path[length] = line.data()[length];
    ++length;
  }
  path[length] = '\0';
}

}  // namespace

void ReadConfig(InputFile& file, Config& config) {
  BoundedString line;
  // A byte-order mark is skipped only whole and only at the very start; bytes that merely
  // begin like one belong to the first line.
  std::size_t matched = 0;
  while (matched < sizeof kByteOrderMark && file.Peek() == kByteOrderMark[matched]) {
    file.Get();
    ++matched;
  }
  if (matched < sizeof kByteOrderMark) line.Append(kByteOrderMark, matched);
  ReadLine(file, line);
  TakePath(line, config.logPath);
  line.Clear();
  ReadLine(file, line);
  TakePath(line, config.bulletinPath);
}

void LoadConfig(Env& env, Config& config) {
  // Only two lines are read, so a small buffer does.
  unsigned char buffer[2 * (BoundedString::kCapacity + 2)];
  InputFile file(env, buffer, sizeof buffer);
  file.Open(kConfigFileName);
  ReadConfig(file, config);
  file.Close();
}

}  // namespace diz
