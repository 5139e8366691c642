#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "expected_bulletin.h"
#include "tool_runner.h"

namespace diz {
namespace {

using namespace e2e;

const char kNotOnWindows[] = "a POSIX file-system fault, which the Windows build never meets";

struct CreateCase {
  const char* name;
  std::string bulletinPath;
  int exitCode;
  std::string message;
};

// Runs each case on a sandbox holding a log, a directory BULLETIN and a symbolic link LOOP to
// itself, and checks that the run ends with exactly the one message and leaves no bulletin.
void ExpectCreateFailures(const std::vector<CreateCase>& cases) {
  const std::string log = Line("Sam", "950") + "\r\n";
  for (const CreateCase& c : cases) {
    SCOPED_TRACE(c.name);
    ToolSandbox box;
    box.WriteFile("XFER.LOG", log);
    box.MakeDirectory("BULLETIN");
    ASSERT_EQ(symlink("LOOP", box.PathOf("LOOP").c_str()), 0);
    box.WriteConfig("XFER.LOG", c.bulletinPath);
    const ToolResult result = box.Run();
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.standardOutput, c.message);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(box.ReadFile("XFER.LOG"), log);
    EXPECT_FALSE(box.Exists("NOSUCH"));
    EXPECT_FALSE(box.Exists("BULLETIN/TOP.BBS"));
  }
}

TEST(RealFaults, ABulletinThatCannotBeCreatedEndsWithItsPathAndLeavesNothing) {
  ExpectCreateFailures({
      {"missing directory", "NOSUCH/TOP.BBS", 3,
       "Runtime error 003 at create \"NOSUCH/TOP.BBS\".\r\n"},
      {"a directory", "BULLETIN", 5, "Runtime error 005 at create \"BULLETIN\".\r\n"},
  });
}

TEST(RealFaults, ABulletinThatCannotBeCreatedOnPosix) {
  if (ToolIsWindows()) GTEST_SKIP() << kNotOnWindows;
  ExpectCreateFailures({
      {"a path through a regular file", "XFER.LOG/TOP.BBS", 3,
       "Runtime error 003 at create \"XFER.LOG/TOP.BBS\".\r\n"},
      {"a symbolic link to itself", "LOOP", 3, "Runtime error 003 at create \"LOOP\".\r\n"},
  });
}

TEST(RealFaults, AFullDeviceFailsTheWriteThatHandsTheBulletinOver) {
  if (ToolIsWindows()) GTEST_SKIP() << kNotOnWindows;
  ToolSandbox box;
  box.WriteFile("XFER.LOG", Line("Sam", "950") + "\r\n");

  box.WriteConfig("XFER.LOG", "/dev/full");
  const ToolResult to_device = box.Run();
  EXPECT_EQ(to_device.exitCode, 101);
  EXPECT_EQ(to_device.standardOutput, "Runtime error 101 at write \"/dev/full\".\r\n");
  EXPECT_EQ(to_device.standardError, "");

  // The message cannot go where the failure is, so it goes to standard error, once.
  box.WriteFile("diz10ova.CNF", "XFER.LOG\r\n");
  ToolOptions full;
  full.outputFile = "/dev/full";
  const ToolResult to_output = box.Run(full);
  EXPECT_EQ(to_output.exitCode, 101);
  EXPECT_EQ(to_output.standardError, "Runtime error 101 at write standard output.\r\n");
}

TEST(RealFaults, ReadOnlyPlacesRefuseTheBulletin) {
  if (ToolIsWindows()) GTEST_SKIP() << kNotOnWindows;
  ToolSandbox box;
  box.WriteFile("XFER.LOG", Line("Sam", "950") + "\r\n");
  box.MakeDirectory("RO");
  ASSERT_EQ(chmod(box.PathOf("RO").c_str(), 0555), 0);
  // Root with its usual capabilities writes there all the same; without them (as CI runs this
  // test once more) the bits hold for root too.
  const int probe = open(box.PathOf("RO/probe").c_str(), O_WRONLY | O_CREAT, 0644);
  if (probe >= 0) {
    close(probe);
    unlink(box.PathOf("RO/probe").c_str());
    GTEST_SKIP() << "this user writes where the permission bits forbid it (root)";
  }
  const std::string old = Bulletin({Caller("Old", 100)});
  box.WriteFile("OLD.BBS", old);
  ASSERT_EQ(chmod(box.PathOf("OLD.BBS").c_str(), 0444), 0);

  box.WriteConfig("XFER.LOG", "RO/TOP.BBS");
  const ToolResult in_directory = box.Run();
  EXPECT_EQ(in_directory.exitCode, 5);
  EXPECT_EQ(in_directory.standardOutput, "Runtime error 005 at create \"RO/TOP.BBS\".\r\n");
  EXPECT_FALSE(box.Exists("RO/TOP.BBS"));

  box.WriteConfig("XFER.LOG", "OLD.BBS");
  const ToolResult read_only = box.Run();
  EXPECT_EQ(read_only.exitCode, 5);
  EXPECT_EQ(read_only.standardOutput, "Runtime error 005 at create \"OLD.BBS\".\r\n");
  EXPECT_EQ(box.ReadFile("OLD.BBS"), old);
}

TEST(RealFaults, ALogThatIsNoFileEndsWithItsNumber) {
  if (ToolIsWindows()) GTEST_SKIP() << kNotOnWindows;
  ToolSandbox box;
  ASSERT_EQ(symlink("LOOP", box.PathOf("LOOP").c_str()), 0);

  box.WriteConfig("LOOP", "TOP.BBS");
  const ToolResult loop = box.Run();
  EXPECT_EQ(loop.exitCode, 3);
  EXPECT_EQ(loop.standardOutput, "Runtime error 003 at open \"LOOP\".\r\n");
  EXPECT_FALSE(box.Exists("TOP.BBS"));

  // A directory opens as standard input; only reading it fails.
  box.WriteConfig("", "TOP.BBS");
  ToolOptions directory;
  directory.inputFile = box.dir();
  const ToolResult read = box.Run(directory);
  EXPECT_EQ(read.exitCode, 5);
  EXPECT_EQ(read.standardOutput, "Runtime error 005 at read standard input.\r\n");
  EXPECT_FALSE(box.Exists("TOP.BBS"));
}

// Opens the FIFO for writing once the tool has opened it for reading, then sends `bytes` in
// pieces of `piece` bytes, pausing between them so that the tool's reads come back short.
void FeedFifo(const std::string& path, const std::string& bytes, std::size_t piece,
              std::chrono::milliseconds pause) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int fd;
  while ((fd = open(path.c_str(), O_WRONLY | O_NONBLOCK)) < 0 && errno == ENXIO &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (fd < 0) return;
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    const std::size_t size = bytes.size() - at < piece ? bytes.size() - at : piece;
    for (std::size_t sent = 0; sent < size;) {
      const ssize_t put = write(fd, bytes.data() + at + sent, size - sent);
      if (put <= 0) {
        close(fd);
        return;
      }
      sent += static_cast<std::size_t>(put);
    }
    std::this_thread::sleep_for(pause);
  }
  close(fd);
}

TEST(RealFaults, AFifoLogIsReadToItsWritersEnd) {
  if (ToolIsWindows()) GTEST_SKIP() << kNotOnWindows;
  // More than one buffer of the tool's, the fastest record last.
  std::string log;
  for (int k = 1; k <= 12; ++k)
    log += Line("Caller" + std::to_string(k), std::to_string(100 * k)) + "\r\n";
  for (int k = 0; k < 8000; ++k) log += Line("Slow", "50") + "\r\n";
  log += Line("Last", "4500") + "\r\n";
  std::vector<Entry> ranks = {Caller("Last", 4500)};
  for (int k = 12; k >= 4; --k) ranks.push_back(Caller("Caller" + std::to_string(k), 100 * k));

  struct Case {
    const char* name;
    std::string log;
    std::size_t piece;
    std::chrono::milliseconds pause;
    std::string bulletin;
  };
  const Case cases[] = {
      {"all at once", log, log.size(), std::chrono::milliseconds(0), Bulletin(ranks)},
      {"in small pieces", log, 4097, std::chrono::milliseconds(1), Bulletin(ranks)},
      {"nothing", "", 1, std::chrono::milliseconds(0), Bulletin({})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolSandbox box;
    ASSERT_EQ(mkfifo(box.PathOf("XFER.LOG").c_str(), 0600), 0);
    box.WriteConfig("XFER.LOG", "TOP.BBS");
    std::thread writer(FeedFifo, box.PathOf("XFER.LOG"), c.log, c.piece, c.pause);
    ToolOptions options;
    options.timeoutSeconds = 30;
    const ToolResult result = box.Run(options);
    writer.join();
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.standardOutput;
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(box.ReadFile("TOP.BBS"), c.bulletin);
  }
}

// Limits the size of every file the tool writes, as a nearly full disk would: the write that
// crosses the limit stores what fits, the next one fails with EFBIG. The tool starts with the
// limit's signal at its default, which ends a process; it must ignore the signal itself, so
// that the failure shows as the write's error with its message.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = signal(SIGXFSZ, SIG_DFL);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_;
  void (*old_handler_)(int);
};

TEST(RealFaults, AFileThatReachesTheDisksLimitKeepsWhatWasStored) {
  if (ToolIsWindows()) GTEST_SKIP() << kNotOnWindows;
  constexpr rlim_t kLimit = 1000;
  // Ten rows of long values make a bulletin longer than the tool's output buffer, so the
  // failing write is a flush before the close.
  std::string log;
  std::vector<Entry> ranks;
  for (int k = 0; k < 10; ++k) {
    const std::string value = Letters(255 + k).substr(k);
    const Entry e{value, value, value, value, value, 4000 - k};
    log += Line(e, std::to_string(e.cps)) + "\r\n";
    ranks.push_back(e);
  }
  const std::string bulletin = Bulletin(ranks);
  ASSERT_GT(bulletin.size(), 8 * 1024u);

  ToolSandbox temporary;
  struct Case {
    const char* name;
    std::string config;
    ToolOptions options;
    std::string standardOutput;
    std::string standardError;
    std::string stored;       // the file that hit the limit, empty for none
    std::string storedBytes;  // what it holds afterwards
  };
  ToolOptions to_file;
  to_file.outputFile = "OUT";
  // A piped log is copied only when the box is drawn, which the test build's switch forces.
  ToolOptions piped;
  piped.inputPipe = log;
  piped.environment = {"TMPDIR=" + temporary.dir()};
#ifdef DIZ10OVA_FAULT_TOOL
  piped.executable = DIZ10OVA_FAULT_TOOL;
  piped.environment.push_back("DIZ10OVA_SEAM_TERMINAL=1");
#endif
  const Case cases[] = {
      {"bulletin", "XFER.LOG\r\nTOP.BBS\r\n", ToolOptions(),
       "Runtime error 101 at write \"TOP.BBS\".\r\n", "", "TOP.BBS", bulletin.substr(0, kLimit)},
      {"bulletin on standard output", "XFER.LOG\r\n", to_file, "",
       "Runtime error 101 at write standard output.\r\n", "OUT", bulletin.substr(0, kLimit)},
      {"copy of a log on standard input", "\r\nTOP.BBS\r\n", piped,
       "Runtime error 101 at write temporary file in \"" + temporary.dir() + "\".\r\n", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolSandbox box;
    box.WriteFile("XFER.LOG", log);
    box.WriteFile("diz10ova.CNF", c.config);
    ToolResult result;
    {
      FileSizeLimit limit(kLimit);
      result = box.Run(c.options);
    }
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 101);
    if (c.options.outputFile.empty()) {
      EXPECT_EQ(result.standardOutput, c.standardOutput);
    }
    if (c.options.executable.empty()) {
      EXPECT_EQ(result.standardError, c.standardError);
    } else {
      EXPECT_EQ(result.standardError.find("Runtime error"), std::string::npos);
    }
    if (!c.stored.empty()) {
      EXPECT_EQ(box.ReadFile(c.stored), c.storedBytes);
    } else {
      EXPECT_FALSE(box.Exists("TOP.BBS"));
    }
  }
}

// Under an address-space limit (ulimit -v), where the threads' stacks and the mapped windows
// of a log on disk do not all fit, the run reads with fewer windows or threads and gives the
// bulletin it gives without the limit, on all processors and on one.
TEST(RealFaults, AnAddressSpaceLimitGivesTheSameBulletin) {
  if (ToolIsWindows() || ToolIsLaunched()) GTEST_SKIP() << "ulimit -v is the shell's";
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than the limit";
#endif
  const std::string log = SpreadLog(std::size_t{24} << 20);
  ToolSandbox box;
  box.WriteFile("XFER.LOG", log);
  box.WriteConfig("XFER.LOG", "TOP.BBS");
  const ToolResult free_run = box.Run();
  ASSERT_EQ(free_run.exitCode, 0) << free_run.standardOutput;
  const std::string bulletin = box.ReadFile("TOP.BBS");
  for (const char* processors : {"", "taskset -c 0 "}) {
    SCOPED_TRACE(processors);
    box.WriteFile("TOP.BBS", "");
    ToolOptions options;
    options.executable = "/bin/sh";
    options.arguments = {"-c",
                         std::string("ulimit -v 65536 && exec ") + processors + ToolUnderTest()};
    const ToolResult limited = box.Run(options);
    EXPECT_EQ(limited.exitCode, 0) << limited.standardOutput << limited.standardError;
    EXPECT_EQ(box.ReadFile("TOP.BBS"), bulletin);
  }
}

}  // namespace
}  // namespace diz
