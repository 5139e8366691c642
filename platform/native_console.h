// A console that the system draws on through calls of its own rather than through the bytes
// written to it: the Windows console. Its Env hands it out (Env::SystemConsole); a Console
// takes it for a standard stream that is one, writes its text through it, and, where it reads
// no control sequences, moves the cursor and sets the colours through it too. Each call
// returns whether the system did what was asked.
#ifndef DIZ10OVA_PLATFORM_NATIVE_CONSOLE_H_
#define DIZ10OVA_PLATFORM_NATIVE_CONSOLE_H_

#include <cstddef>

#include "platform/env.h"

namespace diz {

class NativeConsole {
 public:
  enum class Taken {
    kYes,
    kNotAConsole,  // a file, a pipe or a device: it gets the same bytes as on other systems
    kUnusable,     // a console that would not say how it stands: nothing is drawn on it
  };

  virtual ~NativeConsole() = default;

  // Makes `handle`, a standard stream, the console drawn on, asking it to read control
  // sequences where it can, and notes its colours as found.
  virtual Taken Take(Handle handle) = 0;
  // Whether the console taken reads control sequences itself; when not, the calls below draw.
  virtual bool ReadsSequences() = 0;
  // Code page 437 text and control sequences, shown in the console's own code page.
  virtual bool Write(const char* bytes, std::size_t length) = 0;
  // Blanks the whole screen in the colours found and puts the cursor at column 1, row 1.
  virtual bool Clear() = 0;
  // 1-based column and row.
  virtual bool MoveTo(int column, int row) = 0;
  // One of the 16 PC colours as the foreground, on the background found.
  virtual bool SetForeground(int colour) = 0;
  // The colours the console had when it was taken.
  virtual bool RestoreColours() = 0;
};

}  // namespace diz

#endif  // DIZ10OVA_PLATFORM_NATIVE_CONSOLE_H_
