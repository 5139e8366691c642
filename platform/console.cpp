#include "platform/console.h"

#include <charconv>
#include <cstring>

#include "platform/cp437.h"
#include "platform/native_console.h"
#include "platform/pc_text.h"

namespace diz {
namespace {

// The terminal's own foreground colour.
constexpr char kDefaultForeground[] = "\x1b[39m";
// ESC 7 and ESC 8, which keep the cursor's place and colour and go back to them. The terminal
// keeps the place across a stop of the process, so that after it the place is noted anew where
// the shell left the cursor.
constexpr char kSaveCursor[] = "\0337";
constexpr char kRestoreCursor[] = "\0338";
// What the end of the run writes: the terminal's own colour, the cursor at its place.
constexpr char kLeave[] = "\x1b[39m\0338";

// A terminal that says it cannot move the cursor or change colour gets nothing, like a file.
bool TerminalCanDraw(Env& env, Handle handle) {
  if (!env.IsTerminal(handle)) return false;
  const char* term = env.Variable("TERM");
  // An unset TERM counts as able to draw.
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
    // Fifteen kept characters fill the array but for its NUL; a longer name can be neither of the
    // two below.
    if (length + 1 == sizeof name) return GlyphEncoding::kUtf8;
    name[length++] = letter;
  }
  name[length] = '\0';
  const bool cp437 = std::strcmp(name, "CP437") == 0 || std::strcmp(name, "IBM437") == 0;
  return cp437 ? GlyphEncoding::kCp437 : GlyphEncoding::kUtf8;
}

GlyphEncoding LocaleGlyphEncoding(Env& env) {
  const char* codeset = env.TerminalCodeset();
  // GlyphEncodingForCodeset reads its argument at once, so a null must not reach it.
  return GlyphEncodingForCodeset(codeset != nullptr ? codeset : "");
}

void Console::Take(Env& env, Handle handle, bool active) {
  NativeConsole* native = env.SystemConsole();
  const NativeConsole::Taken taken =
      native != nullptr ? native->Take(handle) : NativeConsole::Taken::kNotAConsole;
  env_ = &env;
  handle_ = handle;
  native_ = taken == NativeConsole::Taken::kYes ? native : nullptr;
  by_calls_ = native_ != nullptr && !native_->ReadsSequences();
  // The buffer holds code page 437 bytes; the system's console shows them in its own.
  encoding_ = native_ != nullptr ? GlyphEncoding::kCp437 : LocaleGlyphEncoding(env);
  active_ = active && taken != NativeConsole::Taken::kUnusable;
  failed_ = false;
  colour_ = kNoColour;
  length_ = 0;
}

void Console::AttachToStandardError(Env& env) {
  const Handle handle = env.StandardStream(Stream::kError);
  if (!env.IsTerminal(handle)) return;
  const bool system_console = env.SystemConsole() != nullptr;
  Take(env, handle, TerminalCanDraw(env, handle));
  // Where the system has a console of its own, a terminal that it does not take is not drawn.
  if (system_console && native_ == nullptr) active_ = false;
}

void Console::AttachToStandardOutput(Env& env) {
  Take(env, env.StandardStream(Stream::kOutput), true);
}

// True means that the caller must add no sequence, even if the call failed or was skipped. active_
// is looked at after Flush because that write may itself have stopped the console.
template <typename Call>
bool Console::DrawnByCall(Call call) {
  if (!by_calls_) return false;
  Flush();
  if (active_ && !call(*native_)) Stop();
  return true;
}

void Console::Stop() {
  active_ = false;
  failed_ = true;
}

void Console::Clear() {
  if (DrawnByCall([](NativeConsole& native) { return native.Clear(); })) return;
  Put("\x1b[2J\x1b[H");
}

void Console::MoveTo(int column, int row) {
  if (DrawnByCall([=](NativeConsole& native) { return native.MoveTo(column, row); })) return;
  Put("\x1b[");
  PutNumber(row);
  Put(';');
  PutNumber(column);
  Put('H');
}

void Console::SetForeground(int colour) {
  // kNoColour is -1, which matches none of the colours 0 to 15, so the first colour after an
  // attach or a reset is sent.
  if (!active_ || colour == colour_) return;
  colour_ = colour;
  if (DrawnByCall([=](NativeConsole& native) { return native.SetForeground(colour); })) return;
  Put("\x1b[");
  PutNumber(AnsiForeground(colour));
  Put('m');
}

void Console::ResetForeground() {
  colour_ = kNoColour;
  if (DrawnByCall([](NativeConsole& native) { return native.RestoreColours(); })) return;
  Put(kDefaultForeground);
}

void Console::SaveCursor(int column, int row) {
  saved_column_ = column;
  saved_row_ = row;
  if (!by_calls_) Put(kSaveCursor);
}

void Console::RestoreCursor() {
  if (DrawnByCall(
          [this](NativeConsole& native) { return native.MoveTo(saved_column_, saved_row_); })) {
    return;
  }
  Put(kRestoreCursor);
  colour_ = kNoColour;
}

bool Console::BeginRedrawn() {
  redraw_length_ = 0;
  redrawing_ = active_ && !by_calls_;
  if (redrawing_) Put(kSaveCursor);
  return redrawing_;
}

void Console::EndRedrawn() {
  if (!redrawing_) return;
  Put(kLeave);
  // Drawn again whole or not at all.
  if (redraw_length_ == sizeof redraw_) redraw_length_ = 0;
  redrawing_ = false;
  colour_ = kNoColour;
}

void Console::LeaveOnInterrupt() {
  if (!active_) return;
  env_->RestoreOnInterrupt(handle_, kLeave, sizeof kLeave - 1, redraw_, redraw_length_,
                           saved_column_, saved_row_);
  leaving_on_interrupt_ = true;
}

void Console::StopLeavingOnInterrupt() {
  // A console that was never attached has a null env_, so the flag is tested before env_ is used.
  if (!leaving_on_interrupt_) return;
  leaving_on_interrupt_ = false;
  env_->StopRestoringOnInterrupt();
}

void Console::Write(const char* text) { Write(text, std::strlen(text)); }

void Console::Write(const char* text, std::size_t length) {
  for (std::size_t k = 0; k < length; ++k) PutGlyph(static_cast<unsigned char>(text[k]));
}

void Console::WriteRepeated(char byte, int count) {
  for (int k = 0; k < count; ++k) PutGlyph(static_cast<unsigned char>(byte));
}

void Console::LineBreak() { Put("\r\n"); }

void Console::Flush() {
  if (!active_ || length_ == 0) return;
  const std::size_t length = length_;
  length_ = 0;
  // The screen is only a courtesy: a terminal that went away must not end the run.
  const bool written = native_ != nullptr ? native_->Write(buffer_, length)
                                          : env_->Write(handle_, buffer_, length) == 0;
  if (!written) Stop();
}

void Console::Put(char byte) {
  if (!active_) return;
  if (redrawing_) {
    if (redraw_length_ < sizeof redraw_) redraw_[redraw_length_++] = byte;
    return;
  }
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

void Console::PutGlyph(unsigned char byte) {
  // Bytes below 0x80 go out unchanged in both encodings, so control bytes act as controls and do
  // not show their PC glyphs. In UTF-8, 0xC4 becomes U+2500, the three bytes E2 94 80.
  if (byte < 0x80 || encoding_ == GlyphEncoding::kCp437) {
    Put(static_cast<char>(byte));
    return;
  }
  char bytes[4] = {};
  const std::size_t length = EncodeUtf8(Cp437Glyph(byte), bytes);
  for (std::size_t k = 0; k < length; ++k) Put(bytes[k]);
}

}  // namespace diz
