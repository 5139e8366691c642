// The console on systems whose terminals all take ECMA-48 control sequences.
#include <langinfo.h>

#include <clocale>
#include <cstring>

#include "platform/console.h"

namespace diz {

GlyphEncoding LocaleGlyphEncoding() {
  // The program itself runs in the "C" locale; the user's is taken only long enough to ask.
  char previous[256] = "C";
  if (const char* current = std::setlocale(LC_CTYPE, nullptr)) {
    const std::size_t length = std::strlen(current);
    if (length < sizeof previous) std::memcpy(previous, current, length + 1);
  }
  if (std::setlocale(LC_CTYPE, "") == nullptr) return GlyphEncoding::kUtf8;
  const char* codeset = nl_langinfo(CODESET);
  const GlyphEncoding encoding = GlyphEncodingForCodeset(codeset != nullptr ? codeset : "");
  (void)std::setlocale(LC_CTYPE, previous);  // back to the locale that was just in force
  return encoding;
}

void Console::ForgetSystemConsole() {}

void Console::Attach(Env& env) {
  if (!env.IsTerminal(env.StandardStream(Stream::kError))) return;
  Attach(env, LocaleGlyphEncoding());
}

void Console::AttachOutput(Env& env) { AttachOutput(env, LocaleGlyphEncoding()); }

void Console::Clear() {
  Put("\x1b[2J");
  Put("\x1b[H");
}

void Console::MoveTo(int column, int row) { PutCursorMove(column, row); }

void Console::SetColour(int colour) {
  if (!active_ || colour == colour_) return;
  colour_ = colour;
  PutSgr(AnsiForeground(colour), -1);
}

void Console::SetColours(int foreground, int background) {
  if (!active_ || (foreground == colour_ && background == background_)) return;
  colour_ = foreground;
  background_ = background;
  PutSgr(AnsiForeground(foreground), AnsiBackground(background));
}

void Console::SetDefaultColour() {
  if (!active_) return;
  colour_ = kNoColour;
  Put("\x1b[39m");
}

void Console::ResetColours() {
  if (!active_) return;
  colour_ = kNoColour;
  background_ = kNoColour;
  Put("\x1b[0m");
}

void Console::WriteBuffer(const char* bytes, std::size_t length) {
  // The screen is only a courtesy: a terminal that went away must not end the run.
  if (env_->Write(handle_, bytes, length) != 0) {
    active_ = false;
    failed_ = true;
  }
}

}  // namespace diz
