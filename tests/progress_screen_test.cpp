#include "output/progress_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/run.h"
#include "fake_env.h"
#include "fake_run.h"
#include "output/percentage.h"
#include "platform/failure.h"
#include "platform/program_exit.h"

namespace diz {
namespace {

std::string Repeat(const std::string& text, int count) {
  std::string out;
  for (int k = 0; k < count; ++k) out += text;
  return out;
}

// The cursor's place kept by the terminal, and the place put back.
const std::string kSave =
    "\x1b"
    "7";
const std::string kRestore =
    "\x1b"
    "8";

// The box without its number as the terminal must receive it, glyph by glyph in the order
// drawn, from its top left corner; `gap` comes between the label and the right side.
struct Glyphs {
  std::string topLeft = "\u2553", topRight = "\u2556", bar = "\u2502", bottomLeft = "\u2559",
              line = "\u2500", bottomRight = "\u255C";
};
const Glyphs kCp437Glyphs = {"\xD6", "\xB7", "\xB3", "\xD3", "\xC4", "\xBD"};
std::string ExpectedFrame(const Glyphs& g = Glyphs(),
                          const std::string& gap = std::string(27, ' ')) {
  return "\x1b[1;1H\x1b[34m" + g.topLeft + " \x1b[31m diz10ova -- Top 10 Cps Bulletin Generator " +
         "\x1b[34m " + g.topRight + "\r\n" + g.bar + "\x1b[37m Percentage Done :\x1b[34m" + gap +
         g.bar + "\r\n" + g.bottomLeft + Repeat(g.line, 45) + g.bottomRight;
}
// What is drawn again after a stop: the frame around the number, which is left as it is.
std::string ExpectedRedraw(const Glyphs& g = Glyphs()) {
  return kSave + ExpectedFrame(g, "\x1b[2;47H") + "\x1b[39m" + kRestore;
}

// The box on a cleared screen, the cursor below it in the terminal's own colour, kept there.
std::string ExpectedBox(const std::string& frame) {
  return "\x1b[2J\x1b[H" + frame + "\r\n\x1b[39m" + kSave;
}

TEST(ProgressScreen, DrawsTheBoxInEitherEncoding) {
  struct Case {
    const char* codeset;
    std::string expected;
  };
  const Case cases[] = {
      {"IBM437", ExpectedBox(ExpectedFrame(kCp437Glyphs))},
      {"UTF-8", ExpectedBox(ExpectedFrame())},
  };
  for (const Case& c : cases) {
    FakeEnv env;
    env.standardErrorIsTerminal = true;
    env.terminalCodeset = c.codeset;
    ProgressScreen screen;
    screen.DrawBox(env);
    EXPECT_EQ(env.standardError, c.expected);
    EXPECT_EQ(env.standardOutput, "");
  }
}

TEST(ProgressScreen, WritesEachPercentageInCyanAfterTheLabel) {
  FakeEnv env;
  env.standardErrorIsTerminal = true;
  ProgressScreen screen;
  screen.DrawBox(env);
  env.standardError.clear();
  for (std::int64_t i = 1; i <= 3; ++i) screen.ShowProgress(i, 3);
  EXPECT_EQ(env.standardError, "\x1b[36m\x1b[2;21H33" + kRestore + "\x1b[36m\x1b[2;21H67" +
                                   kRestore + "\x1b[36m\x1b[2;21H100" + kRestore);
}

// Runs the screen over a whole log of n records and checks that it wrote exactly when the
// number changed, and that number: the screen is the same as if every record rewrote it.
void ExpectUpdatesOnlyOnChange(std::int64_t n) {
  FakeEnv env;
  env.standardErrorIsTerminal = true;
  ProgressScreen screen;
  screen.DrawBox(env);
  int updates = 0;
  int previous = -1;
  for (std::int64_t i = 1; i <= n; ++i) {
    const std::size_t before = env.standardError.size();
    screen.ShowProgress(i, n);
    const std::string written = env.standardError.substr(before);
    const int percentage = Percentage(i, n);
    if (percentage == previous) {
      ASSERT_EQ(written, "") << "i " << i << " n " << n;
      continue;
    }
    ASSERT_EQ(written, "\x1b[36m\x1b[2;21H" + std::to_string(percentage) + kRestore)
        << "i " << i << " n " << n;
    previous = percentage;
    ++updates;
  }
  EXPECT_EQ(previous, 100);
  EXPECT_LE(updates, 101);
}

TEST(ProgressScreen, UpdatesOnlyWhenTheNumberChanges) {
  for (const std::int64_t n : {1, 2, 7, 8, 199, 200, 201, 1000, 65537, 1000003}) {
    ExpectUpdatesOnlyOnChange(n);
  }
}

TEST(ProgressScreen, DrawsNothingWithoutATerminal) {
  FakeEnv env;
  ProgressScreen screen;
  screen.DrawBox(env);
  for (std::int64_t i = 1; i <= 8; ++i) screen.ShowProgress(i, 8);
  EXPECT_THROW(ExitProgram(env, 0), ExitCalled);
  EXPECT_EQ(env.standardError, "");
  EXPECT_EQ(env.standardOutput, "");
}

TEST(ProgressScreen, LeavesDefaultColourAndCursorBelowTheBoxAtTheEnd) {
  const std::string kLeave = "\x1b[39m" + kRestore;
  {
    FakeEnv env;
    env.standardErrorIsTerminal = true;
    ProgressScreen screen;
    screen.DrawBox(env);
    screen.ShowProgress(1, 2);
    env.standardError.clear();
    try {
      ExitProgram(env, 0);
    } catch (const ExitCalled& exit) {
      EXPECT_EQ(exit.code, 0);
    }
    EXPECT_EQ(env.standardError, kLeave);
  }
  {
    FakeEnv env;
    env.standardErrorIsTerminal = true;
    ProgressScreen screen;
    screen.DrawBox(env);
    env.standardError.clear();
    try {
      RuntimeError(env, 3, "create", FileLabel::Path("NO/TOP.BBS"));
    } catch (const ExitCalled& exit) {
      EXPECT_EQ(exit.code, 3);
    }
    EXPECT_EQ(env.standardError, kLeave);
    EXPECT_EQ(env.standardOutput.rfind("Runtime error 003 at ", 0), 0u);
  }
  {
    // A screen that is gone leaves nothing behind to be called at the end.
    FakeEnv env;
    env.standardErrorIsTerminal = true;
    {
      ProgressScreen screen;
      screen.DrawBox(env);
    }
    env.standardError.clear();
    EXPECT_THROW(ExitProgram(env, 0), ExitCalled);
    EXPECT_EQ(env.standardError, "");
  }
}

// The system is handed, once the box is up, what an interruption must put back; it is what
// the end of the run writes, and it is taken back once that has been written, with the frame
// to draw again after a stop, where it is drawn with sequences.
TEST(ProgressScreen, WhileTheBoxIsUpAnInterruptionPutsBackWhatTheEndWould) {
  const std::string kLeave = "\x1b[39m" + kRestore;
  struct Case {
    const char* name;
    bool native;  // a system console
    bool readsSequences;
    std::string redraw;
    std::string end;  // what the end writes, to standard error or as console calls
  };
  const Case cases[] = {
      {"terminal", false, false, ExpectedRedraw(), kLeave},
      {"console reading sequences", true, true, ExpectedRedraw(kCp437Glyphs),
       "write " + kLeave + "\n"},
      {"console drawn by calls", true, false, "", "restore\nmove 1 4\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEnv env;
    env.standardErrorIsTerminal = true;
    env.terminalCodeset = "UTF-8";
    FakeNativeConsole native;
    native.readsSequences = c.readsSequences;
    if (c.native) env.systemConsole = &native;
    ProgressScreen screen;
    EXPECT_FALSE(env.onInterrupt.has_value());
    screen.DrawBox(env);
    screen.ShowProgress(1, 2);
    // A console that reads no sequences gets none, of the box or its place.
    if (c.native && !c.readsSequences) {
      EXPECT_EQ(native.calls.find('\x1b'), std::string::npos) << native.calls;
    }
    const FakeEnv::InterruptRestore expected = {env.StandardStream(Stream::kError), kLeave,
                                                c.redraw, 1, 4};
    EXPECT_EQ(env.onInterrupt, expected);
    env.standardError.clear();
    native.calls.clear();
    EXPECT_THROW(ExitProgram(env, 0), ExitCalled);
    EXPECT_EQ(c.native ? native.calls : env.standardError, c.end);
    EXPECT_FALSE(env.onInterrupt.has_value());
  }
}

TEST(ProgressScreen, AnInterruptionPutsNothingBackWhereNoBoxIsUp) {
  struct Case {
    const char* name;
    bool terminal;
    bool writeFails;
    bool screenGone;
  };
  const Case cases[] = {
      {"no terminal", false, false, false},
      {"the box's own write failed", true, true, false},
      {"the screen is gone", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEnv env;
    env.standardErrorIsTerminal = c.terminal;
    if (c.writeFails) env.FailOn("write", "", 5);
    {
      ProgressScreen screen;
      screen.DrawBox(env);
      // Only the box that was drawn is there to be put away.
      EXPECT_EQ(env.onInterrupt.has_value(), c.screenGone);
    }
    EXPECT_FALSE(env.onInterrupt.has_value());
  }
}

// A whole run over an eight-record log; returns the exit code.
int RunEightRecords(FakeEnv& env) {
  env.files["diz10ova.CNF"] = "XFER.LOG\r\nTOP.BBS\r\n";
  std::string log;
  for (int k = 1; k <= 8; ++k)
    log += "A,User" + std::to_string(k) + ",D,T,F.ZIP,P,G,9" + std::to_string(k) + "0\r\n";
  env.files["XFER.LOG"] = log;
  return RunInFakeEnv(env);
}

TEST(ProgressScreen, ATerminalThatFailsChangesNothingElse) {
  FakeEnv plain;
  ASSERT_EQ(RunEightRecords(plain), 0);
  ASSERT_NE(plain.files["TOP.BBS"], "");
  // Failing on the box itself, and on the first percentage after the box went out.
  for (const int good_writes : {0, 1}) {
    FakeEnv env;
    env.standardErrorIsTerminal = true;
    env.FailOn("write", "", 5, good_writes);
    EXPECT_EQ(RunEightRecords(env), 0) << good_writes;
    EXPECT_EQ(env.files["TOP.BBS"], plain.files["TOP.BBS"]) << good_writes;
    EXPECT_EQ(env.standardOutput, "") << good_writes;
    const bool box_shown = env.standardError.rfind("\x1b[2J", 0) == 0;
    EXPECT_EQ(box_shown, good_writes == 1);
    EXPECT_EQ(env.standardError.find("\x1b[2;21H"), std::string::npos) << good_writes;
  }
}

}  // namespace
}  // namespace diz
