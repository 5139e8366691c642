// The viewer run in this process over a FakeEnv, and its renderers on their own: the failure
// messages carry the error number of the call that failed (the fake has no words for it), and each
// output writes the glyphs a terminal of its kind can take.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_env.h"
#include "view/ansi_renderer.h"
#include "view/byte_sink.h"
#include "view/html_renderer.h"
#include "view/interpreter.h"
#include "view/plain_renderer.h"
#include "view/png_renderer.h"
#include "view/terminal_renderer.h"
#include "view/viewer.h"

namespace diz {
namespace {

int ViewInMemory(FakeEnv& env, std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "diz10ova-view");
  return RunViewer(env, static_cast<int>(arguments.size()), arguments.data());
}

// A picture whose making fails anywhere, a full disk included, ends with the error number
// of the call that failed and leaves the name as it was: no file, or the older picture byte for
// byte, and no new file beside it.
TEST(ViewerRun, AFailedPictureLeavesTheOlderOneOrNone) {
  if (!PngRenderer::Available()) GTEST_SKIP() << "this viewer was built without libansilove";
  struct Case {
    const char* name;
    const char* operation;  // what fails, on `path`; "" for the disk that fills up
    const char* path;
    int number;
  };
  const Case cases[] = {
      {"a full disk", "", "", 101},
      {"the new file not made", "create", "p.png.new", 5},
      {"its write", "write", "p.png.new", 101},
      {"its close", "close", "p.png.new", 101},
      {"the rename", "rename", "p.png", 5},
      {"the file shown unread", "read", "SHOW.BBS", 100},
  };
  const std::string older = std::string("\x89PNG\r\n\x1a\n", 8) + "older";
  for (const Case& c : cases) {
    for (const bool before : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (before ? ", over an older picture" : ""));
      FakeEnv env;
      env.libraries = &SystemEnv();
      env.files["SHOW.BBS"] = "@X1Fhello\r\n";
      if (before) env.files["p.png"] = older;
      if (*c.operation == '\0') {
        env.diskSpace = 100;
      } else {
        env.FailOn(c.operation, c.path, c.number);
      }
      EXPECT_EQ(ViewInMemory(env, {"--png", "p.png", "SHOW.BBS"}), 1);
      const std::string name = std::string(c.operation) == "read" ? "SHOW.BBS" : "p.png";
      EXPECT_EQ(env.standardError,
                "diz10ova-view: " + name + ": error " + std::to_string(c.number) + "\n");
      EXPECT_EQ(env.files.count("p.png"), before ? 1u : 0u);
      if (before) {
        EXPECT_EQ(env.files["p.png"], older);
      }
      EXPECT_EQ(env.files.count("p.png.new"), 0u) << "the new file was left behind";
    }
  }
}

TEST(ViewerRun, APictureFileHoldsTheWholePng) {
  if (!PngRenderer::Available()) GTEST_SKIP() << "this viewer was built without libansilove";
  for (const bool before : {false, true}) {
    SCOPED_TRACE(before ? "over an older picture" : "a new file");
    FakeEnv env;
    env.libraries = &SystemEnv();
    env.files["SHOW.BBS"] = "@X1Fhello\r\n";
    if (before) env.files["p.png"] = std::string("\x89PNG\r\n\x1a\n", 8) + "older";
    ASSERT_EQ(ViewInMemory(env, {"--png", "p.png", "SHOW.BBS"}), 0) << env.standardError;
    const std::string& picture = env.files["p.png"];
    ASSERT_GT(picture.size(), 8u);
    EXPECT_EQ(picture.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(picture.substr(picture.size() - 8, 4), "IEND");
    EXPECT_EQ(env.files.size(), 2u) << "a file besides the one shown and the picture";
  }
}

// A file shown on the terminal, all in memory: its glyphs in the terminal's character set, or,
// on the system's own console, in code page 437 through the console's calls and none through
// the Env's write.
TEST(ViewerRun, ShowsAFileOnTheTerminalInItsCharacterSet) {
  struct Case {
    const char* name;
    const char* codeset;
    bool systemConsole;
    std::string glyph;  // how the row's box line comes out
  };
  const Case cases[] = {
      {"UTF-8 terminal", "UTF-8", false, "\xe2\x94\x80"},
      {"code page 437 terminal", "IBM437", false, "\xc4"},
      {"system console, code page 850", "CP850", true, "\xc4"},
      {"system console, UTF-8", "UTF-8", true, "\xc4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEnv env;
    env.files["SHOW.BBS"] = "@X1Fhi\xc4";
    env.standardOutputIsTerminal = true;
    env.terminalCodeset = c.codeset;
    FakeNativeConsole native;
    native.readsSequences = true;
    if (c.systemConsole) env.systemConsole = &native;
    ASSERT_EQ(ViewInMemory(env, {"SHOW.BBS"}), 0) << env.standardError;
    const std::string shown =
        "\x1b[97;44mhi" + c.glyph + "\x1b[37;40m" + std::string(77, ' ') + "\x1b[0m\n\x1b[0m";
    EXPECT_EQ(env.standardOutput, c.systemConsole ? "" : shown);
    EXPECT_EQ(native.calls, c.systemConsole ? "write " + shown + "\n" : "");
    EXPECT_EQ(env.standardError, "");
  }
}

TEST(ViewerRun, AFailedConsoleWriteIsAWriteFault) {
  FakeEnv env;
  env.files["SHOW.BBS"] = "@X1Fhello\r\n";
  env.standardOutputIsTerminal = true;
  FakeNativeConsole native;
  native.readsSequences = true;
  native.failing = "write";
  env.systemConsole = &native;
  EXPECT_EQ(ViewInMemory(env, {"SHOW.BBS"}), 1);
  EXPECT_EQ(env.standardError, "diz10ova-view: standard output: error 101\n");
}

// A picture whose library cannot be loaded writes nothing and says why in one line. Only where
// the library itself is not there does it name the package that holds it: a library it needs
// may be missing, or the memory to map them, with the package installed.
TEST(ViewerRun, APictureWithoutItsLibrarySaysWhy) {
  if (!PngRenderer::Available()) GTEST_SKIP() << "this viewer was built without libansilove";
  struct Case {
    const char* reason;  // the loader's words; "" for those of a library not installed
    const char* message;
  };
  const Case cases[] = {
      {"",
       "diz10ova-view: --png: cannot load libansilove (libansilove.so.1: cannot open shared "
       "object file: No such file or directory); pictures need Debian's package libansilove1\n"},
      {"libgd.so.3: cannot open shared object file: No such file or directory",
       "diz10ova-view: --png: cannot load libansilove (libgd.so.3: cannot open shared object "
       "file: No such file or directory)\n"},
      {"libaom.so.3: failed to map segment from shared object",
       "diz10ova-view: --png: not enough memory to load libansilove (libaom.so.3: failed to map "
       "segment from shared object)\n"},
      {"libgd.so.3: cannot create shared object descriptor: Cannot allocate memory",
       "diz10ova-view: --png: not enough memory to load libansilove (libgd.so.3: cannot create "
       "shared object descriptor: Cannot allocate memory)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    FakeEnv env;
    env.libraryFailure = c.reason;
    env.files["SHOW.BBS"] = "@X1Fhello\r\n";
    EXPECT_EQ(ViewInMemory(env, {"--png", "p.png", "SHOW.BBS"}), 1);
    EXPECT_EQ(env.standardError, c.message);
    EXPECT_EQ(env.files.size(), 1u);
  }
}

// An existing file that --png cannot look into is not written over: it might be anything.
TEST(ViewerRun, AFileThePictureCannotCheckIsKept) {
  if (!PngRenderer::Available()) GTEST_SKIP() << "this viewer was built without libansilove";
  const std::string older = std::string("\x89PNG\r\n\x1a\n", 8) + "older";
  for (const char* operation : {"open", "read", "close"}) {
    SCOPED_TRACE(operation);
    FakeEnv env;
    env.libraries = &SystemEnv();
    env.files["SHOW.BBS"] = "@X1Fhello\r\n";
    env.files["p.png"] = older;
    env.FailOn(operation, "p.png", 5);
    EXPECT_EQ(ViewInMemory(env, {"--png", "p.png", "SHOW.BBS"}), 1);
    EXPECT_EQ(env.standardError, "diz10ova-view: p.png: error 5\n");
    EXPECT_EQ(env.files["p.png"], older);
  }
}

// The viewer asks the Env which file its input and output are, so a file that is also the
// output is refused before a byte is written.
TEST(ViewerRun, NeverWritesIntoTheFileItShows) {
  struct Case {
    std::vector<const char*> arguments;
    const char* message;
  };
  const Case cases[] = {
      {{"SHOW.BBS"},
       "diz10ova-view: SHOW.BBS: is also standard output; it is never written into\n"},
      {{"--png", "SHOW.BBS", "SHOW.BBS"},
       "diz10ova-view: SHOW.BBS: is the file being shown; it is never written into\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    if (std::string(c.arguments[0]) == "--png" && !PngRenderer::Available()) continue;
    FakeEnv env;
    env.libraries = &SystemEnv();
    env.files["SHOW.BBS"] = "@X1Fhello\r\n";
    env.standardOutputIs = "SHOW.BBS";
    EXPECT_EQ(ViewInMemory(env, c.arguments), 1);
    EXPECT_EQ(env.standardError, c.message);
    EXPECT_EQ(env.files["SHOW.BBS"], "@X1Fhello\r\n");
    EXPECT_EQ(env.standardOutput, "");
  }
}

// What each output writes for a few telling glyphs: a control byte, NUL, DEL (which a terminal
// drops, shifting the rest of the row left), 0x9B (a one-byte control sequence introducer on
// 8-bit terminals, the glyph ¢ in code page 437) and a box line.
TEST(ViewerRenderers, WriteTheGlyphsTheirTerminalsCanTake) {
  const std::string glyphs("\x01\x00\x7f\x9b\xc4", 5);
  struct Case {
    const char* name;
    std::string expected;  // the row's glyph bytes, colours and markup left out
  };
  const Case cases[] = {
      {"terminal, code page 437", std::string("? ??\xc4", 5)},
      {"terminal, UTF-8", "\xe2\x98\xba \xe2\x8c\x82\xc2\xa2\xe2\x94\x80"},
      {"plain, code page 437", std::string("? ??\xc4", 5)},
      {"plain, UTF-8", "\xe2\x98\xba \xe2\x8c\x82\xc2\xa2\xe2\x94\x80"},
      {"--ansi", std::string("? ?\x9b\xc4", 5)},
      {"--html", "\xe2\x98\xba \xe2\x8c\x82\xc2\xa2\xe2\x94\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    const GlyphEncoding encoding =
        name.find("UTF-8") != std::string::npos ? GlyphEncoding::kUtf8 : GlyphEncoding::kCp437;
    MemorySink out;
    TerminalRenderer terminal(out, encoding);
    PlainRenderer plain(out, encoding);
    AnsiRenderer ansi(out);
    HtmlRenderer html(out, "t");
    Renderer& renderer = name.rfind("terminal", 0) == 0 ? static_cast<Renderer&>(terminal)
                         : name.rfind("plain", 0) == 0  ? static_cast<Renderer&>(plain)
                         : name == "--ansi"             ? static_cast<Renderer&>(ansi)
                                                        : static_cast<Renderer&>(html);
    Interpreter interpreter(renderer);
    interpreter.Feed(reinterpret_cast<const unsigned char*>(glyphs.data()), glyphs.size());
    interpreter.Finish();
    renderer.Finish();
    std::string bytes = out.bytes();
    if (name == "--html") {
      const std::size_t screen = bytes.find("<pre class=\"screen\">");
      ASSERT_NE(screen, std::string::npos);
      bytes = bytes.substr(screen, bytes.find("</pre>") - screen);
    }
    std::string text;
    for (std::size_t k = 0; k < bytes.size(); ++k) {
      if (bytes[k] == '\x1b' || bytes[k] == '<') {
        k = bytes.find(bytes[k] == '<' ? '>' : 'm', k);
        continue;
      }
      if (bytes[k] != '\r' && bytes[k] != '\n') text += bytes[k];
    }
    text.erase(text.find_last_not_of(' ') + 1);
    EXPECT_EQ(text, c.expected);
  }
}

// Every @CLS@ is a clear and the cursor home in the ANSI stream, the file's first bytes and a
// clear right after another included, as a board clears the caller's screen for each.
TEST(ViewerRenderers, AnAnsiStreamClearsWhereverTheFileDoes) {
  const std::string clear = "\x1b[2J\x1b[1;1H";
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"at the first byte", "@CLS@ab", clear + "\x1b[0;37;40mab\r\n\x1b[0m"},
      {"after a colour", "@X1F@CLS@ab", clear + "\x1b[0;1;37;44mab\r\n\x1b[0m"},
      {"alone", "@CLS@", clear},
      {"after rows, twice", "a\r\n@CLS@@CLS@b",
       "\x1b[0;37;40ma\r\n" + clear + clear + "b\r\n\x1b[0m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySink out;
    AnsiRenderer ansi(out);
    Interpreter interpreter(ansi);
    interpreter.Feed(reinterpret_cast<const unsigned char*>(c.input.data()), c.input.size());
    interpreter.Finish();
    EXPECT_EQ(ansi.Finish(), nullptr);
    EXPECT_EQ(out.bytes(), c.expected);
  }
}

}  // namespace
}  // namespace diz
