// The viewer as a Unix filter: quiet when its reader goes away, a picture on standard output
// but never onto a terminal, and the usage, not a silent wait, when it is started at a terminal
// with nothing to show. The terminals are pseudo-terminals of the test's own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tool_runner.h"
#include "viewer_runner.h"

namespace diz {
namespace {

struct Ended {
  int status = -1;  // the exit status, or -1 when the viewer did not exit by itself
  std::string standardError;
};

// Starts the viewer with the given standard input and output descriptors, and the most address
// space it may take (ulimit -v), runs `meanwhile` with its process number, collects its standard
// error and waits for it.
Ended Start(int input, int output, const std::vector<std::string>& arguments,
            const std::function<void(pid_t)>& meanwhile = {},
            rlim_t address_space = RLIM_INFINITY) {
  int errors[2];
  Ended ended;
  if (pipe(errors) != 0) return ended;
  const std::string viewer = ViewerUnderTest();
  std::vector<char*> argv = {const_cast<char*>(viewer.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    dup2(input, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(errors[1], STDERR_FILENO);
    close(errors[0]);
    (void)std::signal(SIGPIPE, SIG_DFL);
    const struct rlimit limit = {address_space, address_space};
    if (address_space != RLIM_INFINITY && setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    execv(viewer.c_str(), argv.data());
    _exit(127);
  }
  close(errors[1]);
  if (meanwhile) meanwhile(child);
  char chunk[4096];
  for (ssize_t got; (got = read(errors[0], chunk, sizeof chunk)) > 0;) {
    ended.standardError.append(chunk, static_cast<std::size_t>(got));
  }
  close(errors[0]);
  int status = 0;
  if (waitpid(child, &status, 0) == child && WIFEXITED(status)) ended.status = WEXITSTATUS(status);
  return ended;
}

class ViewerUnix : public ::testing::Test {
 protected:
  void SetUp() override {
    if (ToolIsLaunched()) GTEST_SKIP() << "runs the native viewer only";
  }
};

// `diz10ova-view FILE | head -1`: the reader leaves after the first row, the viewer ends at
// its next write with status 0 and no message, in every output.
TEST_F(ViewerUnix, EndsQuietlyWhenTheReaderGoesAway) {
  ToolSandbox sandbox;
  std::string rows;
  while (rows.size() < 4 << 20) rows += "@X1Fa row of the file@X07, longer than the pipe\r\n";
  sandbox.WriteFile("LONG.BBS", rows);
  for (const char* option : {"--plain", "--ansi", "--html", "--terminal"}) {
    SCOPED_TRACE(option);
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    close(output[0]);  // nobody reads
    const int input = open("/dev/null", O_RDONLY);
    std::vector<std::string> arguments;
    if (std::string(option) != "--terminal") arguments.push_back(option);
    arguments.push_back(sandbox.PathOf("LONG.BBS"));
    const Ended ended = Start(input, output[1], arguments);
    close(output[1]);
    close(input);
    EXPECT_EQ(ended.status, 0);
    EXPECT_EQ(ended.standardError, "");
  }
}

TEST_F(ViewerUnix, StartedAtATerminalWithNothingToShowGivesTheUsage) {
  int terminal = -1;
  int pane = -1;
  ASSERT_EQ(openpty(&pane, &terminal, nullptr, nullptr, nullptr), 0);
  const int output = open("/dev/null", O_WRONLY);
  const Ended ended = Start(terminal, output, {"--plain"});
  EXPECT_EQ(ended.status, 2);
  EXPECT_EQ(ended.standardError.rfind("Usage: diz10ova-view", 0), 0u) << ended.standardError;
  // "-" asks for standard input by name: the terminal is read, here up to a typed end of file.
  ASSERT_EQ(write(pane, "\x04", 1), 1);
  const Ended asked = Start(terminal, output, {"--plain", "-"});
  EXPECT_NE(asked.status, 2);
  close(output);
  close(terminal);
  close(pane);
}

TEST_F(ViewerUnix, PngDashWritesThePictureToStandardOutputButNotToATerminal) {
  ToolSandbox sandbox;
  const std::string file = ViewData("colours.BBS");
  const ToolResult to_file =
      RunViewerProgram(sandbox, {"--png", sandbox.PathOf("colours.png"), file});
  if (to_file.standardError.find("without libansilove") != std::string::npos) {
    GTEST_SKIP() << "this viewer was built without libansilove";
  }
  ASSERT_EQ(to_file.exitCode, 0) << to_file.standardError;
  const ToolResult piped = RunViewerProgram(sandbox, {"--png", "-", file});
  EXPECT_EQ(piped.exitCode, 0) << piped.standardError;
  EXPECT_EQ(piped.standardOutput, sandbox.ReadFile("colours.png"));
  EXPECT_EQ(piped.standardOutput.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_FALSE(sandbox.Exists("-"));

  int terminal = -1;
  int pane = -1;
  ASSERT_EQ(openpty(&pane, &terminal, nullptr, nullptr, nullptr), 0);
  const int input = open(file.c_str(), O_RDONLY);
  const Ended refused = Start(input, terminal, {"--png", "-"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.standardError,
            "diz10ova-view: standard output: is a terminal; --png - writes a picture to a file "
            "or a pipe only\n");
  close(input);
  close(terminal);
  close(pane);
}

// The text outputs start without libansilove and the image libraries it brings, which only a
// picture loads, as the dynamic loader's own account of each run (LD_DEBUG=libs) tells.
TEST_F(ViewerUnix, OnlyAPictureLoadsTheImageLibraries) {
  ToolSandbox sandbox;
  const std::string file = ViewData("colours.BBS");
  ToolOptions traced;
  traced.environment.push_back("LD_DEBUG=libs");
  for (const char* option : {"", "--plain", "--ansi", "--html"}) {
    SCOPED_TRACE(*option != '\0' ? option : "the terminal output");
    std::vector<std::string> arguments;
    if (*option != '\0') arguments.push_back(option);
    arguments.push_back(file);
    const ToolResult result = RunViewerProgram(sandbox, arguments, traced);
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    const std::string& loads = result.standardError;
    if (loads.find("libc.so") == std::string::npos) {
      GTEST_SKIP() << "the dynamic loader does not tell what it loads: " << loads;
    }
    for (const char* library : {"libansilove", "libgd", "libpng"}) {
      EXPECT_EQ(loads.find(library), std::string::npos) << library << " was loaded";
    }
  }
  const ToolResult picture =
      RunViewerProgram(sandbox, {"--png", sandbox.PathOf("p.png"), file}, traced);
  if (picture.standardError.find("without libansilove") != std::string::npos) {
    GTEST_SKIP() << "this viewer was built without libansilove";
  }
  EXPECT_EQ(picture.exitCode, 0);
  EXPECT_NE(picture.standardError.find("libansilove.so"), std::string::npos)
      << "the picture was drawn without loading libansilove";
}

// Whether the process waits in a read of its standard input, as the system tells.
bool ReadsStandardInput(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  std::string descriptor;
  return in >> number >> descriptor && number == SYS_read && descriptor == "0x0";
}

// The name --png writes to, swapped for a link to the log while the viewer waits for the file
// to show, after it has looked at what the name held: the log keeps its bytes, the link stays,
// no new file is left beside it, and the run ends with 1.
TEST_F(ViewerUnix, APictureNameSwappedMeanwhileIsLeftAsItIs) {
  std::ifstream syscall("/proc/self/syscall");
  long number = -1;
  if (!(syscall >> number)) GTEST_SKIP() << "the system does not tell a process's system call";
  ToolSandbox sandbox;
  const std::string log = "12/24/26,23:59:59,ZMODEM,GAME.ZIP,1048576,14400\r\n";
  const std::string picture = sandbox.PathOf("out.png");
  for (const bool before : {false, true}) {
    SCOPED_TRACE(before ? "over an older picture" : "a new name");
    sandbox.WriteFile("XFER.LOG", log);
    (void)unlink(picture.c_str());
    if (before) sandbox.WriteFile("out.png", std::string("\x89PNG\r\n\x1a\n", 8) + "older");
    int input[2];
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    const int output = open("/dev/null", O_WRONLY);
    bool swapped = false;
    const Ended ended = Start(input[0], output, {"--png", picture}, [&](pid_t viewer) {
      for (int k = 0; k < 1000 && !ReadsStandardInput(viewer); ++k) usleep(10000);
      swapped = ReadsStandardInput(viewer) && (unlink(picture.c_str()) == 0 || errno == ENOENT) &&
                symlink(sandbox.PathOf("XFER.LOG").c_str(), picture.c_str()) == 0;
      const std::string shown = "@X1Fhello\r\n";
      (void)write(input[1], shown.data(), shown.size());
      close(input[1]);
    });
    close(input[0]);
    close(output);
    if (ended.standardError.find("without libansilove") != std::string::npos) {
      GTEST_SKIP() << "this viewer was built without libansilove";
    }
    ASSERT_TRUE(swapped) << "the viewer never waited for its input";
    EXPECT_EQ(ended.status, 1);
    EXPECT_EQ(ended.standardError, "diz10ova-view: " + picture +
                                       ": changed while the picture was drawn; it is left as it "
                                       "is\n");
    EXPECT_EQ(sandbox.ReadFile("XFER.LOG"), log);
    struct stat link;
    EXPECT_TRUE(lstat(picture.c_str(), &link) == 0 && S_ISLNK(link.st_mode));
    for (const auto& [name, bytes] : sandbox.Files()) {
      EXPECT_EQ(name.find(".new"), std::string::npos) << name << " was left behind";
    }
  }
}

// Under an address-space limit (ulimit -v) a picture of a long file is drawn whole, or the run
// ends with 1 and one line that says what was short, never by a signal or an uncaught
// exception, and never naming the package of a library that is installed; the older picture is
// kept byte for byte and no new file stays. The limits run through those where the libraries
// do not load, where the screen does not fit and where the library cannot draw it.
TEST_F(ViewerUnix, APictureUnderAMemoryLimitEndsWithOneLine) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer takes more address space than any limit here";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "AddressSanitizer takes more address space than any limit here";
#endif
#endif
  ToolSandbox sandbox;
  std::string rows;
  for (int k = 0; k < 60000; ++k) rows += "@X1F" + std::to_string(k) + " a row of a long file\r\n";
  sandbox.WriteFile("LONG.BBS", rows);
  const std::string older = std::string("\x89PNG\r\n\x1a\n", 8) + "older";
  const std::string picture = sandbox.PathOf("p.png");
  const int output = open("/dev/null", O_WRONLY);
  const int input = open("/dev/null", O_RDONLY);
  const Ended unlimited =
      Start(input, output, {"--png", sandbox.PathOf("small.png"), ViewData("colours.BBS")});
  if (unlimited.standardError.find("libansilove") != std::string::npos) {
    GTEST_SKIP() << "pictures are not drawn here: " << unlimited.standardError;
  }
  ASSERT_EQ(unlimited.status, 0);
  int failed = 0;
  for (const rlim_t mib : {32, 48, 56, 64, 80, 96, 128, 256}) {
    SCOPED_TRACE(std::to_string(mib) + " MiB");
    sandbox.WriteFile("p.png", older);
    const Ended ended =
        Start(input, output, {"--png", picture, sandbox.PathOf("LONG.BBS")}, {}, mib << 20);
    ASSERT_TRUE(ended.status == 0 || ended.status == 1)
        << ended.status << ": " << ended.standardError;
    for (const auto& [name, bytes] : sandbox.Files()) {
      EXPECT_EQ(name.find(".new"), std::string::npos) << name << " was left behind";
    }
    if (ended.status == 0) {
      EXPECT_EQ(sandbox.ReadFile("p.png").substr(0, 8), older.substr(0, 8));
      EXPECT_NE(sandbox.ReadFile("p.png"), older);
      continue;
    }
    ++failed;
    EXPECT_EQ(sandbox.ReadFile("p.png"), older);
    EXPECT_EQ(ended.standardError.rfind("diz10ova-view: ", 0), 0u) << ended.standardError;
    EXPECT_EQ(ended.standardError.find('\n'), ended.standardError.size() - 1)
        << ended.standardError;
    EXPECT_EQ(ended.standardError.find("package"), std::string::npos) << ended.standardError;
  }
  close(input);
  close(output);
  EXPECT_GT(failed, 0) << "no limit was short of what the picture takes";
}

}  // namespace
}  // namespace diz
