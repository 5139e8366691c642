#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "log/transfer_log.h"
#include "platform/env.h"
#include "tool_runner.h"

namespace diz {
namespace {

// The system's own failures, as the file layer reports them.
TEST(SystemEnv, ReportsPathFailuresWithTheRightNumber) {
  ToolSandbox box;
  box.WriteFile("XFER.LOG", "A\r\n");
  box.MakeDirectory("LOGS");
  struct Case {
    std::string path;
    int open;
    int create;
  };
  const Case cases[] = {
      {box.PathOf("MISSING.LOG"), 2, 0},
      {box.PathOf("nodir/XFER.LOG"), 3, 3},
      {box.PathOf("nodir/deeper/XFER.LOG"), 3, 3},
      {box.PathOf("XFER.LOG/x"), 3, 3},
      {box.PathOf("LOGS"), 5, 5},
      {"/" + std::string(5000, 'a'), 3, 3},
  };
  Env& env = SystemEnv();
  for (const Case& c : cases) {
    Handle handle = -1;
    EXPECT_EQ(env.OpenForReading(c.path.c_str(), &handle), c.open) << c.path;
    if (c.open == 0) env.Close(handle);
    EXPECT_EQ(env.OpenForWriting(c.path.c_str(), &handle), c.create) << c.path;
    if (c.create == 0) env.Close(handle);
  }
}

TEST(SystemEnv, AFullDiskGives101) {
  Env& env = SystemEnv();
  Handle handle = -1;
  ASSERT_EQ(env.OpenForWriting("/dev/full", &handle), 0);
  EXPECT_EQ(env.Write(handle, "0123456789", 10), 101);
  env.Close(handle);
}

// Opens a file and a temporary file with room for no descriptor beyond the standard streams,
// and exits with the error number both gave.
[[noreturn]] void OpenWithNoDescriptorLeft(const std::string& path, bool close_input) {
  Env& env = SystemEnv();
  // A first call while descriptors are left, so that a sanitizer's checks of the call, which
  // open files of their own, are done before there are none.
  FilePlace standard_error;
  (void)env.FileOnDisk(STDERR_FILENO, &standard_error);
  if (close_input) close(STDIN_FILENO);  // a closed stream's number must not be taken either
  const rlimit limit = {3, 3};
  setrlimit(RLIMIT_NOFILE, &limit);
  Handle handle = -1;
  const char* place = "";
  const int open = env.OpenForReading(path.c_str(), &handle);
  const int temporary = env.CreateTemporary(&handle, &place);
  _exit(open == temporary ? open : 99);
}

TEST(SystemEnvDeathTest, RunningOutOfDescriptorsGivesTooManyOpenFiles) {
  ToolSandbox box;
  box.WriteFile("XFER.LOG", "A\r\n");
  for (const bool close_input : {false, true}) {
    EXPECT_EXIT(OpenWithNoDescriptorLeft(box.PathOf("XFER.LOG"), close_input),
                testing::ExitedWithCode(4), "")
        << "standard input closed: " << close_input;
  }
}

// Runs `body` with standard input closed, as `diz10ova <&-` would start.
template <typename Body>
void WithStandardInputClosed(Body body) {
  const int saved = dup(STDIN_FILENO);
  ASSERT_GE(saved, 0);
  close(STDIN_FILENO);
  body();
  dup2(saved, STDIN_FILENO);
  close(saved);
}

TEST(SystemEnv, FilesItOpensNeverTakeAClosedStandardStreamsPlace) {
  ToolSandbox box;
  box.WriteFile("XFER.LOG", "A\r\n");
  Env& env = SystemEnv();
  WithStandardInputClosed([&] {
    Handle handle = -1;
    const char* place = "";
    ASSERT_EQ(env.CreateTemporary(&handle, &place), 0);
    EXPECT_GT(handle, 2);
    env.Close(handle);
    ASSERT_EQ(env.OpenForReading(box.PathOf("XFER.LOG").c_str(), &handle), 0);
    EXPECT_GT(handle, 2);
    env.Close(handle);
    ASSERT_EQ(env.OpenForWriting(box.PathOf("TOP.BBS").c_str(), &handle), 0);
    EXPECT_GT(handle, 2);
    env.Close(handle);
    char byte;
    std::size_t count = 0;
    EXPECT_EQ(env.Read(env.StandardStream(Stream::kInput), &byte, 1, &count), 6);
  });
}

TEST(SystemEnvDeathTest, AClosedStandardInputIsAnInvalidHandleNotAnEmptyLog) {
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);  // so that the message can be matched
        close(STDIN_FILENO);
        unsigned char buffer[64];
        TransferLog log(SystemEnv(), buffer, sizeof buffer);
        log.Open("", true);
        log.CountAndCopy();
        log.Rewind();
      },
      testing::ExitedWithCode(6), "^Runtime error 006 at read standard input\\.\r\n$");
}

// Sends SIGTERM to the process while its main thread blocks it, so that it lands on a thread
// of the reading's kind, which knows nothing of the terminal; with `restoring` off, after the
// restore was given up again.
void InterruptOnAnotherThread(bool restoring) {
  Env& env = SystemEnv();
  static const char kBytes[] = "put back";
  env.RestoreOnInterrupt(STDERR_FILENO, kBytes, sizeof kBytes - 1, nullptr, 0, 1, 4);
  if (!restoring) env.StopRestoringOnInterrupt();
  std::thread([] {
    for (;;) pause();
  }).detach();
  sigset_t terminate;
  sigemptyset(&terminate);
  sigaddset(&terminate, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &terminate, nullptr);
  kill(getpid(), SIGTERM);
  sleep(10);
  _exit(1);
}

TEST(SystemEnvDeathTest, AnInterruptionPutsTheTerminalBackOnWhicheverThreadItLands) {
  EXPECT_EXIT(InterruptOnAnotherThread(true), testing::KilledBySignal(SIGTERM), "^put back$");
  EXPECT_EXIT(InterruptOnAnotherThread(false), testing::KilledBySignal(SIGTERM), "^$");
}

}  // namespace
}  // namespace diz
