// The text console: the terminal behind standard error, driven with ECMA-48 control sequences.
// Text is given in code page 437, the PC console's character set, and reaches the terminal in
// the encoding its locale uses. When standard error is not a terminal (cron, a pipe, a file),
// or is one that TERM calls "dumb", nothing is ever written, and standard output, which may
// hold the bulletin, is never touched.
// A console taken on standard output instead (the viewer's screen) writes whether or not a
// terminal is there.
//
// Where the Env has a NativeConsole (Windows), a standard stream that is a console is written
// through it, and a console that reads no control sequences has its cursor and colours set
// through its calls; everything else is the same on every system.
//
// A console that fails to write or to call (the terminal went away) stops drawing for good; the
// run goes on as if there were no terminal.
#ifndef DIZ10OVA_PLATFORM_CONSOLE_H_
#define DIZ10OVA_PLATFORM_CONSOLE_H_

#include <cstddef>

#include "platform/env.h"

namespace diz {

enum class GlyphEncoding { kCp437, kUtf8 };

// The encoding for a character set name as the system reports it ("IBM437", "UTF-8", ...):
// code page 437 bytes for code page 437 itself, UTF-8 for anything else.
GlyphEncoding GlyphEncodingForCodeset(const char* codeset);

// The encoding of the user's terminal, as the Env reports its character set.
GlyphEncoding LocaleGlyphEncoding(Env& env);

// Whether the terminal behind standard error can show the progress box: there is one, and
// TERM does not call it "dumb". AttachToStandardError draws only where this holds.
bool ProgressBoxCanShow(Env& env);

class Console {
 public:
  Console() = default;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Takes the terminal behind standard error, if there is one, with the encoding of the
  // locale.
  void AttachToStandardError(Env& env);
  // Takes standard output, terminal or not, with the encoding of the locale.
  void AttachToStandardOutput(Env& env);

  bool active() const { return active_; }
  // Whether a write or a console call failed, after which nothing more is drawn.
  bool failed() const { return failed_; }
  // Whether the text goes to the system's own console, which takes code page 437 bytes in any
  // code page it shows; Write then passes every byte on as it is.
  bool native() const { return native_ != nullptr; }

  // Clears the whole screen and puts the cursor at column 1, row 1.
  void Clear();
  // 1-based column and row.
  void MoveTo(int column, int row);
  // One of the 16 PC text colours, 0 to 15, as the foreground; the background is left alone.
  void SetForeground(int colour);
  // The terminal's own foreground colour, as before the program started.
  void ResetForeground();
  // Notes the cursor's place, at 1-based `column`, `row`, with the colour set, for
  // RestoreCursor. The terminal keeps it, so that after a stop of the process (Ctrl-Z, fg) the
  // place is where the shell left the cursor.
  void SaveCursor(int column, int row);
  void RestoreCursor();
  // What is drawn between these two calls is not written now but kept, to be drawn whenever
  // the process goes on after a stop while LeaveOnInterrupt holds; it must put the cursor where
  // it draws. False, and nothing to draw, where the system's calls draw.
  bool BeginRedrawn();
  void EndRedrawn();
  // From now on, until StopLeavingOnInterrupt, an interruption of the run that ends the process
  // (Ctrl-C, a signal) or stops it first leaves the terminal as ResetForeground, RestoreCursor
  // and Flush would: in its own colour, the cursor at its place. Nothing, where nothing is
  // drawn.
  void LeaveOnInterrupt();
  void StopLeavingOnInterrupt();
  // Code page 437 text at the cursor, advancing it.
  void Write(const char* text);
  void Write(const char* text, std::size_t length);
  void WriteRepeated(char byte, int count);
  // Column 1 of the next row.
  void LineBreak();
  // Hands everything written so far to the terminal.
  void Flush();

 private:
  // Takes `handle` afresh, through the system's console where that takes it, drawing where
  // `active` says and the console, if it is one, can say how it stands.
  void Take(Env& env, Handle handle, bool active);
  // Where the console is drawn with the system's calls: hands on what is buffered, then makes
  // the call, and returns true. False where control sequences do the drawing.
  template <typename Call>
  bool DrawnByCall(Call call);
  void Stop();
  void Put(char byte);
  void Put(const char* bytes);
  void PutNumber(int number);
  void PutGlyph(unsigned char byte);

  static constexpr std::size_t kBufferSize = 512;
  static constexpr int kNoColour = -1;

  Env* env_ = nullptr;
  Handle handle_ = -1;
  NativeConsole* native_ = nullptr;  // the system's console on `handle_`, when it is one
  bool by_calls_ = false;            // that console reads no control sequences
  GlyphEncoding encoding_ = GlyphEncoding::kUtf8;
  bool active_ = false;
  int colour_ = kNoColour;  // the foreground last set, so that it is not sent again
  bool failed_ = false;
  char buffer_[kBufferSize] = {};
  std::size_t length_ = 0;
  int saved_column_ = 1;
  int saved_row_ = 1;
  // The bytes that draw again after a stop, which the system holds on to while it may write
  // them.
  char redraw_[kBufferSize] = {};
  std::size_t redraw_length_ = 0;
  bool redrawing_ = false;  // between BeginRedrawn and EndRedrawn
  bool leaving_on_interrupt_ = false;
};

}  // namespace diz

#endif  // DIZ10OVA_PLATFORM_CONSOLE_H_
