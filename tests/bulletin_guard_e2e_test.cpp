// Only a bulletin is ever overwritten: the slips a sysop makes in diz10ova.CNF or on the command
// line (lines swapped, one path twice, a stray empty line, a redirection the wrong way round)
// end the run with 5 and leave every file as it was, while an old bulletin, an empty file, a
// bulletin cut short and a device are written over as before.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "expected_bulletin.h"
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
  const char* name = "";
  std::string config = {};
  std::map<std::string, std::string> files = {};  // besides diz10ova.CNF
  // Standard input from a file of the folder (else /dev/null), standard output into one (else
  // collected), appended to or truncated first.
  std::string input = {};
  std::string output = {};
  std::string error = {};  // standard error into a file, else collected; output's file: 2>&1
  bool appends = false;
  std::string link = {};  // a symbolic link of this name to XFER.LOG
  int exitCode = 0;
  std::string standardOutput = {};
  std::string standardError = {};
  std::map<std::string, std::string> changed = {};  // files whose bytes the run replaces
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
    options.errorFile = c.error;
    options.outputAppends = c.appends;
    // What the files hold when the tool starts: a truncating redirection has already emptied
    // its file by then.
    std::map<std::string, std::string> expected = box.Files();
    if (!c.output.empty() && !c.appends) expected[c.output].clear();
    if (!c.error.empty() && !c.appends) expected[c.error].clear();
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

std::string Refused(const std::string& file, const std::string& why,
                    const std::string& operation = "create") {
  return "Runtime error 005 at " + operation + " " + file + ", " + why + ".\r\n";
}

TEST(OnlyABulletin, TheSlipsEndWith5AndLeaveEveryFileAsItWas) {
  const std::string same = "the same file as the transfer log";
  const std::string other = "a file that is not a bulletin";
  RunCases({
      {.name = "lines swapped",
       .config = "TOP10.BBS\r\nXFER.LOG\r\n",
       .files = {{"XFER.LOG", kLog}, {"TOP10.BBS", kBulletin}},
       .exitCode = 5,
       .standardOutput = Refused("\"XFER.LOG\"", other)},
      {.name = "the same path twice",
       .config = "XFER.LOG\r\nXFER.LOG\r\n",
       .files = {{"XFER.LOG", kLog}},
       .exitCode = 5,
       .standardOutput = Refused("\"XFER.LOG\"", same)},
      {.name = "two names for the log",
       .config = "XFER.LOG\r\nLINK.BBS\r\n",
       .files = {{"XFER.LOG", kLog}},
       .link = "LINK.BBS",
       .exitCode = 5,
       .standardOutput = Refused("\"LINK.BBS\"", same),
       .posixOnly = true},
      // An empty log, and still the file named on line 2 is no bulletin.
      {.name = "a stray empty first line, the log from an empty standard input",
       .config = "\r\nXFER.LOG\r\nTOP10.BBS\r\n",
       .files = {{"XFER.LOG", kLog}},
       .exitCode = 5,
       .standardOutput = Refused("\"XFER.LOG\"", other)},
      // The message cannot go to standard output, which is the log.
      {.name = "the bulletin on standard output appended to the log",
       .config = "XFER.LOG\r\n",
       .files = {{"XFER.LOG", kLog}},
       .output = "XFER.LOG",
       .appends = true,
       .exitCode = 5,
       .standardError = Refused("standard output", same, "write")},
      {.name = "the bulletin on standard output written over the log",
       .config = "XFER.LOG\r\n",
       .files = {{"XFER.LOG", kLog}},
       .output = "XFER.LOG",
       .exitCode = 5,
       .standardError = Refused("standard output", same, "write")},
      {.name = "the log redirected from the bulletin's file",
       .config = "\r\nTOP10.BBS\r\n",
       .files = {{"TOP10.BBS", kBulletin}},
       .input = "TOP10.BBS",
       .exitCode = 5,
       .standardOutput = Refused("\"TOP10.BBS\"", same)},
      {.name = "the bulletin path names a text",
       .config = "XFER.LOG\r\nWELCOME.TXT\r\n",
       .files = {{"XFER.LOG", kLog}, {"WELCOME.TXT", kText}},
       .exitCode = 5,
       .standardOutput = Refused("\"WELCOME.TXT\"", other)},
      // Exactly as the tool writes it: a bulletin whose line ends were changed is not its own.
      {.name = "a bulletin with LF line ends",
       .config = "XFER.LOG\r\nTOP10.BBS\r\n",
       .files = {{"XFER.LOG", kLog},
                 {"TOP10.BBS", kFirstLine.substr(0, kFirstLine.size() - 2) + "\n"}},
       .exitCode = 5,
       .standardOutput = Refused("\"TOP10.BBS\"", other)},
      {.name = "one byte off the bulletin's first line",
       .config = "XFER.LOG\r\nTOP10.BBS\r\n",
       .files = {{"XFER.LOG", kLog}, {"TOP10.BBS", "@X01@CLS@@POFF@ .--x"}},
       .exitCode = 5,
       .standardOutput = Refused("\"TOP10.BBS\"", other)},
  });
}

// Whatever the run has to say, a standard stream that is the log never gets it: the run ends
// before the log is read, its message on the other stream when that one is not the log.
TEST(OnlyABulletin, NothingIsWrittenIntoTheLogByEitherStream) {
  const std::string same = "the same file as the transfer log";
  const std::string config = "XFER.LOG\r\nTOP10.BBS\r\n";
  const std::map<std::string, std::string> files = {{"XFER.LOG", kLog},
                                                    {"TOP10.BBS", kOldBulletin}};
  RunCases({
      {.name = ">>XFER.LOG",
       .config = config,
       .files = files,
       .output = "XFER.LOG",
       .appends = true,
       .exitCode = 5,
       .standardError = Refused("standard output", same, "write")},
      {.name = ">XFER.LOG",
       .config = config,
       .files = files,
       .output = "XFER.LOG",
       .exitCode = 5,
       .standardError = Refused("standard output", same, "write")},
      {.name = "2>>XFER.LOG",
       .config = config,
       .files = files,
       .error = "XFER.LOG",
       .appends = true,
       .exitCode = 5,
       .standardOutput = Refused("standard error", same, "write")},
      {.name = "2>XFER.LOG",
       .config = config,
       .files = files,
       .error = "XFER.LOG",
       .exitCode = 5,
       .standardOutput = Refused("standard error", same, "write")},
      {.name = ">>XFER.LOG 2>&1",
       .config = config,
       .files = files,
       .output = "XFER.LOG",
       .error = "XFER.LOG",
       .appends = true,
       .exitCode = 5},
      // A missing folder for the bulletin would have said so into the log, after reading it.
      {.name = ">>XFER.LOG 2>&1, the bulletin's folder missing",
       .config = "XFER.LOG\r\nnodir/TOP10.BBS\r\n",
       .files = {{"XFER.LOG", kLog}},
       .output = "XFER.LOG",
       .error = "XFER.LOG",
       .appends = true,
       .exitCode = 5},
      {.name = "the log on standard input, 2>>XFER.LOG",
       .config = "\r\nTOP10.BBS\r\n",
       .files = files,
       .input = "XFER.LOG",
       .error = "XFER.LOG",
       .appends = true,
       .exitCode = 5,
       .standardOutput = Refused("standard error", same, "write")},
      {.name = "messages into another file",
       .config = config,
       .files = files,
       .output = "RUN.TXT",
       .error = "RUN.TXT",
       .appends = true,
       .changed = {{"TOP10.BBS", kBulletin}, {"RUN.TXT", ""}}},
  });
}

TEST(OnlyABulletin, ABulletinAnEmptyFileACutBulletinAndADeviceAreWrittenOver) {
  const std::string config = "XFER.LOG\r\nTOP10.BBS\r\n";
  const std::map<std::string, std::string> written = {{"TOP10.BBS", kBulletin}};
  RunCases({
      {.name = "last night's bulletin",
       .config = config,
       .files = {{"XFER.LOG", kLog}, {"TOP10.BBS", kOldBulletin}},
       .changed = written},
      {.name = "an empty file",
       .config = config,
       .files = {{"XFER.LOG", kLog}, {"TOP10.BBS", ""}},
       .changed = written},
      {.name = "no file yet", .config = config, .files = {{"XFER.LOG", kLog}}, .changed = written},
      {.name = "a bulletin cut inside its first line",
       .config = config,
       .files = {{"XFER.LOG", kLog}, {"TOP10.BBS", kFirstLine.substr(0, 40)}},
       .changed = written},
      {.name = "a bulletin cut between the first line's CR and LF",
       .config = config,
       .files = {{"XFER.LOG", kLog}, {"TOP10.BBS", kFirstLine.substr(0, kFirstLine.size() - 1)}},
       .changed = written},
      {.name = "a bulletin cut in a row by a full disk",
       .config = config,
       .files = {{"XFER.LOG", kLog}, {"TOP10.BBS", kBulletin.substr(0, 700)}},
       .changed = written},
      {.name = "/dev/null",
       .config = "XFER.LOG\r\n/dev/null\r\n",
       .files = {{"XFER.LOG", kLog}},
       .posixOnly = true},
      // The man page's own example: the log on standard input, the bulletin on standard output.
      {.name = "standard input and standard output",
       .config = "\r\n\r\n",
       .files = {{"XFER.LOG", kLog}},
       .input = "XFER.LOG",
       .output = "TOP10.BBS",
       .changed = written},
  });
}

// Two runs at once, a cron job's and a BBS event's, on two logs and one bulletin: the bulletin
// is always the whole of one of theirs, never the shorter followed by the other's tail.
TEST(OnlyABulletin, TwoRunsAtOnceLeaveTheWholeBulletinOfOne) {
  std::string long_log;
  std::vector<e2e::Entry> ranks;
  for (int k = 0; k < 2000; ++k) {
    const e2e::Entry caller =
        e2e::Caller("A caller with a long handle number " + std::to_string(k), 1000 + k);
    long_log += e2e::Line(caller, std::to_string(caller.cps)) + "\r\n";
    if (k >= 1990) ranks.insert(ranks.begin(), caller);
  }
  const std::string long_bulletin = e2e::Bulletin(ranks);
  ASSERT_GT(long_bulletin.size(), kBulletin.size());
  ToolSandbox box;
  box.WriteConfig("XFER.LOG", "TOP10.BBS");
  box.WriteFile("XFER.LOG", kLog);
  box.MakeDirectory("event");
  box.WriteFile("event/diz10ova.CNF", "XFER.LOG\r\n../TOP10.BBS\r\n");
  box.WriteFile("event/XFER.LOG", long_log);
  ToolOptions event;
  event.folder = "event";
  // Under Wine a run takes long enough that a few pairs are all there is time for.
  const int pairs = ToolIsWindows() ? 5 : 100;
  for (int pair = 0; pair < pairs; ++pair) {
    SCOPED_TRACE("pair " + std::to_string(pair));
    box.WriteFile("TOP10.BBS", kOldBulletin);
    ToolResult first;
    std::thread other([&box, &first] { first = box.Run(); });
    const ToolResult second = box.Run(event);
    other.join();
    EXPECT_EQ(first.exitCode, 0) << first.standardOutput;
    EXPECT_EQ(second.exitCode, 0) << second.standardOutput;
    const std::string bulletin = box.ReadFile("TOP10.BBS");
    ASSERT_TRUE(bulletin == kBulletin || bulletin == long_bulletin)
        << bulletin.size() << " bytes, " << kBulletin.size() << " or " << long_bulletin.size()
        << " expected";
  }
}

}  // namespace
}  // namespace diz
