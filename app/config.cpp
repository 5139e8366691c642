#include "app/config.h"

#include <cstddef>
#include <cstring>

#include "log/bounded_string.h"
#include "platform/error_number.h"
#include "platform/failure.h"
#include "platform/input_file.h"
#include "platform/pc_text.h"

namespace diz {
namespace {

// Windows Notepad starts a file it saves as UTF-8 with these bytes; they are no part of a path.
constexpr unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};

constexpr char kNotAsciiLittleEndian[] =
    ", saved as UTF-16 (little-endian) with characters beyond ASCII; save it as ANSI or UTF-8";
constexpr char kNotAsciiBigEndian[] =
    ", saved as UTF-16 (big-endian) with characters beyond ASCII; save it as ANSI or UTF-8";

// The characters of the configuration: its bytes as they stand, or, in a file that starts with
// a UTF-16 byte-order mark (Notepad's "Unicode"), its UTF-16 characters, each taken for the byte
// of the same code. Such a file is read only while every character is plain ASCII, 0x01 to
// 0x7F, which is what the same paths saved as ANSI would be.
class ConfigText {
 public:
  ConfigText(Env& env, InputFile& file) : env_(env), file_(file) {}

  // Reads the byte-order mark at the very start, if any. Bytes that merely begin one belong to
  // the first line and go onto `line`.
  void TakeByteOrderMark(BoundedString& line) {
    const int first = file_.Peek();
    if (first == 0xFF || first == 0xFE) {
      file_.Get();
      const int second = first == 0xFF ? 0xFE : 0xFF;
      if (file_.Peek() == second) {
        file_.Get();
        wide_ = first == 0xFF ? Wide::kLittleEndian : Wide::kBigEndian;
        return;
      }
      line.Append(static_cast<unsigned char>(first));
      return;
    }
    std::size_t matched = 0;
    while (matched < sizeof kByteOrderMark && file_.Peek() == kByteOrderMark[matched]) {
      file_.Get();
      ++matched;
    }
    if (matched < sizeof kByteOrderMark) line.Append(kByteOrderMark, matched);
  }

  // The next character, or -1 at the physical end of the file.
  int Peek() {
    if (wide_ == Wide::kNo) return file_.Peek();
    if (next_ == kNotRead) next_ = ReadWide();
    return next_;
  }
  void Get() {
    if (wide_ == Wide::kNo) {
      file_.Get();
    } else if (Peek() >= 0) {
      next_ = kNotRead;
    }
  }

 private:
  enum class Wide { kNo, kLittleEndian, kBigEndian };
  static constexpr int kNotRead = -2;

  int ReadWide() {
    const int first = file_.Get();
    if (first < 0) return -1;
    // A last byte without its pair is no character either.
    const int second = file_.Get();
    const int character = second < 0                     ? -1
                          : wide_ == Wide::kLittleEndian ? first | second << 8
                                                         : first << 8 | second;
    if (character < 0x01 || character > 0x7F) {
      RuntimeError(
          env_, kInvalidData, "read",
          WithRemark(FileLabel::Path(kConfigFileName),
                     wide_ == Wide::kLittleEndian ? kNotAsciiLittleEndian : kNotAsciiBigEndian));
    }
    return character;
  }

  Env& env_;
  InputFile& file_;
  Wide wide_ = Wide::kNo;
  int next_ = kNotRead;
};

// Reads the rest of one line onto `line`: up to CR, CR LF or a lone LF, all consumed; a 0x1A or
// the end of the file also ends it and is left in place. At most 255 bytes are kept and the
// rest is skipped.
void ReadLine(ConfigText& text, BoundedString& line) {
  for (;;) {
    const int character = text.Peek();
    if (character < 0 || character == kEndOfText) return;
    text.Get();
    if (character == '\n') return;
    if (character == '\r') {
      if (text.Peek() == '\n') text.Get();
      return;
    }
    line.Append(static_cast<unsigned char>(character));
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
void ReadConfig(Env& env, InputFile& file, Config& config) {
  BoundedString line;
  ConfigText text(env, file);
  text.TakeByteOrderMark(line);
  ReadLine(text, line);
  config.logPathCut = TakePath(line, config.logPath);
  line.Clear();
  ReadLine(text, line);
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
  ReadConfig(env, file, config);
  file.Close();
}

bool PathNeedsWarning(const Config& config, int line) {
  const char* path = line == 1 ? config.logPath : config.bulletinPath;
  const bool cut = line == 1 ? config.logPathCut : config.bulletinPathCut;
  return cut || (!kBackslashSeparatesFolders && std::strchr(path, '\\') != nullptr);
}

void WarnAboutPath(Env& env, const Config& config, int line) {
  const char* path = line == 1 ? config.logPath : config.bulletinPath;
  const bool cut = line == 1 ? config.logPathCut : config.bulletinPathCut;
  if (cut) {
    WriteNotice(
        env,
        line == 1
            ? "warning: line 1 of diz10ova.CNF is longer than 79 bytes; the log path kept is "
            : "warning: line 2 of diz10ova.CNF is longer than 79 bytes; the bulletin path kept is ",
        path, ".");
  }
  // A DOS habit: gen\TOP10.BBS names a file of that name in the current folder here.
  if (!kBackslashSeparatesFolders && std::strchr(path, '\\') != nullptr) {
    WriteNotice(env,
                line == 1 ? "warning: the log path on line 1 of diz10ova.CNF, "
                          : "warning: the bulletin path on line 2 of diz10ova.CNF, ",
                path,
                ", holds a backslash, which is part of a file name on this system, not a folder "
                "separator; use / between folders.");
  }
}

}  // namespace diz
