#include "platform/failure.h"

#include <cstring>
#include <initializer_list>

#include "platform/program_exit.h"

namespace diz {
namespace {

class Writer {
 public:
  Writer(char* out, std::size_t capacity) : out_(out), capacity_(capacity), limit_(capacity) {}

  // Keeps the last `size` bytes of the buffer free until Reserve(0).
  void Reserve(std::size_t size) { limit_ = capacity_ > size ? capacity_ - size : 0; }
  bool Fits(std::size_t size) const { return length_ + size <= limit_; }

  void Put(char c) {
    if (length_ < limit_) out_[length_++] = c;
  }
  void Put(const char* text) {
    while (*text != '\0') Put(*text++);
  }
  std::size_t length() const { return length_; }

 private:
  char* out_;
  std::size_t capacity_;
  std::size_t limit_;
  std::size_t length_ = 0;
};

// False when the path had to be cut to fit; an escape is never cut in half.
bool PutEscapedPath(Writer& writer, const char* path) {
  static const char kHex[] = "0123456789ABCDEF";
  for (const char* p = path; *p != '\0'; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    const bool escaped = byte < 0x20 || byte >= 0x7F;
    if (!writer.Fits(escaped ? 4 : 1)) return false;
    if (escaped) {
      writer.Put('\\');
      writer.Put('x');
      writer.Put(kHex[byte >> 4]);
      writer.Put(kHex[byte & 0x0F]);
    } else {
      writer.Put(*p);
    }
  }
  return true;
}

// The end of a message must survive a file name too long for the buffer (a temporary directory
// can be any length): the name is cut and "..." marks the cut.
constexpr char kCutEnd[] = "...\".\r\n";

// ` "PATH"`, keeping `keep` bytes free after it besides the cut's end; false when it was cut,
// after which nothing but the end of the message is written.
bool PutQuotedPath(Writer& writer, const char* path, std::size_t keep) {
  writer.Reserve(sizeof kCutEnd - 1 + keep);
  writer.Put(" \"");
  const bool whole = PutEscapedPath(writer, path);
  writer.Reserve(0);
  if (!whole) writer.Put("...");
  writer.Put('"');
  return whole;
}

std::size_t Length(const char* text) { return text != nullptr ? std::strlen(text) : 0; }

// Whether `text` is UTF-8: every byte from 0x80 on in a sequence a lead byte begins.
bool IsUtf8(const char* text) {
  for (const auto* byte = reinterpret_cast<const unsigned char*>(text); *byte != 0;) {
    const unsigned lead = *byte++;
    if (lead < 0x80) continue;
    if (lead < 0xC2 || lead > 0xF4) return false;
    const int more = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    for (int k = 0; k < more; ++k) {
      if ((*byte++ & 0xC0) != 0x80) return false;
    }
  }
  return true;
}

}  // namespace

std::size_t FormatRuntimeError(char* out, std::size_t capacity, int number, const char* operation,
                               const FileLabel& file) {
  Writer writer(out, capacity);
  writer.Reserve(sizeof kCutEnd - 1);
  writer.Put("Runtime error ");
  // Three digits, as the PC runtime wrote them: "Runtime error 002".
  for (const int unit : {100, 10, 1}) writer.Put(static_cast<char>('0' + number / unit % 10));
  writer.Put(" at ");
  writer.Put(operation);
  if (file.name != nullptr) {
    writer.Put(' ');
    writer.Put(file.name);
  }
  // The remark is short text of the program's own and is kept whole; a second path after it
  // needs room for at least its quotes and the cut's mark.
  const std::size_t remark = Length(file.remark) + (file.remarkPath != nullptr ? 6 : 0);
  const bool whole = file.path == nullptr || PutQuotedPath(writer, file.path, remark);
  if (whole && file.remark != nullptr) {
    writer.Reserve(sizeof kCutEnd - 1);
    writer.Put(file.remark);
    if (file.remarkPath != nullptr) (void)PutQuotedPath(writer, file.remarkPath, 0);
  }
  writer.Reserve(0);
  writer.Put(".\r\n");
  return writer.length();
}

void RuntimeError(Env& env, int number, const char* operation, const FileLabel& file,
                  Stream stream) {
  // Room for the longest path, every byte escaped, and a temporary directory's name.
  char message[2048];
  const std::size_t length = FormatRuntimeError(message, sizeof message, number, operation, file);
  RunExitHook();
  // When standard output itself is what failed (a full disk, a closed pipe), the message goes
  // to standard error instead, so the sysop still learns which file it was.
  if (env.Write(env.StandardStream(stream), message, length) != 0 && stream != Stream::kError) {
    (void)env.Write(env.StandardStream(Stream::kError), message, length);
  }
  // Here a file name is UTF-8 by convention; a path that is not most often comes from a
  // configuration saved as ANSI, which Windows reads in its code page.
  const bool opening = std::strcmp(operation, "open") == 0 || std::strcmp(operation, "create") == 0;
  if (!kWindowsPaths && opening && file.path != nullptr && !IsUtf8(file.path)) {
    WriteNotice(env, "the path ", file.path,
                " is not UTF-8, as file names on this system are: diz10ova.CNF may have been "
                "saved in an 8-bit code page (ANSI); save it as UTF-8.");
  }
  ExitProgram(env, number);
}

void WriteNotice(Env& env, const char* before, const char* path, const char* after) {
  char line[1024];
  Writer writer(line, sizeof line);
  writer.Reserve(2);
  writer.Put("diz10ova: ");
  writer.Put(before);
  if (path != nullptr) {
    writer.Put('"');
    // A path of the configuration is at most 79 bytes, 316 escaped: it always fits.
    (void)PutEscapedPath(writer, path);
    writer.Put('"');
  }
  if (after != nullptr) writer.Put(after);
  writer.Reserve(0);
  writer.Put("\r\n");
  (void)env.Write(env.StandardStream(Stream::kError), line, writer.length());
}

}  // namespace diz
