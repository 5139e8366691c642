/*
 * Feeds LoadConfig configuration files held in a FakeEnv and checks the two paths it stores in
 * Config, then checks what WarnAboutPath says about such paths. The tests are mostly tables of
 * cases, and the parsing ones are repeated with several read sizes, so that a result cannot depend
 * on where one read ends and the next begins. A failure that ends the program arrives here as
 * ExitCalled with its message in env.standardOutput, while warnings are collected in
 * env.standardError.
 */
#include "app/config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_env.h"
#include "utf16_text.h"

namespace diz {
namespace {

using namespace std::string_literals;

// The contents are a std::string because some cases hold 0x00 bytes, at which a C string would
// end.
struct ConfigCase {
  const char* name;
  std::string file;
  std::string logPath;
  std::string bulletinPath;
};

// Neighbouring bytes differ around the cut: byte 79 is a '6' and byte 80 a '7', so a path cut one
// byte too early or too late does not compare equal.
const std::string kHundred =
    "C:/BBS/LOGS/0123456789012345678901234567890123456789012345678901234567890123456789ABCDEFGHIJ"
    "KLMNOPQR";
const std::string kLong300(300, 'L');

// Sizes that put a read boundary inside the path, between CR and LF, and nowhere at all.
constexpr std::size_t kChunks[] = {1, 2, 3, 7, 80, 256, static_cast<std::size_t>(-1)};

TEST(LoadConfig, ReadsTheFirstTwoLinesAsThePaths) {
  // The cut cases below depend on this length, which is well past the 79 bytes a path keeps.
  ASSERT_EQ(kHundred.size(), 100u);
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
      // A new environment and Config for each read size keep one run's paths from hiding a failure
      // in the next.
      FakeEnv env;
      env.readChunk = chunk;
      env.files[kConfigFileName] = c.file;
      Config config;
      LoadConfig(env, config);
      EXPECT_EQ(config.logPath, c.logPath) << c.name << ", chunk " << chunk;
      EXPECT_EQ(config.bulletinPath, c.bulletinPath) << c.name << ", chunk " << chunk;
    }
  }
}

// The same lines saved in each encoding Notepad writes, with and without a byte-order mark, give
// the same paths: a UTF-16 file's characters become UTF-8, and a path is 79 bytes of that.
TEST(LoadConfig, EveryEncodingGivesTheSamePaths) {
  // text and utf8 must spell the same characters, because the expected paths are shared by all
  // encodings of a case.
  struct Case {
    const char* name;
    std::u16string text;
    std::string utf8;  // the same text in UTF-8
    std::string logPath;
    std::string bulletinPath;
  };
  // One byte short of the limit. The character that follows takes two bytes in UTF-8, 0xC3 0xBC,
  // so the first becomes byte 79 and the second is cut off: the limit counts bytes, not
  // characters.
  const std::string l78(78, 'L');
  const std::u16string wide_l78(78, u'L');
  const Case cases[] = {
      {"ASCII", u"logs/XFER.LOG\r\ngen/TOP10.BBS\r\n", "logs/XFER.LOG\r\ngen/TOP10.BBS\r\n",
       "logs/XFER.LOG", "gen/TOP10.BBS"},
      {"two-byte characters", u"LOGS/J\u00FCrgen/XFER.LOG\nGEN/\u00C4/TOP10.BBS\n",
       "LOGS/J\xC3\xBCrgen/XFER.LOG\nGEN/\xC3\x84/TOP10.BBS\n", "LOGS/J\xC3\xBCrgen/XFER.LOG",
       "GEN/\xC3\x84/TOP10.BBS"},
      {"three-byte characters and a lone CR", u"X/\u65E5\u672C.LOG\rT\u20AC.BBS",
       "X/\xE6\x97\xA5\xE6\x9C\xAC.LOG\rT\xE2\x82\xAC.BBS", "X/\xE6\x97\xA5\xE6\x9C\xAC.LOG",
       "T\xE2\x82\xAC.BBS"},
      {"a surrogate pair is one character", u"X/\U0001F600.LOG\r\n\r\n",
       "X/\xF0\x9F\x98\x80.LOG\r\n\r\n", "X/\xF0\x9F\x98\x80.LOG", ""},
      {"an empty first line", u"\r\nJ\u00FCrgen.BBS\r\nthird\r\n",
       "\r\nJ\xC3\xBCrgen.BBS\r\nthird\r\n", "", "J\xC3\xBCrgen.BBS"},
      {"79 bytes of UTF-8, a character cut in two", wide_l78 + u"\u00FC\r\nB\r\n",
       l78 + "\xC3\xBC\r\nB\r\n", l78 + "\xC3", "B"},
      {"an 0x1A ends the file", u"A\u00FC\x1A\r\nB\r\n", "A\xC3\xBC\x1A\r\nB\r\n", "A\xC3\xBC", ""},
  };
  // The marks contain no 0x00, so a plain C string holds each of them whole.
  struct Encoding {
    const char* name;
    const char* mark;
    int utf16;  // 0 for UTF-8, 1 little-endian, 2 big-endian
  };
  const Encoding encodings[] = {
      {"UTF-8", "", 0},     {"UTF-8 with its mark", "\xEF\xBB\xBF", 0},
      {"UTF-16 LE", "", 1}, {"UTF-16 LE with its mark", "\xFF\xFE", 1},
      {"UTF-16 BE", "", 2}, {"UTF-16 BE with its mark", "\xFE\xFF", 2},
  };
  for (const Case& c : cases) {
    for (const Encoding& encoding : encodings) {
      // The mark goes in front as raw bytes and is not part of text, so the same case serves with
      // and without it. The second argument of Utf16 is true for little-endian.
      const std::string file =
          encoding.mark + (encoding.utf16 == 0 ? c.utf8 : Utf16(c.text, encoding.utf16 == 1));
      for (const std::size_t chunk : kChunks) {
        SCOPED_TRACE(std::string(c.name) + ", " + encoding.name + ", chunk " +
                     std::to_string(chunk));
        FakeEnv env;
        env.readChunk = chunk;
        env.files[kConfigFileName] = file;
        Config config;
        LoadConfig(env, config);
        EXPECT_EQ(config.logPath, c.logPath);
        EXPECT_EQ(config.bulletinPath, c.bulletinPath);
      }
    }
  }
}

TEST(LoadConfig, ReadsWhatUtf16HoldsAndTellsItFromBytes) {
  // Puts the little-endian mark in front of the encoded text. A case that joins two pieces drops
  // the second mark with substr(2), since only the start of the file should carry one.
  const auto le = [](const std::u16string& text) { return "\xFF\xFE" + Utf16(text, true); };
  // Literals are split after a surrogate such as \xD800 because a hex escape takes in all hex
  // digits that follow, and the B or C behind it would be read as part of the number. In the case
  // with a line end between the two halves, neither half finds its partner, so both are left out
  // and the paths are "A" and "B". In "A\0BC" the 0x00 ends the path after "A", and the rest of
  // that line is skipped.
  const ConfigCase cases[] = {
      {"a 0x00 character ends the path",
       le(u"A") + std::string("\0\0", 2) + le(u"B\r\nT").substr(2), "A", "T"},
      {"a last byte without its pair ends the file", le(u"A\r\nB") + "C", "A", "B"},
      {"a surrogate without its pair is left out",
       le(u"A\xD800"
          u"B\r\n\xDC00"
          u"C"),
       "AB", "C"},
      {"a line end between a surrogate and its pair",
       le(u"A\xD800\r\n\xDC00"
          u"B"),
       "A", "B"},
      {"a third line is never read", le(u"A\r\nB\r\n") + "\xE4\x00\x01\xD8", "A", "B"},
      // Bytes that are no mark and no UTF-16 belong to the path, as in any 8-bit text.
      {"one NUL in the first four bytes", "\0XFER.LOG\r\nTOP.BBS\r\n"s, "", "TOP.BBS"},
      {"0xFF alone is a byte of the path", "\xFFX\r\nT\r\n", "\xFFX", "T"},
      {"0xFE 0xFE is two bytes of the path", "\xFE\xFEX\r\nT\r\n", "\xFE\xFEX", "T"},
      {"a NUL second, none fourth", "A\0BC\r\nT\r\n"s, "A", "T"},
  };
  for (const ConfigCase& c : cases) {
    for (const std::size_t chunk : kChunks) {
      SCOPED_TRACE(std::string(c.name) + ", chunk " + std::to_string(chunk));
      FakeEnv env;
      env.readChunk = chunk;
      env.files[kConfigFileName] = c.file;
      Config config;
      LoadConfig(env, config);
      EXPECT_EQ(config.logPath, c.logPath);
      EXPECT_EQ(config.bulletinPath, c.bulletinPath);
    }
  }
}

TEST(WarnAboutPath, SaysWhenAPathWasCutOrHoldsABackslashOrABlankAtItsEnd) {
  // These texts are the common tails of the warnings; the cases put the line number, the file name
  // and the quoted path in front.
  const std::string backslash =
      ", holds a backslash, which is part of a file name on this system, not a folder "
      "separator; use / between folders.\r\n";
  const std::string blank = ", ends in a blank, which is part of a file name on this system.\r\n";
  const std::string message_log =
      "diz10ova: warning: line 2 of diz10ova.CNF is empty, so the bulletin goes to standard "
      "output, which is a message log (a file that is standard error too, or is appended to); "
      "name the bulletin on line 2.\r\n";
  // An empty line1 or line2 means that no warning is expected for that line, and the loop below
  // derives the expected return value from it.
  struct Case {
    const char* name;
    std::string file;
    std::string line1;  // what standard error gets for each line
    std::string line2;
    bool outputAppends = false;
  };
  // A path with both slips gets two full warnings, the backslash first. A tab is shown in the
  // message as \x09, while a space stays as it is. Blanks count only at the end of a path, so "
  // logs/X LOG" passes without a warning.
  const Case cases[] = {
      {"plain paths", "logs/XFER.LOG\r\ngen/TOP10.BBS\r\n", "", ""},
      {"a backslash on line 2", "logs/XFER.LOG\r\ngen\\TOP10.BBS\r\n", "",
       "diz10ova: warning: the bulletin path on line 2 of diz10ova.CNF, \"gen\\TOP10.BBS\"" +
           backslash},
      {"a backslash on line 1", "C:\\BBS\\XFER.LOG\r\n\r\n",
       "diz10ova: warning: the log path on line 1 of diz10ova.CNF, \"C:\\BBS\\XFER.LOG\"" +
           backslash,
       ""},
      {"a cut path", kHundred + "\r\nB\r\n",
       "diz10ova: warning: line 1 of diz10ova.CNF is longer than 79 bytes; the log path kept is "
       "\"" +
           kHundred.substr(0, 79) + "\".\r\n",
       ""},
      {"a space at the end of line 2", "logs/XFER.LOG\r\ngen/TOP10.BBS \r\n", "",
       "diz10ova: warning: the bulletin path on line 2 of diz10ova.CNF, \"gen/TOP10.BBS \"" +
           blank},
      {"a tab at the end of line 1", "logs/XFER.LOG\t\r\n\r\n",
       "diz10ova: warning: the log path on line 1 of diz10ova.CNF, \"logs/XFER.LOG\\x09\"" + blank,
       ""},
      {"blanks inside and in front are no slip", " logs/X LOG\r\n\tgen/T.BBS\r\n", "", ""},
      {"a backslash and a blank", "logs\\XFER.LOG \r\n\r\n",
       "diz10ova: warning: the log path on line 1 of diz10ova.CNF, \"logs\\XFER.LOG \"" +
           backslash + "diz10ova: warning: the log path on line 1 of diz10ova.CNF, " +
           "\"logs\\XFER.LOG \"" + blank,
       ""},
      {"an empty line 2, standard output appended to", "logs/XFER.LOG\r\n", "", message_log, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEnv env;
    env.files[kConfigFileName] = c.file;
    env.files["diz10ova.log"] = "";
    env.standardOutputIs = "diz10ova.log";
    env.standardOutputAppends = c.outputAppends;
    Config config;
    LoadConfig(env, config);
    for (const int line : {1, 2}) {
      env.standardError.clear();
      const std::string& expected = line == 1 ? c.line1 : c.line2;
      // With false as the last argument the call only answers whether there is something to warn
      // about. It runs first, so the empty standard error after it shows that nothing was written;
      // the second call must give the same answer and write the text.
      EXPECT_EQ(WarnAboutPath(env, config, line, false), !expected.empty()) << "line " << line;
      EXPECT_EQ(env.standardError, "") << "line " << line;
      EXPECT_EQ(WarnAboutPath(env, config, line), !expected.empty()) << "line " << line;
      EXPECT_EQ(env.standardError, expected) << "line " << line;
    }
  }
}

// Copied from DOS, the file's name is all capitals; on a system whose names tell case apart,
// the one file of the name in any case is read.
TEST(LoadConfig, ReadsTheOneFileOfItsNameInAnotherCase) {
  // names lists the files in the folder, and a case that succeeds must read names[0]. The others
  // are there to be passed over, such as a name with a longer ending or a different first letter.
  struct Case {
    const char* name;
    std::vector<std::string> names;
    int exitCode;
    std::string message;
  };
  const Case cases[] = {
      {"all capitals", {"DIZ10OVA.CNF"}, 0, ""},
      {"all small", {"diz10ova.cnf", "diz10ova.CNF.bak", "XIZ10OVA.CNF"}, 0, ""},
      {"its own name first", {"diz10ova.CNF", "DIZ10OVA.CNF"}, 0, ""},
      {"two in other cases",
       {"DIZ10OVA.CNF", "diz10ova.cnf"},
       2,
       "Runtime error 002 at open diz10ova.CNF, of which the folder holds two in other cases: "
       "\"DIZ10OVA.CNF\" and \"diz10ova.cnf\".\r\n"},
      {"none",
       {"diz10ova.CNF.bak", "diz10ova.CN"},
       2,
       "Runtime error 002 at open \"diz10ova.CNF\" in \"/fake-cwd\".\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEnv env;
    for (const std::string& name : c.names) env.files[name] = "XFER.LOG\r\n" + name + "\r\n";
    Config config;
    try {
      LoadConfig(env, config);
      // Reached only when LoadConfig returns, so a case that expects exit code 2 fails here if no
      // error was raised.
      EXPECT_EQ(c.exitCode, 0);
      EXPECT_EQ(config.bulletinPath, c.names[0]);
    } catch (const ExitCalled& exit) {
      EXPECT_EQ(exit.code, c.exitCode);
      EXPECT_EQ(env.standardOutput, c.message);
    }
  }
  // The failures of the file found name it.
  FakeEnv env;
  env.files["DIZ10OVA.CNF"] = "XFER.LOG\r\n";
  // The failure is registered under the name in capitals, the one the file is stored under, and
  // the message must quote that name and not kConfigFileName.
  env.FailOn("read", "DIZ10OVA.CNF", 100);
  Config config;
  EXPECT_THROW(LoadConfig(env, config), ExitCalled);
  EXPECT_EQ(env.standardOutput, "Runtime error 100 at read \"DIZ10OVA.CNF\".\r\n");
}

TEST(LoadConfig, NeverReadsPastTheSecondLine) {
  struct Case {
    const char* name;
    std::string file;
    int readsNeeded;  // one byte per read
  };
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
    // The first readsNeeded reads succeed and the next one would fail with 100, so a single read
    // too many ends in ExitCalled and breaks the check below.
    env.FailOn("read", kConfigFileName, 100, c.readsNeeded);
    Config config;
    EXPECT_NO_THROW(LoadConfig(env, config)) << c.name << ": " << env.standardOutput;
    EXPECT_EQ(std::string(config.logPath), "A") << c.name;
    EXPECT_EQ(std::string(config.bulletinPath), "B") << c.name;
  }
}

TEST(LoadConfig, FailsWithTheNumberAndNamesTheFile) {
  // number is both the exit code and, padded to three digits, the number in the message: 2 appears
  // as 002.
  struct Case {
    const char* operation;
    int number;
    bool present;
    const char* message;
  };
  const Case cases[] = {
      // A failed open names the folder the file was looked for in.
      {"open", 2, false, "Runtime error 002 at open \"diz10ova.CNF\" in \"/fake-cwd\".\r\n"},
      {"open", 5, true, "Runtime error 005 at open \"diz10ova.CNF\" in \"/fake-cwd\".\r\n"},
      {"read", 100, true, "Runtime error 100 at read \"diz10ova.CNF\".\r\n"},
      {"close", 6, true, "Runtime error 006 at close \"diz10ova.CNF\".\r\n"},
  };
  for (const Case& c : cases) {
    FakeEnv env;
    // When the file is absent no failure is injected; the open must fail with 2 by itself.
    if (c.present) {
      env.files[kConfigFileName] = "XFER.LOG\r\nTOP.BBS\r\n";
      env.FailOn(c.operation, kConfigFileName, c.number);
    }
    Config config;
    try {
      LoadConfig(env, config);
      // Returning normally is an error in all these cases, even for the close, which fails only
      // after the file was opened for reading.
      ADD_FAILURE() << c.operation << " " << c.number << " did not end the program";
    } catch (const ExitCalled& exit) {
      EXPECT_EQ(exit.code, c.number) << c.operation;
    }
    // Checked after the catch block, since the message is written before the exit is thrown and
    // stays in the environment.
    EXPECT_EQ(env.standardOutput, c.message) << c.operation;
  }
}

}  // namespace
}  // namespace diz
