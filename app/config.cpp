#include "app/config.h"

#include "log/bounded_string.h"
#include "log/line_count.h"

namespace diz {
namespace {

// Reads one line: up to CR, CR LF or a lone LF, all consumed; a 0x1A or the end of the file
// also ends it and is left in place. At most 255 bytes are kept and the rest is skipped.
void ReadLine(InputFile& file, BoundedString& line) {
  line.Clear();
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
  ReadLine(file, line);
  TakePath(line, config.logPath);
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
