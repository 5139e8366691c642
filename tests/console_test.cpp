/*
 * Tests the drawing layer by what reaches the terminal. A Console is attached to a standard stream
 * of a FakeEnv, takes drawing calls, and after Flush the bytes in the fake stream are compared.
 * With a FakeNativeConsole set, the output goes to that object instead, as calls or as control
 * sequences. Text is always passed in as code page 437; whether it is converted depends on the
 * terminal's codeset and on which of the two routes is used. After a failed write or call the
 * console has to stay silent.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_env.h"

namespace diz {
namespace {

// Counts the writes that reach standard error, failed ones included.
class CountingEnv : public FakeEnv {
 public:
  int errorWrites = 0;

  int Write(Handle handle, const void* buffer, std::size_t size) override {
    // Counted before the base class runs, so a write that FailOn makes fail is included;
    // StopsForGoodWhenTheTerminalFails relies on that.
    if (handle == StandardStream(Stream::kError)) ++errorWrites;
    return FakeEnv::Write(handle, buffer, size);
  }
};

TEST(Console, SetsThePcColoursAsAnsiForegrounds) {
  // PC colours use bit 0 for blue and bit 2 for red, while ANSI has them the other way round. So 1
  // gives 34, 4 gives 31 and 3 (cyan) gives 36, and colours 8 to 15 move to the bright range from
  // 90.
  const char* const expected[16] = {"30", "34", "32", "36", "31", "35", "33", "37",
                                    "90", "94", "92", "96", "91", "95", "93", "97"};
  FakeEnv env;
  env.standardErrorIsTerminal = true;
  Console console;
  console.AttachToStandardError(env);
  // One console serves the whole loop. This works because each colour differs from the one before;
  // a repeated colour would send nothing.
  for (int colour = 0; colour < 16; ++colour) {
    console.SetForeground(colour);
    console.Flush();
    EXPECT_EQ(env.standardError, std::string("\x1b[") + expected[colour] + "m") << colour;
    env.standardError.clear();
  }
}

TEST(Console, SendsAColourOnlyWhenItChanges) {
  FakeEnv env;
  env.standardErrorIsTerminal = true;
  Console console;
  console.AttachToStandardError(env);
  console.SetForeground(1);
  console.Write("a");
  console.SetForeground(1);
  console.Write("b");
  console.ResetForeground();
  console.SetForeground(1);
  console.Flush();
  // The second SetForeground(1) sends nothing, so a and b stand together. The reset makes the
  // console forget its colour, so the third call sends 34 again.
  EXPECT_EQ(env.standardError, "\x1b[34mab\x1b[39m\x1b[34m");
}

TEST(Console, MovesClearsAndBreaksLines) {
  FakeEnv env;
  env.standardErrorIsTerminal = true;
  Console console;
  console.AttachToStandardError(env);
  console.Clear();
  console.MoveTo(21, 2);
  console.Write("x");
  console.LineBreak();
  console.MoveTo(1, 4);
  console.Flush();
  // MoveTo takes column then row, but the sequence has the row first: MoveTo(21, 2) becomes 2;21.
  // Clear also sends the cursor home.
  EXPECT_EQ(env.standardError, "\x1b[2J\x1b[H\x1b[2;21Hx\r\n\x1b[4;1H");
}

// What a terminal whose locale has `codeset` receives for code page 437 `text`.
std::string TerminalGets(const char* codeset, const std::string& text) {
  FakeEnv env;
  env.standardErrorIsTerminal = true;
  env.terminalCodeset = codeset;
  Console console;
  console.AttachToStandardError(env);
  console.Write(text.c_str());
  console.Flush();
  // Holds the text only because of the Flush above; Write may leave it in the console's buffer.
  return env.standardError;
}

TEST(Console, WritesBoxGlyphsInTheTerminalsEncoding) {
  const std::string glyphs = "\xD6\xB7\xB3\xD3\xC4\xBD";
  struct Case {
    const char* codeset;
    std::string expected;
  };
  // The same six bytes go out unchanged to an IBM437 terminal and as six three-byte characters to
  // a UTF-8 one.
  const Case cases[] = {
      {"IBM437", "A " + glyphs},
      {"UTF-8", "A \u2553\u2556\u2502\u2559\u2500\u255C"},
  };
  for (const Case& c : cases) EXPECT_EQ(TerminalGets(c.codeset, "A " + glyphs), c.expected);
}

TEST(Console, TurnsCodePage437LettersIntoUnicode) {
  // Two bytes, three bytes, two bytes, no-break space.
  EXPECT_EQ(TerminalGets("UTF-8", "\x80\x9E\xE0\xFF"), "\u00C7\u20A7\u03B1\u00A0");
}

TEST(Console, HandsOverEverythingWrittenPastItsBuffer) {
  FakeEnv env;
  env.standardErrorIsTerminal = true;
  Console console;
  console.AttachToStandardError(env);
  // Each 0xC4 becomes three bytes in UTF-8, so 1000 glyphs make 3000 bytes. No glyph may be lost
  // or split when the buffer fills along the way.
  console.WriteRepeated('\xC4', 1000);
  console.Flush();
  std::string expected;
  for (int k = 0; k < 1000; ++k) expected += "\u2500";
  EXPECT_EQ(env.standardError, expected);
}

TEST(Console, DrawsOnlyOnATerminalThatCanDraw) {
  struct Case {
    const char* name;
    bool terminal;
    const char* term;  // nullptr: TERM is not set
    bool draws;
  };
  // Only the exact value dumb stops the drawing on a terminal; an unset or empty TERM and the
  // longer dumb-emacs-ansi do not.
  const Case cases[] = {
      {"not a terminal", false, nullptr, false},
      {"not a terminal, TERM=xterm", false, "xterm", false},
      {"terminal, TERM=dumb", true, "dumb", false},
      {"terminal, TERM not set", true, nullptr, true},
      {"terminal, TERM=xterm-256color", true, "xterm-256color", true},
      {"terminal, TERM=dumb-emacs-ansi", true, "dumb-emacs-ansi", true},
      {"terminal, TERM empty", true, "", true},
  };
  for (const Case& c : cases) {
    for (const char* codeset : {"UTF-8", "IBM437"}) {
      CountingEnv env;
      env.standardErrorIsTerminal = c.terminal;
      if (c.term != nullptr) env.variables["TERM"] = c.term;
      env.terminalCodeset = codeset;
      Console console;
      console.AttachToStandardError(env);
      EXPECT_EQ(console.active(), c.draws) << c.name;
      console.Clear();
      console.SetForeground(4);
      console.Write("\xD6 text");
      console.LineBreak();
      console.Flush();
      // Clear, colour, text and line break are gathered into a single write at Flush. An inactive
      // console must not even attempt an empty write.
      EXPECT_EQ(env.errorWrites, c.draws ? 1 : 0) << c.name;
      EXPECT_EQ(env.standardError.empty(), !c.draws) << c.name;
      EXPECT_EQ(env.standardOutput, "") << c.name;
    }
  }
}

TEST(Console, StopsForGoodWhenTheTerminalFails) {
  CountingEnv env;
  env.standardErrorIsTerminal = true;
  // The first write succeeds and the second fails, so "one" arrives and "two" is lost.
  env.FailOn("write", "", 5, 1);
  Console console;
  console.AttachToStandardError(env);
  console.Write("one");
  console.Flush();
  console.Write("two");
  console.Flush();
  EXPECT_FALSE(console.active());
  console.Write("three");
  console.SetForeground(3);
  console.Flush();
  EXPECT_EQ(env.standardError, "one");
  // The two are "one" and the failed "two"; a third would mean that "three" or the colour was
  // still attempted.
  EXPECT_EQ(env.errorWrites, 2);
}

TEST(Console, TakesTheTerminalsEncodingFromTheEnv) {
  struct Case {
    const char* codeset;  // "" where the Env cannot say
    const char* expected;
  };
  // UTF-8 is the fallback: CP850 and an unknown codeset get the converted glyph, and only code
  // page 437 gets the raw byte.
  const Case cases[] = {
      {"IBM437", "\xC4"},
      {"UTF-8", "\u2500"},
      {"CP850", "\u2500"},
      {"", "\u2500"},
  };
  for (const Case& c : cases) EXPECT_EQ(TerminalGets(c.codeset, "\xC4"), c.expected) << c.codeset;
}

// A console that reads no control sequences is drawn with the system's calls, in order with
// the text, and one that reads them gets the same sequences as any terminal, through the
// system's console; the Env's own write is never used for either.
TEST(Console, DrawsTheSystemsConsoleWithItsCallsOrItsSequences) {
  struct Case {
    bool readsSequences;
    const char* calls;
  };
  // In the first case the pending text has to be handed over before restore, or it would be drawn
  // in the wrong colour. In the second, the sequences travel inside the text, so everything fits
  // into one write.
  const Case cases[] = {
      {false, "clear\nmove 21 2\nforeground 4\nwrite \xD6 x\r\n\nrestore\nwrite \xC4\n"},
      {true, "write \x1b[2J\x1b[H\x1b[2;21H\x1b[31m\xD6 x\r\n\x1b[39m\xC4\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.readsSequences ? "sequences" : "calls");
    FakeEnv env;
    env.standardErrorIsTerminal = true;
    env.terminalCodeset = "UTF-8";
    FakeNativeConsole native;
    native.readsSequences = c.readsSequences;
    env.systemConsole = &native;
    Console console;
    console.AttachToStandardError(env);
    ASSERT_TRUE(console.active());
    EXPECT_EQ(native.takenHandle, env.StandardStream(Stream::kError));
    console.Clear();
    console.MoveTo(21, 2);
    console.SetForeground(4);
    console.Write("\xD6 x");
    console.LineBreak();
    console.ResetForeground();
    console.Write("\xC4");  // code page 437 bytes, whatever the locale: the console converts
    console.Flush();
    EXPECT_EQ(native.calls, c.calls);
    EXPECT_EQ(env.standardError, "");
    EXPECT_FALSE(console.failed());
  }
}

TEST(Console, AFailedConsoleCallStopsItLikeAFailedWrite) {
  // Each round makes one kind of call fail, and the steps below use every kind, so each failure is
  // met before the first Flush ends.
  for (const char* failing : {"clear", "move", "foreground", "restore", "write"}) {
    SCOPED_TRACE(failing);
    FakeEnv env;
    env.standardErrorIsTerminal = true;
    FakeNativeConsole native;
    native.failing = failing;
    env.systemConsole = &native;
    Console console;
    console.AttachToStandardError(env);
    console.Write("a");
    console.Clear();
    console.MoveTo(1, 1);
    console.SetForeground(2);
    console.ResetForeground();
    console.Flush();
    EXPECT_FALSE(console.active());
    EXPECT_TRUE(console.failed());
    // Taken after the failure; the log may hold calls from before it, so the test compares for
    // growth and not for emptiness.
    const std::string before = native.calls;
    console.Write("b");
    console.SetForeground(3);
    console.MoveTo(2, 2);
    console.Flush();
    EXPECT_EQ(native.calls, before) << "nothing after the failure";
  }
}

// Standard error is drawn on only when it is a console the system can say how it stands;
// standard output that is no console at all gets the bytes of any terminal through the Env.
TEST(Console, UsesTheSystemsConsoleOnlyWhereItTakesTheStream) {
  using Taken = NativeConsole::Taken;
  struct Case {
    Taken taken;
    bool output;
    bool active;
    const char* written;  // what reached the Env's standard output or error
  };
  // Where the stream is not a system console, standard error stays dark while standard output is
  // drawn on through the Env, in the locale's encoding. An unusable console is drawn on in neither
  // case.
  const Case cases[] = {
      {Taken::kYes, false, true, ""},
      {Taken::kNotAConsole, false, false, ""},
      {Taken::kUnusable, false, false, ""},
      {Taken::kYes, true, true, ""},
      {Taken::kNotAConsole, true, true, "\u2500"},
      {Taken::kUnusable, true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.output ? "output " : "error ") +
                 std::to_string(static_cast<int>(c.taken)));
    FakeEnv env;
    env.standardErrorIsTerminal = true;
    env.terminalCodeset = "UTF-8";
    FakeNativeConsole native;
    native.taken = c.taken;
    env.systemConsole = &native;
    Console console;
    if (c.output) {
      console.AttachToStandardOutput(env);
    } else {
      console.AttachToStandardError(env);
    }
    EXPECT_EQ(console.active(), c.active);
    console.Write("\xC4");
    console.Flush();
    EXPECT_EQ(c.output ? env.standardOutput : env.standardError, c.written);
    // The native console gets the unconverted 0xC4 and only when it took the stream; otherwise its
    // log has to stay empty.
    EXPECT_EQ(native.calls, c.active && c.taken == Taken::kYes ? "write \xC4\n" : "");
  }
}

TEST(Console, ChoosesCodePage437OnlyForThatCharacterSet) {
  struct Case {
    const char* codeset;
    GlyphEncoding expected;
  };
  // Case and the hyphen in IBM-437 make no difference, but the whole name has to match: IBM4370
  // and the repeated CP437 only begin like it and fall back to UTF-8.
  const Case cases[] = {
      {"IBM437", GlyphEncoding::kCp437},
      {"CP437", GlyphEncoding::kCp437},
      {"cp437", GlyphEncoding::kCp437},
      {"IBM-437", GlyphEncoding::kCp437},
      {"UTF-8", GlyphEncoding::kUtf8},
      {"ANSI_X3.4-1968", GlyphEncoding::kUtf8},
      {"ISO-8859-1", GlyphEncoding::kUtf8},
      {"CP850", GlyphEncoding::kUtf8},
      {"IBM4370", GlyphEncoding::kUtf8},
      {"", GlyphEncoding::kUtf8},
      {"CP437CP437CP437CP437", GlyphEncoding::kUtf8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GlyphEncodingForCodeset(c.codeset), c.expected) << c.codeset;
  }
}

}  // namespace
}  // namespace diz
