#include "platform/console.h"

#include <cstdint>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <langinfo.h>

#include <clocale>
#endif

namespace diz {
namespace {

// Unicode for the code page 437 bytes 0x80 to 0xFF.
constexpr std::uint16_t kCp437Upper[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  //
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  //
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  //
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  //
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  //
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  //
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  //
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  //
};

// ANSI colour numbers of the PC colours 0 to 7: the PC counts blue, green, red, the ANSI
// order red, green, blue.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr char kEscape = '\x1b';

#ifdef _WIN32
// The Windows console behind standard error. Text reaches it through WriteConsole as code page
// 437 bytes, or as their Unicode equivalents where the console shows another code page, so the
// glyphs come out right either way. A console that does not read control sequences (before
// Windows 10) has its cursor and colour set with its own calls instead.
struct WindowsConsole {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool attached = false;  // the real console, as opposed to a test's Env
  bool sequences = false;
  bool cp437 = false;
  WORD attributes = 0;  // as the program found them: the background and the usual foreground
};

WindowsConsole windows_console;

bool WithConsoleCalls() { return windows_console.attached && !windows_console.sequences; }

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
        wide[k] = static_cast<wchar_t>(byte < 0x80 ? byte : kCp437Upper[byte - 0x80]);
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

// The PC colour numbers are the console's own foreground attributes; the rest is kept.
bool ColourWithConsoleCalls(int colour) {
  const WORD background = windows_console.attributes & 0xFFF0;
  return SetConsoleTextAttribute(windows_console.handle,
                                 static_cast<WORD>(background | (colour & 0x0F))) != 0;
}
#endif

}  // namespace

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

GlyphEncoding LocaleGlyphEncoding() {
#ifdef _WIN32
  return GetConsoleOutputCP() == 437 ? GlyphEncoding::kCp437 : GlyphEncoding::kUtf8;
#else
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
#endif
}

void Console::Attach(Env& env) {
  if (!env.IsTerminal(env.StandardStream(Stream::kError))) return;
#ifdef _WIN32
  // The buffer holds code page 437 bytes; WriteToConsole shows them in the console's own.
  Attach(env, GlyphEncoding::kCp437);
  const HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleMode(console, &mode) || !GetConsoleScreenBufferInfo(console, &info)) {
    active_ = false;
    return;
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
#else
  Attach(env, LocaleGlyphEncoding());
#endif
}

void Console::Attach(Env& env, GlyphEncoding encoding) {
  env_ = &env;
  handle_ = env.StandardStream(Stream::kError);
  encoding_ = encoding;
  active_ = env.IsTerminal(handle_);
  colour_ = kNoColour;
  length_ = 0;
#ifdef _WIN32
  windows_console = WindowsConsole();
#endif
}

void Console::Clear() {
#ifdef _WIN32
  if (WithConsoleCalls()) {
    Flush();
    if (active_ && !ClearWithConsoleCalls()) active_ = false;
    return;
  }
#endif
  Put(kEscape);
  Put("[2J");
  Put(kEscape);
  Put("[H");
}

void Console::MoveTo(int column, int row) {
#ifdef _WIN32
  if (WithConsoleCalls()) {
    Flush();
    if (active_ && !MoveWithConsoleCalls(column, row)) active_ = false;
    return;
  }
#endif
  Put(kEscape);
  Put('[');
  PutNumber(row);
  Put(';');
  PutNumber(column);
  Put('H');
}

void Console::SetColour(int colour) {
  if (!active_ || colour == colour_) return;
  colour_ = colour;
#ifdef _WIN32
  if (WithConsoleCalls()) {
    Flush();
    if (active_ && !ColourWithConsoleCalls(colour)) active_ = false;
    return;
  }
#endif
  Put(kEscape);
  Put('[');
  PutNumber((colour < 8 ? 30 : 90) + kAnsiOfPc[colour & 7]);
  Put('m');
}

void Console::SetDefaultColour() {
  if (!active_) return;
  colour_ = kNoColour;
#ifdef _WIN32
  if (WithConsoleCalls()) {
    Flush();
    if (active_ && !SetConsoleTextAttribute(windows_console.handle, windows_console.attributes)) {
      active_ = false;
    }
    return;
  }
#endif
  Put(kEscape);
  Put("[39m");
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
#ifdef _WIN32
  if (windows_console.attached) {
    if (!WriteToConsole(buffer_, length)) active_ = false;
    return;
  }
#endif
  if (env_->Write(handle_, buffer_, length) != 0) active_ = false;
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
  char digits[12];
  int count = 0;
  auto rest = static_cast<unsigned>(number < 0 ? 0 : number);
  do {
    digits[count++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  while (count > 0) Put(digits[--count]);
}

void Console::PutGlyph(unsigned char byte) {
  if (byte < 0x80 || encoding_ == GlyphEncoding::kCp437) {
    Put(static_cast<char>(byte));
    return;
  }
  const unsigned code = kCp437Upper[byte - 0x80];
  if (code < 0x800) {
    Put(static_cast<char>(0xC0 | (code >> 6)));
  } else {
    Put(static_cast<char>(0xE0 | (code >> 12)));
    Put(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
  }
  Put(static_cast<char>(0x80 | (code & 0x3F)));
}

}  // namespace diz
