// The console on Windows. Text reaches a Windows console through WriteConsole as code page 437
// bytes, or as their Unicode equivalents where the console shows another code page, so the
// glyphs come out right either way. A console that does not read control sequences (before
// Windows 10) has its cursor and colour set with its own calls instead. Output that is not a
// console (a pipe, a file) gets the same bytes as on other systems.
#include <windows.h>

#include "platform/console.h"
#include "platform/cp437.h"

namespace diz {
namespace {

struct WindowsConsole {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool attached = false;  // the real console, as opposed to a test's Env or a file
  bool sequences = false;
  bool cp437 = false;
  WORD attributes = 0;  // as the program found them: the background and the usual foreground
};

WindowsConsole windows_console;

bool WithConsoleCalls() { return windows_console.attached && !windows_console.sequences; }

// Makes `console` the one drawn on; false when it turns out not to be a console after all.
bool TakeConsole(HANDLE console) {
  DWORD mode = 0;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleMode(console, &mode) || !GetConsoleScreenBufferInfo(console, &info)) {
    return false;
  }
  windows_console.handle = console;
  windows_console.attached = true;
#ifdef DIZ10OVA_CONSOLE_WITHOUT_SEQUENCES
  // A test build, which draws as on a console from before Windows 10 whatever this one takes.
  windows_console.sequences = false;
#else
  // A Windows console reads control sequences only when asked to, and older ones refuse.
  windows_console.sequences = (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
                              SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
#endif
  windows_console.cp437 = GetConsoleOutputCP() == 437;
  windows_console.attributes = info.wAttributes;
  return true;
}

bool WriteToConsole(const char* bytes, std::size_t length) {
  const HANDLE handle = windows_console.handle;
  wchar_t wide[512];
  while (length > 0) {
    const DWORD part = static_cast<DWORD>(length < 512 ? length : 512);
    DWORD written = 0;
    if (windows_console.cp437) {
      if (!WriteConsoleA(handle, bytes, part, &written, nullptr)) return false;
    } else {
      for (DWORD k = 0; k < part; ++k) {
        const auto byte = static_cast<unsigned char>(bytes[k]);
        wide[k] = static_cast<wchar_t>(byte < 0x80 ? byte : Cp437Glyph(byte));
      }
      if (!WriteConsoleW(handle, wide, part, &written, nullptr)) return false;
    }
    if (written == 0 || written > part) return false;
    bytes += written;
    length -= written;
  }
  return true;
}

bool ClearWithConsoleCalls() {
  const HANDLE handle = windows_console.handle;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(handle, &info)) return false;
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  const COORD home = {0, 0};
  DWORD done = 0;
  return FillConsoleOutputCharacterA(handle, ' ', cells, home, &done) &&
         FillConsoleOutputAttribute(handle, info.wAttributes, cells, home, &done) &&
         SetConsoleCursorPosition(handle, home);
}

bool MoveWithConsoleCalls(int column, int row) {
  const COORD place = {static_cast<SHORT>(column - 1), static_cast<SHORT>(row - 1)};
  return SetConsoleCursorPosition(windows_console.handle, place) != 0;
}

// The PC colour numbers are the console's own attributes: the foreground in the low four bits,
// the background in the next four.
bool ColourWithConsoleCalls(int colour) {
  const WORD background = windows_console.attributes & 0xFFF0;
  return SetConsoleTextAttribute(windows_console.handle,
                                 static_cast<WORD>(background | (colour & 0x0F))) != 0;
}

bool ColoursWithConsoleCalls(int foreground, int background) {
  const WORD kept = windows_console.attributes & 0xFF00;
  const auto attributes =
      static_cast<WORD>(kept | ((background & 0x0F) << 4) | (foreground & 0x0F));
  return SetConsoleTextAttribute(windows_console.handle, attributes) != 0;
}

// The colours the console had when the tool took it.
bool RestoreColoursWithConsoleCalls() {
  return SetConsoleTextAttribute(windows_console.handle, windows_console.attributes) != 0;
}

}  // namespace

GlyphEncoding LocaleGlyphEncoding() {
  return GetConsoleOutputCP() == 437 ? GlyphEncoding::kCp437 : GlyphEncoding::kUtf8;
}

void Console::ForgetSystemConsole() { windows_console = WindowsConsole(); }

void Console::Attach(Env& env) {
  if (!env.IsTerminal(env.StandardStream(Stream::kError))) return;
  // The buffer holds code page 437 bytes; WriteToConsole shows them in the console's own.
  Attach(env, GlyphEncoding::kCp437);
  if (!TakeConsole(GetStdHandle(STD_ERROR_HANDLE))) active_ = false;
}

void Console::AttachOutput(Env& env) {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(output, &mode)) {
    // A file or a pipe: the bytes of a terminal in the console's code page.
    AttachOutput(env, LocaleGlyphEncoding());
    return;
  }
  AttachOutput(env, GlyphEncoding::kCp437);
  if (!TakeConsole(output)) active_ = false;
}

void Console::Clear() {
  if (WithConsoleCalls()) {
    Flush();
    if (active_ && !ClearWithConsoleCalls()) active_ = false;
    return;
  }
  Put("\x1b[2J");
  Put("\x1b[H");
}

void Console::MoveTo(int column, int row) {
  if (WithConsoleCalls()) {
    Flush();
    if (active_ && !MoveWithConsoleCalls(column, row)) active_ = false;
    return;
  }
  PutCursorMove(column, row);
}

void Console::SetColour(int colour) {
  if (!active_ || colour == colour_) return;
  colour_ = colour;
  if (WithConsoleCalls()) {
    Flush();
    if (active_ && !ColourWithConsoleCalls(colour)) active_ = false;
    return;
  }
  PutSgr(AnsiForeground(colour), -1);
}

void Console::SetColours(int foreground, int background) {
  if (!active_ || (foreground == colour_ && background == background_)) return;
  colour_ = foreground;
  background_ = background;
  if (WithConsoleCalls()) {
    Flush();
    if (active_ && !ColoursWithConsoleCalls(foreground, background)) active_ = false;
    return;
  }
  PutSgr(AnsiForeground(foreground), AnsiBackground(background));
}

void Console::SetDefaultColour() {
  if (!active_) return;
  colour_ = kNoColour;
  if (WithConsoleCalls()) {
    Flush();
    if (active_ && !RestoreColoursWithConsoleCalls()) active_ = false;
    return;
  }
  Put("\x1b[39m");
}

void Console::ResetColours() {
  if (!active_) return;
  colour_ = kNoColour;
  background_ = kNoColour;
  if (WithConsoleCalls()) {
    Flush();
    if (active_ && !RestoreColoursWithConsoleCalls()) active_ = false;
    return;
  }
  Put("\x1b[0m");
}

void Console::WriteBuffer(const char* bytes, std::size_t length) {
  // The screen is only a courtesy: a terminal that went away must not end the run.
  const bool written = windows_console.attached ? WriteToConsole(bytes, length)
                                                : env_->Write(handle_, bytes, length) == 0;
  if (!written) {
    active_ = false;
    failed_ = true;
  }
}

}  // namespace diz
