#include "platform/console.h"

#include <charconv>
#include <cstring>

#include "platform/cp437.h"

namespace diz {
namespace {

// ANSI colour numbers of the PC colours 0 to 7: the PC counts blue, green, red, the ANSI
// order red, green, blue.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A terminal that says it cannot move the cursor or change colour gets nothing, like a file.
bool TerminalCanDraw(Env& env, Handle handle) {
  if (!env.IsTerminal(handle)) return false;
  const char* term = env.Variable("TERM");
  return term == nullptr || std::strcmp(term, "dumb") != 0;
}

}  // namespace

bool ProgressBoxCanShow(Env& env) {
  return TerminalCanDraw(env, env.StandardStream(Stream::kError));
}

GlyphEncoding GlyphEncodingForCodeset(const char* codeset) {
  // Compared without case or punctuation, so "IBM-437" and "cp437" count too.
  char name[16];
  std::size_t length = 0;
  for (const char* c = codeset; *c != '\0'; ++c) {
    char letter = *c;
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    const bool kept = (letter >= 'A' && letter <= 'Z') || (letter >= '0' && letter <= '9');
    if (!kept) continue;
    if (length + 1 == sizeof name) return GlyphEncoding::kUtf8;
    name[length++] = letter;
  }
  name[length] = '\0';
  const bool cp437 = std::strcmp(name, "CP437") == 0 || std::strcmp(name, "IBM437") == 0;
  return cp437 ? GlyphEncoding::kCp437 : GlyphEncoding::kUtf8;
}

void Console::Attach(Env& env, GlyphEncoding encoding) {
  env_ = &env;
  handle_ = env.StandardStream(Stream::kError);
  encoding_ = encoding;
  active_ = TerminalCanDraw(env, handle_);
  failed_ = false;
  colour_ = kNoColour;
  background_ = kNoColour;
  length_ = 0;
  ForgetSystemConsole();
}

void Console::AttachOutput(Env& env, GlyphEncoding encoding) {
  Attach(env, encoding);
  handle_ = env.StandardStream(Stream::kOutput);
  active_ = true;
}

void Console::Write(const char* text) { Write(text, std::strlen(text)); }

void Console::Write(const char* text, std::size_t length) {
  for (std::size_t k = 0; k < length; ++k) PutGlyph(static_cast<unsigned char>(text[k]));
}

void Console::WriteRepeated(char byte, int count) {
  for (int k = 0; k < count; ++k) PutGlyph(static_cast<unsigned char>(byte));
}

void Console::WriteGlyph(unsigned char byte) {
  const bool control = byte < 0x20 || byte == 0x7F;
  if (!control) {
    PutGlyph(byte);
  } else if (encoding_ == GlyphEncoding::kCp437) {
    Put(byte == 0x7F ? static_cast<char>(byte) : byte == 0 ? ' ' : '?');
  } else {
    char bytes[4] = {};
    const std::size_t length = EncodeUtf8(Cp437Glyph(byte), bytes);
    for (std::size_t k = 0; k < length; ++k) Put(bytes[k]);
  }
}

void Console::LineBreak() { Put("\r\n"); }

void Console::NewLine() { Put('\n'); }

void Console::Flush() {
  if (!active_ || length_ == 0) return;
  const std::size_t length = length_;
  length_ = 0;
  WriteBuffer(buffer_, length);
}

void Console::Put(char byte) {
  if (!active_) return;
  if (length_ == kBufferSize) Flush();
  if (!active_) return;
  buffer_[length_++] = byte;
}

void Console::Put(const char* bytes) {
  while (*bytes != '\0') Put(*bytes++);
}

void Console::PutNumber(int number) {
  char digits[12] = {};
  const auto result = std::to_chars(digits, digits + sizeof digits, number < 0 ? 0 : number);
  for (const char* p = digits; p != result.ptr; ++p) Put(*p);
}

// ESC [ first m, or ESC [ first ; second m when `second` is not negative.
void Console::PutSgr(int first, int second) {
  Put('\x1b');
  Put('[');
  PutNumber(first);
  if (second >= 0) {
    Put(';');
    PutNumber(second);
  }
  Put('m');
}

void Console::PutCursorMove(int column, int row) {
  Put('\x1b');
  Put('[');
  PutNumber(row);
  Put(';');
  PutNumber(column);
  Put('H');
}

void Console::PutGlyph(unsigned char byte) {
  if (byte < 0x80 || encoding_ == GlyphEncoding::kCp437) {
    Put(static_cast<char>(byte));
    return;
  }
  char bytes[4] = {};
  const std::size_t length = EncodeUtf8(Cp437Glyph(byte), bytes);
  for (std::size_t k = 0; k < length; ++k) Put(bytes[k]);
}

int AnsiForeground(int colour) { return (colour < 8 ? 30 : 90) + kAnsiOfPc[colour & 7]; }
int AnsiBackground(int colour) { return (colour < 8 ? 40 : 100) + kAnsiOfPc[colour & 7]; }

}  // namespace diz
