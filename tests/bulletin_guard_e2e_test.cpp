// Only a bulletin is ever overwritten: the slips a sysop makes in diz10ova.CNF or on the command
// line (lines swapped, one path twice, a stray empty line, a redirection the wrong way round)
// end the run with 5 and leave every file as it was, while an old bulletin, an empty file, a
// bulletin cut short and a device are written over as before.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "tool_runner.h"
#include "top10_fixture.h"

namespace diz {
namespace {

const std::string kLog = ReadTop10Fixture("XFER.LOG");
const std::string kBulletin = ReadTop10Fixture("TOP10.BBS");
const std::string kOldBulletin = ReadTop10Fixture("EMPTY.BBS");
// The bulletin's first line with its CR LF, as the tool writes it.
const std::string kFirstLine = kOldBulletin.substr(0, kOldBulletin.find('\n') + 1);
const std::string kText = "Welcome to the board!\r\nNew files every night.\r\n";

struct GuardCase {
  const char* name;
  std::string config;
  std::map<std::string, std::string> files;  // besides diz10ova.CNF
  // Standard input from a file of the folder (else /dev/null), standard output into one (else
  // collected), appended to or truncated first.
  std::string input;
  std::string output;
  bool appends = false;
  std::string link;  // a symbolic link of this name to XFER.LOG
  int exitCode;
  std::string standardOutput;
  std::string standardError;
  std::map<std::string, std::string> changed;  // files whose bytes the run replaces
  bool posixOnly = false;
};

void RunCases(const std::vector<GuardCase>& cases) {
  for (const GuardCase& c : cases) {
    if (c.posixOnly && ToolIsWindows()) continue;
    SCOPED_TRACE(c.name);
    ToolSandbox box;
    box.WriteFile("diz10ova.CNF", c.config);
    for (const auto& [name, bytes] : c.files) box.WriteFile(name, bytes);
    if (!c.link.empty()) {
      ASSERT_EQ(symlink("XFER.LOG", box.PathOf(c.link).c_str()), 0);
    }
    ToolOptions options;
    if (!c.input.empty()) options.inputFile = box.PathOf(c.input);
    options.outputFile = c.output;
    options.outputAppends = c.appends;
    // What the files hold when the tool starts: a truncating redirection has already emptied
    // its file by then.
    std::map<std::string, std::string> expected = box.Files();
    if (!c.output.empty() && !c.appends) expected[c.output].clear();
    for (const auto& [name, bytes] : c.changed) expected[name] = bytes;

    const ToolResult result = box.Run(options);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.standardOutput, c.standardOutput);
    EXPECT_EQ(result.standardError, c.standardError);
    const std::map<std::string, std::string> after = box.Files();
    EXPECT_EQ(after.size(), expected.size());
    for (const auto& [name, bytes] : expected) {
      const auto found = after.find(name);
      ASSERT_NE(found, after.end()) << name;
      EXPECT_EQ(found->second, bytes) << name;
    }
  }
}

std::string Refused(const std::string& file, const std::string& why) {
  return "Runtime error 005 at create " + file + ", " + why + ".\r\n";
}

TEST(OnlyABulletin, TheSlipsEndWith5AndLeaveEveryFileAsItWas) {
  const std::string same = "the same file as the transfer log";
  const std::string other = "a file that is not a bulletin";
  RunCases({
      {"lines swapped",
       "TOP10.BBS\r\nXFER.LOG\r\n",
       {{"XFER.LOG", kLog}, {"TOP10.BBS", kBulletin}},
       "",
       "",
       false,
       "",
       5,
       Refused("\"XFER.LOG\"", other),
       "",
       {}},
      {"the same path twice",
       "XFER.LOG\r\nXFER.LOG\r\n",
       {{"XFER.LOG", kLog}},
       "",
       "",
       false,
       "",
       5,
       Refused("\"XFER.LOG\"", same),
       "",
       {}},
      {"two names for the log",
       "XFER.LOG\r\nLINK.BBS\r\n",
       {{"XFER.LOG", kLog}},
       "",
       "",
       false,
       "LINK.BBS",
       5,
       Refused("\"LINK.BBS\"", same),
       "",
       {},
       true},
      // An empty log, and still the file named on line 2 is no bulletin.
      {"a stray empty first line, the log from an empty standard input",
       "\r\nXFER.LOG\r\nTOP10.BBS\r\n",
       {{"XFER.LOG", kLog}},
       "",
       "",
       false,
       "",
       5,
       Refused("\"XFER.LOG\"", other),
       "",
       {}},
      // The message cannot go to standard output, which is the log.
      {"the bulletin on standard output appended to the log",
       "XFER.LOG\r\n",
       {{"XFER.LOG", kLog}},
       "",
       "XFER.LOG",
       true,
       "",
       5,
       "",
       Refused("standard output", same),
       {}},
      {"the bulletin on standard output written over the log",
       "XFER.LOG\r\n",
       {{"XFER.LOG", kLog}},
       "",
       "XFER.LOG",
       false,
       "",
       5,
       "",
       Refused("standard output", same),
       {}},
      {"the log redirected from the bulletin's file",
       "\r\nTOP10.BBS\r\n",
       {{"TOP10.BBS", kBulletin}},
       "TOP10.BBS",
       "",
       false,
       "",
       5,
       Refused("\"TOP10.BBS\"", same),
       "",
       {}},
      {"the bulletin path names a text",
       "XFER.LOG\r\nWELCOME.TXT\r\n",
       {{"XFER.LOG", kLog}, {"WELCOME.TXT", kText}},
       "",
       "",
       false,
       "",
       5,
       Refused("\"WELCOME.TXT\"", other),
       "",
       {}},
      // Exactly as the tool writes it: a bulletin whose line ends were changed is not its own.
      {"a bulletin with LF line ends",
       "XFER.LOG\r\nTOP10.BBS\r\n",
       {{"XFER.LOG", kLog}, {"TOP10.BBS", kFirstLine.substr(0, kFirstLine.size() - 2) + "\n"}},
       "",
       "",
       false,
       "",
       5,
       Refused("\"TOP10.BBS\"", other),
       "",
       {}},
      {"one byte off the bulletin's first line",
       "XFER.LOG\r\nTOP10.BBS\r\n",
       {{"XFER.LOG", kLog}, {"TOP10.BBS", "@X01@CLS@@POFF@ .--x"}},
       "",
       "",
       false,
       "",
       5,
       Refused("\"TOP10.BBS\"", other),
       "",
       {}},
  });
}

TEST(OnlyABulletin, ABulletinAnEmptyFileACutBulletinAndADeviceAreWrittenOver) {
  const std::string config = "XFER.LOG\r\nTOP10.BBS\r\n";
  const std::map<std::string, std::string> written = {{"TOP10.BBS", kBulletin}};
  RunCases({
      {"last night's bulletin",
       config,
       {{"XFER.LOG", kLog}, {"TOP10.BBS", kOldBulletin}},
       "",
       "",
       false,
       "",
       0,
       "",
       "",
       written},
      {"an empty file",
       config,
       {{"XFER.LOG", kLog}, {"TOP10.BBS", ""}},
       "",
       "",
       false,
       "",
       0,
       "",
       "",
       written},
      {"no file yet", config, {{"XFER.LOG", kLog}}, "", "", false, "", 0, "", "", written},
      {"a bulletin cut inside its first line",
       config,
       {{"XFER.LOG", kLog}, {"TOP10.BBS", kFirstLine.substr(0, 40)}},
       "",
       "",
       false,
       "",
       0,
       "",
       "",
       written},
      {"a bulletin cut between the first line's CR and LF",
       config,
       {{"XFER.LOG", kLog}, {"TOP10.BBS", kFirstLine.substr(0, kFirstLine.size() - 1)}},
       "",
       "",
       false,
       "",
       0,
       "",
       "",
       written},
      {"a bulletin cut in a row by a full disk",
       config,
       {{"XFER.LOG", kLog}, {"TOP10.BBS", kBulletin.substr(0, 700)}},
       "",
       "",
       false,
       "",
       0,
       "",
       "",
       written},
      {"/dev/null",
       "XFER.LOG\r\n/dev/null\r\n",
       {{"XFER.LOG", kLog}},
       "",
       "",
       false,
       "",
       0,
       "",
       "",
       {},
       true},
      // The man page's own example: the log on standard input, the bulletin on standard output.
      {"standard input and standard output",
       "\r\n\r\n",
       {{"XFER.LOG", kLog}},
       "XFER.LOG",
       "TOP10.BBS",
       false,
       "",
       0,
       "",
       "",
       written},
  });
}

}  // namespace
}  // namespace diz
