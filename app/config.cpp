#include "app/config.h"

#include <cstddef>
#include <cstring>
#include <utility>

#include "log/bounded_string.h"
#include "platform/error_number.h"
#include "platform/failure.h"
#include "platform/input_file.h"
#include "platform/pc_text.h"

namespace diz {
namespace {

// The characters of the configuration: an 8-bit file's bytes, or a UTF-16 file's characters
// (Notepad's "Unicode"), which Append puts on a line as UTF-8, the file names' convention on
// POSIX systems, which the Windows build opens through the system's wide-character calls.
class ConfigText {
 public:
  // Looks at the first four bytes: a byte-order mark there is no part of a path, and without
  // one, UTF-16 has a NUL byte in each of its first two characters, of which the first is no
  // NUL (X 00 . 00 little-endian, 00 X 00 . big-endian).
  explicit ConfigText(InputFile& file) : file_(file) {
    while (held_ < sizeof start_) {
      const int byte = file_.Get();
      if (byte < 0) break;
      start_[held_++] = static_cast<unsigned char>(byte);
    }
    if (Starts("\xEF\xBB\xBF")) {
      at_ = 3;
    } else if (Starts("\xFF\xFE") || Starts("\xFE\xFF")) {
      wide_ = true;
      little_ = start_[0] == 0xFF;
      at_ = 2;
    } else if (held_ == sizeof start_) {
      little_ = start_[0] != 0 && start_[1] == 0 && start_[3] == 0;
      wide_ = little_ || (start_[0] == 0 && start_[1] != 0 && start_[2] == 0);
    }
  }

  // The next character, or -1 at the physical end of the file; Get moves past the one found.
  int Peek() {
    if (next_ == kNotRead) next_ = wide_ ? ReadWide() : Byte();
    return next_;
  }
  void Get() { next_ = kNotRead; }

  // Puts `character` on `line`: a byte as it is, a UTF-16 character as UTF-8; a surrogate
  // without its pair is left out.
  void Append(BoundedString& line, int character) const {
    if (!wide_ || character < 0x80) {
      line.Append(static_cast<unsigned char>(character));
      return;
    }
    if (character >= 0xD800 && character < 0xE000) return;
    const std::size_t count = character < 0x800 ? 2 : character < 0x10000 ? 3 : 4;
    constexpr unsigned char kLead[] = {0, 0, 0xC0, 0xE0, 0xF0};
    unsigned char bytes[4];
    for (std::size_t k = count - 1; k > 0; --k) {
      bytes[k] = static_cast<unsigned char>(0x80 | (character & 0x3F));
      character >>= 6;
    }
    bytes[0] = static_cast<unsigned char>(kLead[count] | character);
    line.Append(bytes, count);
  }

 private:
  static constexpr int kNotRead = -2;

  bool Starts(const char* mark) const {
    const std::size_t size = std::strlen(mark);
    return held_ >= size && std::memcmp(start_, mark, size) == 0;
  }
  int Byte() { return at_ < held_ ? start_[at_++] : file_.Get(); }
  int ReadUnit() {
    const int first = Byte();
    // A last byte without its pair is no character: the file ends there.
    const int second = first < 0 ? -1 : Byte();
    if (second < 0) return -1;
    return little_ ? first | second << 8 : first << 8 | second;
  }
  // A character, of one unit or of a surrogate pair.
  int ReadWide() {
    const int unit = pending_ != kNotRead ? std::exchange(pending_, kNotRead) : ReadUnit();
    if (unit < 0xD800 || unit >= 0xDC00) return unit;
    const int low = ReadUnit();
    if (low >= 0xDC00 && low < 0xE000) return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    pending_ = low;
    return unit;
  }

  InputFile& file_;
  unsigned char start_[4] = {};
  std::size_t held_ = 0;
  std::size_t at_ = 0;
  bool wide_ = false;
  bool little_ = false;
  int next_ = kNotRead;
  int pending_ = kNotRead;  // the unit read after a high surrogate that was not its pair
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
    text.Append(line, character);
  }
}

// Reads the next line into `path`, up to its first 79 bytes and before any 0x00; returns whether
// the line went on past them.
bool ReadPath(ConfigText& text, char (&path)[kPathCapacity + 1]) {
  BoundedString line;
  ReadLine(text, line);
  std::size_t length = 0;
  while (length < kPathCapacity && length < line.size() && line.data()[length] != '\0') {
    path[length] = line.data()[length];
    ++length;
  }
  path[length] = '\0';
  return length == kPathCapacity && line.size() > length && line.data()[length] != '\0';
}

// The names in the current folder that are "diz10ova.CNF" in another case: the first two, and
// how many there are.
struct OtherCases {
  char names[2][sizeof kConfigFileName] = {};
  int count = 0;
};

void NoteOtherCase(const char* name, void* context) {
  auto& found = *static_cast<OtherCases*>(context);
  if (std::strlen(name) != std::strlen(kConfigFileName)) return;
  for (std::size_t k = 0; name[k] != '\0'; ++k) {
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c; };
    if (fold(name[k]) != fold(kConfigFileName[k])) return;
  }
  if (found.count < 2) std::memcpy(found.names[found.count], name, sizeof kConfigFileName);
  ++found.count;
}

}  // namespace

void LoadConfig(Env& env, Config& config) {
  // Only two lines are read, so a small buffer does.
  unsigned char buffer[2 * (BoundedString::kCapacity + 2)];
  InputFile file(env, buffer, sizeof buffer);
  const char* name = kConfigFileName;
  Handle handle = -1;
  int error = env.OpenForReading(name, &handle);
  OtherCases other;
  if (error == kFileNotFound && env.ListCurrentDirectory(NoteOtherCase, &other) &&
      other.count > 0) {
    if (other.count > 1) {
      FileLabel both = WithRemark(FileLabel::Path(other.names[0]), " and", other.names[1]);
      both.name = "diz10ova.CNF, of which the folder holds two in other cases:";
      RuntimeError(env, kFileNotFound, "open", both);
    }
    name = other.names[0];
    error = env.OpenForReading(name, &handle);
  }
  if (error != 0) {
    // The file is looked for in one place only; a tool started from cron or a BBS event in
    // another folder is the usual reason it is not found.
    char folder[4096];
    const FileLabel label = FileLabel::Path(name);
    RuntimeError(
        env, error, "open",
        env.CurrentDirectory(folder, sizeof folder) ? WithRemark(label, " in", folder) : label);
  }
  file.Attach(handle, FileLabel::Path(name));
  ConfigText text(file);
  config.logPathCut = ReadPath(text, config.logPath);
  config.bulletinPathCut = ReadPath(text, config.bulletinPath);
  file.Close();
}

bool WarnAboutPath(Env& env, const Config& config, int line, bool say) {
  const char* path = line == 1 ? config.logPath : config.bulletinPath;
  const char* which = line == 1 ? "warning: the log path on line 1 of diz10ova.CNF, "
                                : "warning: the bulletin path on line 2 of diz10ova.CNF, ";
  const std::size_t length = std::strlen(path);
  const Handle output = env.StandardStream(Stream::kOutput);
  FileIdentity output_file;
  FileIdentity error_file;
  const bool message_log = line == 2 && length == 0 && env.IdentifyFile(output, &output_file) &&
                           (env.IsAppending(output) ||
                            (env.IdentifyFile(env.StandardStream(Stream::kError), &error_file) &&
                             IsSameIdentity(output_file, error_file)));
  bool any = false;
  const auto warn = [&](bool when, const char* before, const char* named, const char* after) {
    if (when && say) WriteNotice(env, before, named, after);
    any = any || when;
  };
  warn(line == 1 ? config.logPathCut : config.bulletinPathCut,
       line == 1
           ? "warning: line 1 of diz10ova.CNF is longer than 79 bytes; the log path kept is "
           : "warning: line 2 of diz10ova.CNF is longer than 79 bytes; the bulletin path kept is ",
       path, ".");
  // A DOS habit: gen\TOP10.BBS names a file of that name in the current folder here.
  warn(!kWindowsPaths && std::strchr(path, '\\') != nullptr, which, path,
       ", holds a backslash, which is part of a file name on this system, not a folder "
       "separator; use / between folders.");
  // Windows drops it, so a configuration brought from there names another file here.
  warn(!kWindowsPaths && length > 0 && (path[length - 1] == ' ' || path[length - 1] == '\t'), which,
       path, ", ends in a blank, which is part of a file name on this system.");
  // As in the cron line `diz10ova >>diz10ova.log 2>&1` with line 2 left out.
  warn(message_log,
       "warning: line 2 of diz10ova.CNF is empty, so the bulletin goes to standard output, "
       "which is a message log (a file that is standard error too, or is appended to); name the "
       "bulletin on line 2.",
       nullptr, nullptr);
  return any;
}

}  // namespace diz
