// The text console: the terminal behind standard error, driven with ECMA-48 control sequences.
// Text is given in code page 437, the PC console's character set, and reaches the terminal in
// the encoding its locale uses. When standard error is not a terminal (cron, a pipe, a file),
// or is one that TERM calls "dumb", nothing is ever written, and standard output, which may
// hold the bulletin, is never touched.
// A console attached to standard output instead (the viewer's screen) writes the same bytes
// whether or not a terminal is there.
//
// The Windows console's own calls live in console_windows.cpp, the rest of the systems'
// in console_posix.cpp; CMake builds one of the two.
//
// A console that fails to write (the terminal went away) stops drawing for good; the run goes
// on as if there were no terminal.
#ifndef DIZ10OVA_PLATFORM_CONSOLE_H_
#define DIZ10OVA_PLATFORM_CONSOLE_H_

#include <cstddef>

#include "platform/env.h"

namespace diz {

enum class GlyphEncoding { kCp437, kUtf8 };

// The encoding for a locale character set name as the system reports it ("IBM437", "UTF-8",
// ...): code page 437 bytes for code page 437 itself, UTF-8 for anything else.
GlyphEncoding GlyphEncodingForCodeset(const char* codeset);

// The encoding of the user's locale, asked of the system.
GlyphEncoding LocaleGlyphEncoding();

// The SGR parameter that shows one of the 16 PC colours as foreground or background.
int AnsiForeground(int colour);
int AnsiBackground(int colour);

// Whether the terminal behind standard error can show the progress box: there is one, and
// TERM does not call it "dumb". Console::Attach draws on standard error only when this holds.
bool ProgressBoxCanShow(Env& env);

class Console {
 public:
  Console() = default;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Takes the terminal behind standard error, if there is one, with the encoding of the
  // locale, or with `encoding`.
  void Attach(Env& env);
  void Attach(Env& env, GlyphEncoding encoding);
  // Takes standard output, terminal or not, with the encoding of the locale or `encoding`.
  void AttachOutput(Env& env);
  void AttachOutput(Env& env, GlyphEncoding encoding);

  bool active() const { return active_; }
  // Whether a write failed, after which nothing more is drawn.
  bool failed() const { return failed_; }

  // Clears the whole screen and puts the cursor at column 1, row 1.
  void Clear();
  // 1-based column and row.
  void MoveTo(int column, int row);
  // One of the 16 PC text colours, 0 to 15, as the foreground; the background is left alone.
  void SetColour(int colour);
  // The terminal's own foreground colour, as before the program started.
  void SetDefaultColour();
  // Foreground and background, each one of the 16 PC colours; a background of 8 or more is
  // shown bright.
  void SetColours(int foreground, int background);
  // The terminal's own colours, foreground and background.
  void ResetColours();
  // Code page 437 text at the cursor, advancing it.
  void Write(const char* text);
  void Write(const char* text, std::size_t length);
  void WriteRepeated(char byte, int count);
  // The glyph a PC screen shows for `byte`, control bytes included: they never reach the
  // terminal as themselves. In code page 437 bytes, where a control byte has no other form, it
  // is written as '?', a NUL as a blank.
  void WriteGlyph(unsigned char byte);
  // Column 1 of the next row.
  void LineBreak();
  // The next row as a text file ends its lines: a line feed.
  void NewLine();
  // Hands everything written so far to the terminal.
  void Flush();

 private:
  void Put(char byte);
  void Put(const char* bytes);
  void PutNumber(int number);
  void PutGlyph(unsigned char byte);
  void PutSgr(int first, int second);
  void PutCursorMove(int column, int row);
  void WriteBuffer(const char* bytes, std::size_t length);
  static void ForgetSystemConsole();

  static constexpr std::size_t kBufferSize = 512;
  static constexpr int kNoColour = -1;

  Env* env_ = nullptr;
  Handle handle_ = -1;
  GlyphEncoding encoding_ = GlyphEncoding::kUtf8;
  bool active_ = false;
  int colour_ = kNoColour;  // the foreground last set, so that it is not sent again
  int background_ = kNoColour;
  bool failed_ = false;
  char buffer_[kBufferSize] = {};
  std::size_t length_ = 0;
};

}  // namespace diz

#endif  // DIZ10OVA_PLATFORM_CONSOLE_H_
