#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tool_runner.h"
#include "top10_fixture.h"
#include "utf16_text.h"

namespace diz {
namespace {

// Gives eight fields without a line end, so that a caller can leave the last line of a log open.
// The alias also serves as the file name: Sam gives
// "D,Sam,01-02-96,12:34,Sam.ZIP,Zmodem,1024,950". A comma in the alias would shift all later
// fields.
std::string Record(const std::string& alias, const std::string& cps) {
  return "D," + alias + ",01-02-96,12:34," + alias + ".ZIP,Zmodem,1024," + cps;
}

// The row of rank r in the bulletin, from its rank number to its speed.
std::string Row(int rank, const std::string& alias, const std::string& cps) {
  // The date, time, protocol and file name repeat the constants in Record, so a change there must
  // be made here too. The codes on both sides of the rank and the speed keep rank 1 from matching
  // rank 10, and 100 from matching 1000.
  return "@X07@POS:5@" + std::to_string(rank) + "@X06@POS:8@" + alias +
         "@POS:34@@X0401-02-96@POS:45@12:34@POS:51@@X03" + alias + ".ZIP@POS:67@@X05Zmodem" +
         "@POS:73@@X02" + cps + "@POS:78@";
}

ToolOptions Piped(const std::string& input) {
  ToolOptions options;
  options.inputPipe = input;
  return options;
}

ToolOptions InputFrom(const std::string& file) {
  ToolOptions options;
  options.inputFile = file;
  return options;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The row is written out in full because Row only fits lines made by Record, with their fixed
// date, time and protocol.
TEST(Run, WritesTheBulletinForTheExampleLine) {
  ToolSandbox box;
  box.WriteConfig("XFER.LOG", "TOP.BBS");
  box.WriteFile("XFER.LOG", "A,Sam,D,T,F.ZIP,P,G,950\r\n");
  const ToolResult result = box.Run();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_TRUE(Contains(box.ReadFile("TOP.BBS"),
                       "@X07@POS:5@1@X06@POS:8@Sam@POS:34@@X04D@POS:45@T@POS:51@@X03F.ZIP"
                       "@POS:67@@X05P@POS:73@@X02950@POS:78@"));
}

// arrange fills an empty sandbox. The text {dir} in message stands for the sandbox's folder, which
// is not known until the case runs.
struct FailureCase {
  const char* name;
  std::function<void(const ToolSandbox&)> arrange;
  int exitCode;
  std::string message;
};

// The exit code and the three-digit number in the message agree in each case: 2 for a name that is
// not there, 3 for a path whose folder part cannot be followed, 5 for a directory where a file is
// expected.
TEST(Run, EndsAtTheFirstFailedOpenWithTheNumberAndTheFile) {
  // The lambdas below capture this by reference, so it has to outlive the table.
  const std::string log = Record("Sam", "950") + "\r\n";
  const FailureCase cases[] = {
      // The configuration is looked for in one folder, which the message names.
      {"missing configuration file",
       [&](const ToolSandbox& box) { box.WriteFile("XFER.LOG", log); }, 2,
       "Runtime error 002 at open \"diz10ova.CNF\" in \"{dir}\".\r\n"},
      {"directory as configuration file",
       [](const ToolSandbox& box) { box.MakeDirectory("diz10ova.CNF"); }, 5,
       "Runtime error 005 at open \"diz10ova.CNF\" in \"{dir}\".\r\n"},
      {"missing log", [](const ToolSandbox& box) { box.WriteConfig("XFER.LOG", "TOP.BBS"); }, 2,
       "Runtime error 002 at open \"XFER.LOG\".\r\n"},
      {"log path through a regular file",
       [&](const ToolSandbox& box) {
         // The log itself exists, so the error can only come from treating it as a folder, which
         // gives 3 and not 2.
         box.WriteFile("XFER.LOG", log);
         box.WriteConfig("XFER.LOG/x", "TOP.BBS");
       },
       3, "Runtime error 003 at open \"XFER.LOG/x\".\r\n"},
      {"log in a missing directory",
       [&](const ToolSandbox& box) { box.WriteConfig("C:/BBS/XFER.LOG", "TOP.BBS"); }, 3,
       "Runtime error 003 at open \"C:/BBS/XFER.LOG\".\r\n"},
      {"directory as log",
       [](const ToolSandbox& box) {
         box.MakeDirectory("LOGS");
         box.WriteConfig("LOGS", "TOP.BBS");
       },
       5, "Runtime error 005 at open \"LOGS\".\r\n"},
      {"control bytes of the path are shown escaped",
       [&](const ToolSandbox& box) {
         // A file with the plain name is present on purpose: a tool that dropped the control bytes
         // from the path would open it and succeed.
         box.WriteFile("XFER.LOG", log);
         box.WriteFile("diz10ova.CNF", "XFER.LOG\t\x1B[2J\r\nTOP.BBS\r\n");
       },
       2, "Runtime error 002 at open \"XFER.LOG\\x09\\x1B[2J\".\r\n"},
  };
  for (const FailureCase& c : cases) {
    ToolSandbox box;
    c.arrange(box);
    const ToolResult result = box.Run();
    std::string message = c.message;
    if (const auto at = message.find("{dir}"); at != std::string::npos) {
      // 5 is the length of "{dir}". The folder is inserted in the form the tool itself prints.
      message.replace(at, 5, box.DirAsToolSees());
    }
    EXPECT_EQ(result.exitCode, c.exitCode) << c.name;
    EXPECT_EQ(result.standardOutput, message) << c.name;
    // Not even an empty bulletin may appear, so the configuration and the log have to be opened
    // before the bulletin is created.
    EXPECT_FALSE(box.Exists("TOP.BBS")) << c.name;
  }
}

TEST(Run, AnUnreadableLogGivesAccessDenied) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file; a directory as log covers 5";
  ToolSandbox box;
  box.WriteConfig("XFER.LOG", "TOP.BBS");
  box.WriteFile("XFER.LOG", Record("Sam", "950") + "\r\n");
  // The mode changes only after the file is written. The name still exists, so the expected error
  // is 5 and not 2.
  ASSERT_EQ(chmod(box.PathOf("XFER.LOG").c_str(), 0), 0);
  const ToolResult result = box.Run();
  EXPECT_EQ(result.exitCode, 5);
  EXPECT_EQ(result.standardOutput, "Runtime error 005 at open \"XFER.LOG\".\r\n");
}

// Sets TMPDIR for the tool's run only.
class TemporaryDirectory {
 public:
  // The old value is copied before setenv, because the pointer from getenv may no longer be valid
  // once the variable changes.
  explicit TemporaryDirectory(const std::string& directory) {
    const char* old = std::getenv("TMPDIR");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TMPDIR", directory.c_str(), 1);
  }
  // Restores the variable on every way out of the scope, a failed ASSERT included. A TMPDIR that
  // was not set is removed again, since an empty one would be a different state.
  ~TemporaryDirectory() {
    if (had_) {
      setenv("TMPDIR", old_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

 private:
  bool had_ = false;
  std::string old_;
};

// A piped log is copied to a temporary file only for a run with the progress box, which reads
// it twice; without the box it is read straight from the pipe and TMPDIR need not be usable.
TEST(Run, APipedLogNeedsATemporaryFileOnlyWithTheBox) {
  if (ToolIsWindows()) GTEST_SKIP() << "Windows takes its temporary folder from TMP, not TMPDIR";
  ToolSandbox box;
  // The empty first line makes the tool take the log from standard input.
  box.WriteFile("diz10ova.CNF", "\r\nTOP.BBS\r\n");
  box.WriteFile("NOTADIR", "");
  const std::string log = Record("Sam", "950") + "\r\n";
  // One place does not exist and the other is a regular file. Neither can hold a temporary file,
  // and both must give error 3.
  const std::string places[] = {box.PathOf("missing"), box.PathOf("NOTADIR")};
  for (const std::string& place : places) {
    TemporaryDirectory tmp(place);
    ToolResult result = box.Run(Piped(log));
    EXPECT_EQ(result.exitCode, 0) << place << ": " << result.standardOutput;
    EXPECT_TRUE(box.Exists("TOP.BBS"));
#ifdef DIZ10OVA_FAULT_TOOL
    // Removes the bulletin of the run without the box, which would otherwise make the last check
    // of this block fail.
    std::remove(box.PathOf("TOP.BBS").c_str());
    ToolOptions boxed = Piped(log);
    boxed.executable = DIZ10OVA_FAULT_TOOL;
    boxed.environment = {"DIZ10OVA_SEAM_TERMINAL=1"};
    result = box.Run(boxed);
    EXPECT_EQ(result.exitCode, 3) << place;
    EXPECT_EQ(result.standardOutput,
              "Runtime error 003 at create temporary file in \"" + place + "\".\r\n");
    EXPECT_FALSE(box.Exists("TOP.BBS"));
#endif
  }
  // A log read by its path is opened again and needs no copy, with the box or without.
  box.WriteFile("XFER.LOG", log);
  box.WriteConfig("XFER.LOG", "TOP.BBS");
  // The guards in the loop have already put TMPDIR back, so this one starts from the original
  // value and holds until the test ends.
  TemporaryDirectory tmp(box.PathOf("missing"));
  EXPECT_EQ(box.Run().exitCode, 0);
#ifdef DIZ10OVA_FAULT_TOOL
  ToolOptions boxed;
  boxed.executable = DIZ10OVA_FAULT_TOOL;
  boxed.environment = {"DIZ10OVA_SEAM_TERMINAL=1"};
  EXPECT_EQ(box.Run(boxed).exitCode, 0);
#endif
}

// A log that makes the two passes matter: the line count stops at a 0x1A inside a line, which
// the record pass then reads whole, bytes after the 0x1A included; the lines after it are never
// read as records, not even the fastest one.
std::string TrickyLog() {
  std::string log;
  for (int k = 1; k <= 12; ++k) {
    log += Record("Caller" + std::to_string(k), std::to_string(100 * k)) + "\r\n";
  }
  log += Record("Too fast", "4800") + "\r\n";
  log += Record("Sub\x1Astitute", "1250") + "\r\n";  // the line count stops in this line
  log += Record("Hidden", "4000") + "\r\n";
  log += Record("Last", "4799");
  return log;
}

// The bulletin made from the log's path is the yardstick. Each way of feeding the same bytes
// through standard input must reproduce it exactly, once as a file and once on standard output.
TEST(Run, ReadsTheLogOnStandardInputLikeAFile) {
  // The line of 300000 x has no comma, so it does not form a record of its own: it becomes the
  // start of field 1 in Al's record, whose alias and speed of 42 stay intact.
  const std::string logs[] = {
      TrickyLog(),
      Record("Al", "100") + "\r\n" + Record("Bo", "200"),  // last line without CR LF counts
      "",
      std::string(300000, 'x') + "\r\n" + Record("Al", "42") + "\r\n",  // beyond one buffer
      // The line count stops at the 0x1A; the record it stands in runs on past the first buffer.
      "A,Big\x1A" + std::string(300000, 'x') + ",D,T,F,P,G,1000\r\n",
  };
  for (const std::string& log : logs) {
    ToolSandbox box;
    box.WriteFile("XFER.LOG", log);
    box.WriteConfig("XFER.LOG", "BYPATH.BBS");
    const ToolResult by_path = box.Run();
    ASSERT_EQ(by_path.exitCode, 0) << by_path.standardOutput;
    // Kept under its own name, so the runs below, which write TOP.BBS, cannot overwrite it.
    const std::string bulletin = box.ReadFile("BYPATH.BBS");

    struct Way {
      const char* name;
      std::string logPath;
      ToolOptions options;
    };
    // An empty path and one starting with 0x00 both mean standard input, even though XFER.LOG
    // exists. The 0x00 is built as a one-character string because a literal beginning with it
    // would convert to an empty string.
    const Way ways[] = {
        {"standard input from a file", "", InputFrom("XFER.LOG")},
        {"standard input from a pipe", "", Piped(log)},
        {"0x00 path from a pipe", std::string(1, '\0') + "XFER.LOG", Piped(log)},
        {"/dev/stdin from a pipe", "/dev/stdin", Piped(log)},
    };
    for (const Way& way : ways) {
      if (ToolIsWindows() && way.logPath == "/dev/stdin") continue;  // a POSIX device
      box.WriteConfig(way.logPath, "TOP.BBS");
      const ToolResult result = box.Run(way.options);
      EXPECT_EQ(result.exitCode, 0) << way.name << ": " << result.standardOutput;
      EXPECT_EQ(result.standardOutput, "") << way.name;
      EXPECT_EQ(box.ReadFile("TOP.BBS"), bulletin) << way.name;

      // With no second line in the configuration the bulletin goes to standard output. It has to
      // match byte for byte, so no message may be mixed into it.
      box.WriteFile("diz10ova.CNF", way.logPath + "\r\n");
      const ToolResult to_output = box.Run(way.options);
      EXPECT_EQ(to_output.exitCode, 0) << way.name;
      EXPECT_EQ(to_output.standardOutput, bulletin) << way.name << ", bulletin to standard output";
    }
  }
}

// A file whose size the system gives as 0 though it holds bytes, such as those under /proc, is
// read to its end as a stream is: here the tool's own environment, one variable of which ends
// whatever record the others leave open, then holds a record of its own.
TEST(Run, ReadsAFileOfSize0ToItsEnd) {
  if (ToolIsWindows() || access("/proc/self/environ", R_OK) != 0) {
    GTEST_SKIP() << "no /proc/self/environ";
  }
  ToolSandbox box;
  box.WriteConfig("/proc/self/environ", "TOP.BBS");
  ToolOptions options;
  // Eight commas are enough whichever field the earlier variables stop in: they carry the open
  // record into its CPS field, any surplus becomes CPS text that gives no speed, and the CR closes
  // it. Sam's record then starts cleanly, apart from the LF in its field 1.
  options.environment = {"DIZ10OVA_RECORD=,,,,,,,,\r\n" + Record("Sam", "950") + "\r\n"};
  const ToolResult result = box.Run(options);
  EXPECT_EQ(result.exitCode, 0) << result.standardOutput;
  // A warning here would mean that the speed of 950 had not been found.
  EXPECT_EQ(result.standardError, "");
  EXPECT_TRUE(Contains(box.ReadFile("TOP.BBS"), Row(1, "Sam", "950"))) << box.ReadFile("TOP.BBS");
}

TEST(Run, TheTrickyLogRanksWhatTheLineCountLetsThrough) {
  ToolSandbox box;
  box.WriteFile("XFER.LOG", TrickyLog());
  box.WriteConfig("XFER.LOG", "TOP.BBS");
  ASSERT_EQ(box.Run().exitCode, 0);
  const std::string bulletin = box.ReadFile("TOP.BBS");
  // The speeds that count are 1250 and 1200 down to 100, so the ten ranks run from 1250 to
  // Caller4's 400, and Callers 1 to 3 drop out.
  EXPECT_TRUE(Contains(bulletin, Row(1, "Sub\x1Astitute", "1250"))) << bulletin;
  EXPECT_TRUE(Contains(bulletin, Row(2, "Caller12", "1200"))) << bulletin;
  EXPECT_TRUE(Contains(bulletin, Row(10, "Caller4", "400"))) << bulletin;
  // "Hidden" and "Last" must be missing because they lie beyond the counted lines, "Too fast"
  // because 4800 is over the limit and gives 0.
  EXPECT_FALSE(Contains(bulletin, "Hidden"));
  EXPECT_FALSE(Contains(bulletin, "Last"));
  EXPECT_FALSE(Contains(bulletin, "Too fast"));
}

// 40000 lines are more than a signed 16-bit counter can hold, whose limit is 32767. The only fast
// record is the very last, so it takes rank 1 only if the reading gets all the way there.
TEST(Run, ReadsEveryRecordOfA40000LineLog) {
  std::string log;
  // Starts at 1 and stops before 40000, giving 39999 slow lines; the next statement adds the last
  // one.
  for (int k = 1; k < 40000; ++k) log += Record("Slow", "100") + "\r\n";
  log += Record("Last", "4000") + "\r\n";
  struct Way {
    const char* name;
    std::string logPath;
    ToolOptions options;
  };
  const Way ways[] = {
      {"by path", "XFER.LOG", ToolOptions()},
      {"from a pipe", "", Piped(log)},
  };
  for (const Way& way : ways) {
    ToolSandbox box;
    box.WriteFile("XFER.LOG", log);
    box.WriteConfig(way.logPath, "TOP.BBS");
    const ToolResult result = box.Run(way.options);
    EXPECT_EQ(result.exitCode, 0) << way.name << ": " << result.standardOutput;
    const std::string bulletin = box.ReadFile("TOP.BBS");
    EXPECT_TRUE(Contains(bulletin, Row(1, "Last", "4000"))) << way.name;
    EXPECT_TRUE(Contains(bulletin, Row(2, "Slow", "100"))) << way.name;
  }
}

TEST(Run, ReadsTheConfigurationAsWritten) {
  // 79 bytes is the longest path kept from a configuration line. The 21 bytes added below make a
  // line of 100.
  const std::string name79(79, 'L');
  // logName is where the test puts the log and bulletinName where the bulletin must turn up. A
  // path read differently from the configuration leads to a failed open or a missing bulletin.
  struct Case {
    const char* name;
    std::string config;
    std::string logName;
    std::string bulletinName;
  };
  const Case cases[] = {
      {"CR LF", "XFER.LOG\r\nTOP.BBS\r\n", "XFER.LOG", "TOP.BBS"},
      {"Unix line ends", "XFER.LOG\nTOP.BBS\n", "XFER.LOG", "TOP.BBS"},
      {"saved by Notepad with a byte-order mark", "\xEF\xBB\xBFXFER.LOG\r\nTOP.BBS\r\n", "XFER.LOG",
       "TOP.BBS"},
      {"no final line end, extra lines", "XFER.LOG\r\nTOP.BBS\r\nOTHER.LOG\r\nOTHER.BBS",
       "XFER.LOG", "TOP.BBS"},
      {"100-byte line names its first 79 bytes", name79 + "0123456789ABCDEFGHIJK\r\nTOP.BBS\r\n",
       name79, "TOP.BBS"},
      {"spaces are part of the path", " XFER.LOG\r\nTOP.BBS \r\n", " XFER.LOG", "TOP.BBS "},
  };
  for (const Case& c : cases) {
    if (ToolIsWindows() && c.bulletinName.back() == ' ') continue;  // Windows drops end spaces
    ToolSandbox box;
    // Written raw, because the line ends, the byte-order mark and the spaces are the very things
    // under test.
    box.WriteFile("diz10ova.CNF", c.config);
    box.WriteFile(c.logName, Record("Sam", "950") + "\r\n");
    const ToolResult result = box.Run();
    EXPECT_EQ(result.exitCode, 0) << c.name << ": " << result.standardOutput;
    ASSERT_TRUE(box.Exists(c.bulletinName)) << c.name;
    EXPECT_TRUE(Contains(box.ReadFile(c.bulletinName), Row(1, "Sam", "950"))) << c.name;
  }
}

// Warnings go to standard error, which cron mails to the sysop, one line each: of the slips that
// leave a bulletin stale or misplaced, and of a log that fills no rank. The bulletin and the
// exit code are those of the run without them, and a good run says nothing.
TEST(Run, WarnsOfTheSlipsThatLeaveABulletinStaleAndOtherwiseSaysNothing) {
  const std::string folder(70, 'D');  // with "/TOP10.BBS" an 80-byte path
  const std::string log_name(79, 'L');
  const std::string good = ReadTop10Fixture("XFER.LOG");
  const std::string golden = ReadTop10Fixture("TOP10.BBS");
  const std::string empty = ReadTop10Fixture("EMPTY.BBS");
  const std::string no_speed = "this is no log\r\nD,Sam,D,T,F,P,G,\r\nD,Al,D,T,F,P,G,0\r\n";
  const std::string cut =
      "diz10ova: warning: line 2 of diz10ova.CNF is longer than 79 bytes; the "
      "bulletin path kept is \"" +
      folder + "/TOP10.BB\".\r\n";
  const std::string speeds =
      " has lines but no transfer with a speed; the bulletin's table is "
      "empty.\r\n";
  const std::string no_record = " holds no record at all; the bulletin's table is empty.\r\n";
  // Windows drops a blank at the end of a name itself.
  const bool windows = ToolIsWindows();
  const std::string blank =
      windows ? ""
              : "diz10ova: warning: the bulletin path on line 2 of diz10ova.CNF, \"TOP10.BBS \", "
                "ends in a blank, which is part of a file name on this system.\r\n";
  const std::string message_log =
      "diz10ova: warning: line 2 of diz10ova.CNF is empty, so the bulletin goes to standard "
      "output, which is a message log (a file that is standard error too, or is appended to); "
      "name the bulletin on line 2.\r\n";
  const std::string earlier = "diz10ova: an earlier night's message\r\n";
  struct Case {
    const char* name;
    std::string config;
    std::string log;
    std::optional<std::string> piped;
    std::string warnings;
    std::string bulletinName;  // "MESSAGES.LOG" for the message log standard output goes to
    std::string bulletin;
    int messageLog = 0;  // standard output appended to MESSAGES.LOG (1), standard error too (2)
  };
  const Case cases[] = {
      {"an 80-byte bulletin path", "XFER.LOG\r\n" + folder + "/TOP10.BBS\r\n", good, std::nullopt,
       cut, folder + "/TOP10.BB", golden},
      {"a 100-byte log path", log_name + "0123456789ABCDEFGHIJK\r\nTOP10.BBS\r\n", good,
       std::nullopt,
       "diz10ova: warning: line 1 of diz10ova.CNF is longer than 79 bytes; the log path kept is "
       "\"" +
           log_name + "\".\r\n",
       "TOP10.BBS", golden},
      {"a blank at the end of line 2", "XFER.LOG\r\nTOP10.BBS \r\n", good, std::nullopt, blank,
       windows ? "TOP10.BBS" : "TOP10.BBS ", golden},
      {"a log without a speed", "XFER.LOG\r\nTOP10.BBS\r\n", no_speed, std::nullopt,
       "diz10ova: warning: the transfer log \"XFER.LOG\"" + speeds, "TOP10.BBS", empty},
      {"a log without a speed on standard input", "\r\nTOP10.BBS\r\n", "", no_speed,
       "diz10ova: warning: the transfer log on standard input" + speeds, "TOP10.BBS", empty},
      {"both at once", "XFER.LOG\r\n" + folder + "/TOP10.BBS\r\n", no_speed, std::nullopt,
       cut + "diz10ova: warning: the transfer log \"XFER.LOG\"" + speeds, folder + "/TOP10.BB",
       empty},
      {"an empty log", "XFER.LOG\r\nTOP10.BBS\r\n", "", std::nullopt,
       "diz10ova: warning: the transfer log \"XFER.LOG\"" + no_record, "TOP10.BBS", empty},
      {"a log of only a 0x1A", "XFER.LOG\r\nTOP10.BBS\r\n", "\x1A", std::nullopt,
       "diz10ova: warning: the transfer log \"XFER.LOG\"" + no_record, "TOP10.BBS", empty},
      {"an empty log on standard input", "\r\nTOP10.BBS\r\n", "", "",
       "diz10ova: warning: the transfer log on standard input" + no_record, "TOP10.BBS", empty},
      {"no line 2, standard output and error a message log", "XFER.LOG\r\n", good, std::nullopt, "",
       "MESSAGES.LOG", earlier + message_log + golden, 2},
      {"a good run", "XFER.LOG\r\nTOP10.BBS\r\n", good, std::nullopt, "", "TOP10.BBS", golden},
      {"a path of 79 bytes, then a 0x00", log_name + std::string(1, '\0') + "X\r\nTOP10.BBS\r\n",
       good, std::nullopt, "", "TOP10.BBS", golden},
      {"no line 2, standard output a new file", "XFER.LOG\r\n", good, std::nullopt, "",
       "MESSAGES.LOG", golden, -1},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // Wine hands the tool a descriptor opened for appending as standing at its first byte, where
  // cmd's >> leaves it at the end: there the case is told only by standard error's file.
  if (!windows) {
    all.push_back({"no line 2, standard output appended to", "XFER.LOG\r\n", good, std::nullopt,
                   message_log, "MESSAGES.LOG", earlier + golden, 1});
  }
  for (const Case& c : all) {
    SCOPED_TRACE(c.name);
    ToolSandbox box;
    box.MakeDirectory(folder);
    box.WriteFile("diz10ova.CNF", c.config);
    box.WriteFile(c.config[0] == 'X' || c.config[0] == '\r' ? "XFER.LOG" : log_name, c.log);
    ToolOptions options;
    options.inputPipe = c.piped;
    if (c.messageLog != 0) {
      box.WriteFile("MESSAGES.LOG", c.messageLog > 0 ? earlier : "");
      options.outputFile = box.PathOf("MESSAGES.LOG");
      options.outputAppends = c.messageLog > 0;
      if (c.messageLog == 2) options.errorFile = options.outputFile;
    }
    const ToolResult result = box.Run(options);
    EXPECT_EQ(result.exitCode, 0) << result.standardOutput;
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, c.warnings);
    ASSERT_TRUE(box.Exists(c.bulletinName));
    EXPECT_EQ(box.ReadFile(c.bulletinName), c.bulletin);
  }
}

// Every encoding Notepad saves in gives the same bulletin, from a plain path and from one with
// a "ü": on POSIX systems as UTF-8, the file names' convention, and on Windows through the
// wide-character calls. An ANSI file holds the "ü" as the one byte 0xFC, which Windows reads in
// its code page; here it names no file, and the run says why.
TEST(Run, ReadsEveryEncodingOfTheConfigurationAlike) {
  const std::string golden = ReadTop10Fixture("TOP10.BBS");
  struct Encoding {
    const char* name;
    std::function<std::string(const std::u16string&)> encode;
  };
  // Latin-1, ANSI's code page 1252 for these letters, and UTF-8.
  const auto eight_bit = [](const std::u16string& text, bool utf8) {
    std::string bytes;
    for (const char16_t unit : text) {
      if (unit < 0x80 || !utf8) {
        bytes += static_cast<char>(unit);
      } else {
        bytes += static_cast<char>(0xC0 | unit >> 6);
        bytes += static_cast<char>(0x80 | (unit & 0x3F));
      }
    }
    return bytes;
  };
  const Encoding encodings[] = {
      {"ANSI", [&](const std::u16string& t) { return eight_bit(t, false); }},
      {"UTF-8", [&](const std::u16string& t) { return eight_bit(t, true); }},
      {"UTF-8 with its mark",
       [&](const std::u16string& t) { return "\xEF\xBB\xBF" + eight_bit(t, true); }},
      {"UTF-16 LE", [&](const std::u16string& t) { return Utf16(t, true); }},
      {"UTF-16 LE with its mark",
       [&](const std::u16string& t) { return "\xFF\xFE" + Utf16(t, true); }},
      {"UTF-16 BE", [&](const std::u16string& t) { return Utf16(t, false); }},
      {"UTF-16 BE with its mark",
       [&](const std::u16string& t) { return "\xFE\xFF" + Utf16(t, false); }},
  };
  for (const bool plain : {true, false}) {
    // The folder as the file system holds its name: UTF-8.
    const std::string folder = plain ? "Juergen" : "J\xC3\xBCrgen";
    const std::u16string wide_folder = plain ? u"Juergen" : u"J\u00FCrgen";
    ToolSandbox box;
    box.MakeDirectory(folder);
    box.WriteFile(folder + "/XFER.LOG", ReadTop10Fixture("XFER.LOG"));
    for (const Encoding& encoding : encodings) {
      SCOPED_TRACE(std::string(encoding.name) + (plain ? ", plain path" : ", a \"\xC3\xBC\""));
      box.WriteFile("diz10ova.CNF", encoding.encode(wide_folder + u"/XFER.LOG\r\n" + wide_folder +
                                                    u"/TOP10.BBS\r\n"));
      std::remove(box.PathOf(folder + "/TOP10.BBS").c_str());
      const ToolResult result = box.Run();
      if (!plain && !ToolIsWindows() && std::string(encoding.name) == "ANSI") {
        EXPECT_EQ(result.exitCode, 3);
        EXPECT_EQ(result.standardOutput, "Runtime error 003 at open \"J\\xFCrgen/XFER.LOG\".\r\n");
        EXPECT_EQ(result.standardError,
                  "diz10ova: the path \"J\\xFCrgen/XFER.LOG\" is not UTF-8, as file names on this "
                  "system are: diz10ova.CNF may have been saved in an 8-bit code page (ANSI); save "
                  "it as UTF-8.\r\n");
        continue;
      }
      EXPECT_EQ(result.exitCode, 0) << result.standardOutput;
      EXPECT_EQ(result.standardError, "");
      ASSERT_TRUE(box.Exists(folder + "/TOP10.BBS"));
      EXPECT_EQ(box.ReadFile(folder + "/TOP10.BBS"), golden);
    }
  }
}

// Copied from DOS, the configuration's name is all capitals. On Windows the system finds it in
// any case; elsewhere the tool looks for it, and refuses to choose between two.
TEST(Run, ReadsTheConfigurationUnderItsNameInAnyCase) {
  ToolSandbox box;
  box.WriteFile("XFER.LOG", Record("Sam", "950") + "\r\n");
  box.WriteFile("DIZ10OVA.CNF", "XFER.LOG\r\nTOP.BBS\r\n");
  ToolResult result = box.Run();
  EXPECT_EQ(result.exitCode, 0) << result.standardOutput;
  EXPECT_TRUE(Contains(box.ReadFile("TOP.BBS"), Row(1, "Sam", "950")));
  if (ToolIsWindows()) return;  // its file names take no case: two such cannot be there
  box.WriteFile("diz10ova.cnf", "XFER.LOG\r\nOTHER.BBS\r\n");
  result = box.Run();
  EXPECT_EQ(result.exitCode, 2);
  const std::string start =
      "Runtime error 002 at open diz10ova.CNF, of which the folder holds "
      "two in other cases: ";
  EXPECT_TRUE(result.standardOutput == start + "\"DIZ10OVA.CNF\" and \"diz10ova.cnf\".\r\n" ||
              result.standardOutput == start + "\"diz10ova.cnf\" and \"DIZ10OVA.CNF\".\r\n")
      << result.standardOutput;
  EXPECT_FALSE(box.Exists("OTHER.BBS"));
}

TEST(Run, IgnoresItsArguments) {
  ToolSandbox box;
  box.WriteConfig("XFER.LOG", "TOP.BBS");
  box.WriteFile("XFER.LOG", Record("Sam", "950") + "\r\n");
  // A bait: a tool that took its configuration from an argument would stop at MISSING.LOG or write
  // OTHER.BBS.
  box.WriteFile("OTHER.CNF", "MISSING.LOG\r\nOTHER.BBS\r\n");
  ASSERT_EQ(box.Run().exitCode, 0);
  const std::string bulletin = box.ReadFile("TOP.BBS");
  // Help and version requests do nothing here because they are not the first argument. These runs
  // must still write the ordinary bulletin and leave standard output empty.
  for (const auto& arguments : {std::vector<std::string>{"-v"}, std::vector<std::string>{"/h"},
                                std::vector<std::string>{"OTHER.CNF", "--help", "--version"},
                                std::vector<std::string>{"OTHER.CNF", "MISSING.LOG", "-v"}}) {
    ToolOptions options;
    options.arguments = arguments;
    const ToolResult result = box.Run(options);
    EXPECT_EQ(result.exitCode, 0) << arguments[0];
    EXPECT_EQ(result.standardOutput, "") << arguments[0];
    EXPECT_EQ(box.ReadFile("TOP.BBS"), bulletin) << arguments[0];
    EXPECT_FALSE(box.Exists("OTHER.BBS"));
  }
}

TEST(Run, AnswersHelpAndVersionWithoutTouchingAFile) {
  ToolSandbox box;
  // A run would stop at the missing log with 2, and would replace the bulletin.
  box.WriteConfig("MISSING.LOG", "TOP.BBS");
  // Any bulletin the tool wrote would replace this text, so finding it unchanged shows that no run
  // took place.
  box.WriteFile("TOP.BBS", "the last night's bulletin");
  struct Case {
    const char* argument;
    std::string start;
  };
  const Case cases[] = {
      {"--help", "Usage: diz10ova [--help | -h | /? | --version]\n"},
      {"-h", "Usage: diz10ova [--help | -h | /? | --version]\n"},
      {"/?", "Usage: diz10ova [--help | -h | /? | --version]\n"},
      {"--version", std::string("diz10ova ") + DIZ10OVA_VERSION + "\n"},
  };
  for (const Case& c : cases) {
    // The order matters: the configuration is deleted for the second round, which shows that the
    // answer does not depend on it.
    for (const bool with_config : {true, false}) {
      if (!with_config) std::remove(box.PathOf("diz10ova.CNF").c_str());
      ToolOptions options;
      options.arguments = {c.argument, "OTHER.CNF"};
      const ToolResult result = box.Run(options);
      EXPECT_EQ(result.exitCode, 0) << c.argument << ": " << result.standardOutput;
      // Searching backwards from position 0 can match only at the very start, so this tests a
      // prefix and leaves further help text free to change.
      EXPECT_EQ(result.standardOutput.rfind(c.start, 0), 0u) << c.argument;
      EXPECT_EQ(result.standardError, "") << c.argument;
      EXPECT_EQ(box.ReadFile("TOP.BBS"), "the last night's bulletin") << c.argument;
      EXPECT_FALSE(box.Exists("MISSING.LOG")) << c.argument;
    }
    // Puts back the configuration deleted in the second round, so that the next argument again
    // begins with one.
    box.WriteConfig("MISSING.LOG", "TOP.BBS");
  }
}

}  // namespace
}  // namespace diz
