#include "app/config.h"

#include <cstddef>

#include "log/bounded_string.h"
#include "platform/failure.h"
#include "platform/input_file.h"
#include "platform/pc_text.h"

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

// Returns whether the line went on past the 79 bytes kept, before any 0x00.
bool TakePath(const BoundedString& line, char (&path)[kPathCapacity + 1]) {
  std::size_t length = 0;
  while (length < kPathCapacity && length < line.size() && line.data()[length] != '\0') {
    path[length] = line.data()[length];
    ++length;
  }
  path[length] = '\0';
  return length == kPathCapacity && line.size() > length && line.data()[length] != '\0';
}

// Reads the first two lines of `file`, already open, into the two paths.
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
  config.logPathCut = TakePath(line, config.logPath);
  line.Clear();
  ReadLine(file, line);
  config.bulletinPathCut = TakePath(line, config.bulletinPath);
}

}  // namespace

void LoadConfig(Env& env, Config& config) {
  // Only two lines are read, so a small buffer does.
  unsigned char buffer[2 * (BoundedString::kCapacity + 2)];
  InputFile file(env, buffer, sizeof buffer);
  Handle handle = -1;
  if (const int error = env.OpenForReading(kConfigFileName, &handle); error != 0) {
    // The file is looked for in one place only; a tool started from cron or a BBS event in
    // another folder is the usual reason it is not found.
    char folder[4096];
    const FileLabel label = FileLabel::Path(kConfigFileName);
    RuntimeError(
        env, error, "open",
        env.CurrentDirectory(folder, sizeof folder) ? WithRemark(label, " in", folder) : label);
  }
  file.Attach(handle, FileLabel::Path(kConfigFileName));
  ReadConfig(file, config);
  file.Close();
}

void WarnIfPathCut(Env& env, const Config& config, int line) {
  const bool cut = line == 1 ? config.logPathCut : config.bulletinPathCut;
  if (!cut) return;
  WriteNotice(
      env,
      line == 1
          ? "warning: line 1 of diz10ova.CNF is longer than 79 bytes; the log path kept is "
          : "warning: line 2 of diz10ova.CNF is longer than 79 bytes; the bulletin path kept is ",
      line == 1 ? config.logPath : config.bulletinPath, ".");
}

}  // namespace diz
