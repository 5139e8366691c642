/*
 * Tests how the two paths are read from the configuration file and which messages go with them.
 * Each test puts the file's bytes into a FakeEnv, calls LoadConfig and compares logPath and
 * bulletinPath, often once for each read size in kChunks so that the result cannot depend on where
 * a read ends. A refusal or a failed file operation arrives as ExitCalled, with its message on
 * standard output. WarnAboutPath works on a Config that is already loaded and writes to standard
 * error.
 */
#include "app/config.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_env.h"

namespace diz {
namespace {

using namespace std::string_literals;

struct ConfigCase {
  const char* name;
  std::string file;
  std::string logPath;
  std::string bulletinPath;
};

// Exactly 100 bytes, 21 more than a path keeps. The bytes vary, so a cut at the wrong place or a
// part taken from the wrong offset shows up in the comparison.
const std::string kHundred =
    "C:/BBS/LOGS/0123456789012345678901234567890123456789012345678901234567890123456789ABCDEFGHIJ"
    "KLMNOPQR";
const std::string kLong300(300, 'L');

// Sizes that put a read boundary inside the path, between CR and LF, and nowhere at all.
constexpr std::size_t kChunks[] = {1, 2, 3, 7, 80, 256, static_cast<std::size_t>(-1)};

TEST(LoadConfig, ReadsTheFirstTwoLinesAsThePaths) {
  // The cases below cut this string at 77, 79 and 85, so a changed length would quietly alter what
  // they test.
  ASSERT_EQ(kHundred.size(), 100u);
  // Line ends follow one rule: CR, LF or CR LF ends a line once, while CR CR and LF CR end two.
  // The limit of 79 counts the bytes of the path but not a full byte-order mark. Two bytes of a
  // partial mark do count, which leaves room for 77 bytes of the text after them.
  const ConfigCase cases[] = {
      {"CR LF lines", "C:/BBS/XFER.LOG\r\nC:/BBS/TOP10.BBS\r\n", "C:/BBS/XFER.LOG",
       "C:/BBS/TOP10.BBS"},
      {"lines after the second", "A\r\nB\r\nC\r\nD\r\n", "A", "B"},
      {"single line: bulletin to standard output", "XFER.LOG\r\n", "XFER.LOG", ""},
      {"single line without CR", "XFER.LOG", "XFER.LOG", ""},
      {"empty file", "", "", ""},
      {"empty first line: log from standard input", "\r\nTOP.BBS\r\n", "", "TOP.BBS"},
      {"lone LF ends a line", "XFER.LOG\nTOP.BBS\n", "XFER.LOG", "TOP.BBS"},
      {"CR LF ends a line once", "XFER.LOG\r\n\nTOP.BBS\r\n", "XFER.LOG", ""},
      {"lone CR ends a line", "XFER.LOG\rTOP.BBS\r", "XFER.LOG", "TOP.BBS"},
      {"CR CR gives an empty second line", "XFER.LOG\r\rTOP.BBS\r\n", "XFER.LOG", ""},
      {"LF CR gives an empty second line", "XFER.LOG\n\rTOP.BBS\r\n", "XFER.LOG", ""},
      {"0x1A ends the file mid-line", "XFER.LOG\x1A\r\nTOP.BBS\r\n", "XFER.LOG", ""},
      {"0x1A ends the file at line 2", "XFER.LOG\r\n\x1ATOP.BBS\r\n", "XFER.LOG", ""},
      {"0x1A as the first byte",
       "\x1A"
       "XFER.LOG\r\nTOP.BBS\r\n",
       "", ""},
      {"0x00 ends the path early", "XFER\0.LOG\r\nTOP\0.BBS\r\n"s, "XFER", "TOP"},
      {"0x00 first: log from standard input", "\0XFER.LOG\r\nTOP.BBS\r\n"s, "", "TOP.BBS"},
      {"spaces are kept", "  XFER.LOG \t\r\n TOP.BBS \r\n", "  XFER.LOG \t", " TOP.BBS "},
      {"8-bit bytes are kept", "C:/\xE4\xF6\xFF.LOG\r\nTOP.BBS\r\n", "C:/\xE4\xF6\xFF.LOG",
       "TOP.BBS"},
      {"100-byte line is cut to 79", kHundred + "\r\n" + kHundred + "\r\n", kHundred.substr(0, 79),
       kHundred.substr(0, 79)},
      {"79 bytes are kept whole", kHundred.substr(0, 79) + "\r\nB\r\n", kHundred.substr(0, 79),
       "B"},
      {"0x00 after byte 79 has no effect", kHundred.substr(0, 85) + "\0\r\nB\r\n"s,
       kHundred.substr(0, 79), "B"},
      {"rest of a 300-byte line is skipped", kLong300 + "\r\n" + "TOP.BBS\r\n",
       kLong300.substr(0, 79), "TOP.BBS"},
      {"rest of a 255-byte line is skipped", std::string(255, 'L') + "X\nTOP.BBS\n",
       kLong300.substr(0, 79), "TOP.BBS"},
      {"byte-order mark at the start is skipped", "\xEF\xBB\xBFXFER.LOG\r\nTOP.BBS\r\n", "XFER.LOG",
       "TOP.BBS"},
      {"byte-order mark before an empty line", "\xEF\xBB\xBF\r\nTOP.BBS\r\n", "", "TOP.BBS"},
      {"byte-order mark alone", "\xEF\xBB\xBF", "", ""},
      {"only the first byte-order mark is skipped", "\xEF\xBB\xBF\xEF\xBB\xBFX\r\nT\r\n",
       "\xEF\xBB\xBFX", "T"},
      {"byte-order mark on line 2 is kept", "X\r\n\xEF\xBB\xBFT\r\n", "X", "\xEF\xBB\xBFT"},
      {"two bytes of a mark are kept", "\xEF\xBBX\r\nT\r\n", "\xEF\xBBX", "T"},
      {"one byte of a mark is kept", "\xEF\r\nT\r\n", "\xEF", "T"},
      {"mark cut by the end of the file is kept", "\xEF\xBB", "\xEF\xBB", ""},
      {"mark's bytes in another order are kept", "\xBB\xEF\xBFX\r\n", "\xBB\xEF\xBFX", ""},
      {"mark counts toward nothing: 79 bytes after it", "\xEF\xBB\xBF" + kHundred + "\r\nB\r\n",
       kHundred.substr(0, 79), "B"},
      {"partial mark counts toward the 79", "\xEF\xBB" + kHundred + "\r\nB\r\n",
       "\xEF\xBB" + kHundred.substr(0, 77), "B"},
  };
  for (const ConfigCase& c : cases) {
    for (const std::size_t chunk : kChunks) {
      FakeEnv env;
      // Caps the bytes a single read hands over. With 1, a CR and its LF, or the three bytes of a
      // mark, arrive in separate reads and the loader has to carry its state across them.
      env.readChunk = chunk;
      env.files[kConfigFileName] = c.file;
      Config config;
      LoadConfig(env, config);
      EXPECT_EQ(config.logPath, c.logPath) << c.name << ", chunk " << chunk;
      EXPECT_EQ(config.bulletinPath, c.bulletinPath) << c.name << ", chunk " << chunk;
    }
  }
}

// Notepad's "Unicode": UTF-16 of either byte order after its byte-order mark.
std::string Wide(const std::string& text, bool little_endian) {
  std::string wide = little_endian ? "\xFF\xFE" : "\xFE\xFF";
  for (const char c : text) {
    // The braces build a string of exactly two characters; parentheses would mean a count and a
    // fill character. 'A' becomes 41 00 in little-endian order and 00 41 in big-endian order.
    wide += little_endian ? std::string{c, '\0'} : std::string{'\0', c};
  }
  // The result starts with the two-byte mark, so a caller that appends a second piece has to drop
  // that mark with substr(2).
  return wide;
}

TEST(LoadConfig, ReadsUtf16WhileEveryCharacterIsAscii) {
  // The error number is padded to three digits in the text, while the exit code is plain 13.
  const std::string refused_le =
      "Runtime error 013 at read \"diz10ova.CNF\", saved as UTF-16 (little-endian) with characters "
      "beyond ASCII; save it as ANSI or UTF-8.\r\n";
  struct Case {
    const char* name;
    std::string file;
    std::string logPath;
    std::string bulletinPath;
    std::string message;  // a refusal, with 13
  };
  // Only a complete two-byte mark switches to UTF-16. After it, a 0x00 character is refused,
  // whereas in 8-bit text a 0x00 merely ends the path.
  const Case cases[] = {
      {"little-endian", Wide("C:/BBS/XFER.LOG\r\nC:/BBS/TOP10.BBS\r\n", true), "C:/BBS/XFER.LOG",
       "C:/BBS/TOP10.BBS", ""},
      {"big-endian", Wide("XFER.LOG\nTOP.BBS\n", false), "XFER.LOG", "TOP.BBS", ""},
      {"a third line is never read", Wide("A\r\nB\r\n", true) + "\xE4\x00\x01\xD8", "A", "B", ""},
      {"an 0x1A ends the file", Wide("A\x1A\r\nB\r\n", true), "A", "", ""},
      {"a character beyond ASCII",
       Wide("J", true) + "\xFC\x00" + Wide("RGEN.LOG\r\n", true).substr(2), "", "", refused_le},
      {"a 0x00 character", Wide("A", true) + std::string("\0\0", 2), "", "", refused_le},
      {"a last byte without its pair", Wide("A", true) + "B", "", "", refused_le},
      {"big-endian beyond ASCII", Wide("A", false) + "\x01\x00", "", "",
       "Runtime error 013 at read \"diz10ova.CNF\", saved as UTF-16 (big-endian) with characters "
       "beyond ASCII; save it as ANSI or UTF-8.\r\n"},
      // Bytes that merely begin a mark belong to the path, as in 8-bit text.
      {"0xFF alone is a byte of the path", "\xFFX\r\nT\r\n", "\xFFX", "T", ""},
      {"0xFE 0xFE is two bytes of the path", "\xFE\xFEX\r\nT\r\n", "\xFE\xFEX", "T", ""},
  };
  for (const Case& c : cases) {
    for (const std::size_t chunk : kChunks) {
      SCOPED_TRACE(std::string(c.name) + ", chunk " + std::to_string(chunk));
      FakeEnv env;
      env.readChunk = chunk;
      env.files[kConfigFileName] = c.file;
      Config config;
      try {
        LoadConfig(env, config);
        // Reached only when LoadConfig returns, so a case that expects a refusal fails here if
        // none came.
        EXPECT_EQ(c.message, "");
        EXPECT_EQ(config.logPath, c.logPath);
        EXPECT_EQ(config.bulletinPath, c.bulletinPath);
      } catch (const ExitCalled& exit) {
        EXPECT_EQ(exit.code, 13);
        // For a case that expects paths, c.message is empty, so an unexpected refusal fails here
        // and shows its text.
        EXPECT_EQ(env.standardOutput, c.message);
      }
    }
  }
}

TEST(WarnAboutPath, SaysWhenAPathWasCutOrHoldsABackslash) {
  struct Case {
    const char* name;
    std::string file;
    std::string line1;  // what standard error gets for each line
    std::string line2;
  };
  const Case cases[] = {
      {"plain paths", "logs/XFER.LOG\r\ngen/TOP10.BBS\r\n", "", ""},
      {"a backslash on line 2", "logs/XFER.LOG\r\ngen\\TOP10.BBS\r\n", "",
       "diz10ova: warning: the bulletin path on line 2 of diz10ova.CNF, \"gen\\TOP10.BBS\", holds "
       "a "
       "backslash, which is part of a file name on this system, not a folder separator; use / "
       "between folders.\r\n"},
      {"a backslash on line 1", "C:\\BBS\\XFER.LOG\r\n\r\n",
       "diz10ova: warning: the log path on line 1 of diz10ova.CNF, \"C:\\BBS\\XFER.LOG\", holds a "
       "backslash, which is part of a file name on this system, not a folder separator; use / "
       "between folders.\r\n",
       ""},
      {"a cut path", kHundred + "\r\nB\r\n",
       "diz10ova: warning: line 1 of diz10ova.CNF is longer than 79 bytes; the log path kept is "
       "\"" +
           kHundred.substr(0, 79) + "\".\r\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEnv env;
    env.files[kConfigFileName] = c.file;
    Config config;
    LoadConfig(env, config);
    for (const int line : {1, 2}) {
      env.standardError.clear();
      WarnAboutPath(env, config, line);
      const std::string& expected = line == 1 ? c.line1 : c.line2;
      EXPECT_EQ(env.standardError, expected) << "line " << line;
      // PathNeedsWarning has to agree with WarnAboutPath: true exactly where a text is expected.
      EXPECT_EQ(PathNeedsWarning(config, line), !expected.empty()) << "line " << line;
    }
  }
}

TEST(LoadConfig, NeverReadsPastTheSecondLine) {
  struct Case {
    const char* name;
    std::string file;
    int readsNeeded;  // one byte per read
  };
  // For CR LF the count is A, CR, LF, B, CR, LF, which is six reads. For lone CR it is A, CR, B,
  // CR and the byte after it, which is five.
  const Case cases[] = {
      // The byte after each CR is looked at, to see whether it is the LF of the line end.
      {"CR LF", "A\r\nB\r\nthird line\r\n", 6},
      {"lone LF", "A\nB\nthird line\n", 4},
      {"lone CR", "A\rB\rthird line\r", 5},
  };
  for (const Case& c : cases) {
    FakeEnv env;
    env.readChunk = 1;
    env.files[kConfigFileName] = c.file;
    // Lets the needed reads succeed and fails the next one with 100, so a single read too many
    // ends the run and is noticed.
    env.FailOn("read", kConfigFileName, 100, c.readsNeeded);
    Config config;
    EXPECT_NO_THROW(LoadConfig(env, config)) << c.name << ": " << env.standardOutput;
    EXPECT_EQ(std::string(config.logPath), "A") << c.name;
    EXPECT_EQ(std::string(config.bulletinPath), "B") << c.name;
  }
}

TEST(LoadConfig, FailsWithTheNumberAndNamesTheFile) {
  struct Case {
    const char* operation;
    int number;
    bool present;
    const char* message;
  };
  // Only the open message carries the folder; read and close name just the file. A close that
  // fails is fatal too, although both paths have been read by then.
  const Case cases[] = {
      // A failed open names the folder the file was looked for in.
      {"open", 2, false, "Runtime error 002 at open \"diz10ova.CNF\" in \"/fake-cwd\".\r\n"},
      {"open", 5, true, "Runtime error 005 at open \"diz10ova.CNF\" in \"/fake-cwd\".\r\n"},
      {"read", 100, true, "Runtime error 100 at read \"diz10ova.CNF\".\r\n"},
      {"close", 6, true, "Runtime error 006 at close \"diz10ova.CNF\".\r\n"},
  };
  for (const Case& c : cases) {
    FakeEnv env;
    // An absent file makes the fake open fail with 2 by itself; the other cases need the file in
    // place and a failure set up by name.
    if (c.present) {
      env.files[kConfigFileName] = "XFER.LOG\r\nTOP.BBS\r\n";
      env.FailOn(c.operation, kConfigFileName, c.number);
    }
    Config config;
    try {
      LoadConfig(env, config);
      // Without this, a LoadConfig that ignored the error would skip the catch block and its check
      // of the exit code.
      ADD_FAILURE() << c.operation << " " << c.number << " did not end the program";
    } catch (const ExitCalled& exit) {
      EXPECT_EQ(exit.code, c.number) << c.operation;
    }
    EXPECT_EQ(env.standardOutput, c.message) << c.operation;
  }
}

}  // namespace
}  // namespace diz
