// The viewer's memory does not grow with the file: a display file of 100 MB is drawn in the
// same peak resident memory as one of 1 MB, since rows are rendered and written as the screen
// fills. Measured as the child's peak resident set, never as a time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "tool_runner.h"
#include "viewer_runner.h"

namespace diz {
namespace {

// Feeds `megabytes` of display-file rows to the viewer's standard input through a pipe and
// returns its peak resident memory in KiB, or -1 when it did not end well.
long PeakKib(const std::string& option, int megabytes) {
  int input[2];
  if (pipe(input) != 0) return -1;
  const std::string viewer = ViewerUnderTest();
  const pid_t child = fork();
  if (child == 0) {
    dup2(input[0], STDIN_FILENO);
    close(input[0]);
    close(input[1]);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    execl(viewer.c_str(), viewer.c_str(), option.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(input[0]);
  (void)std::signal(SIGPIPE, SIG_IGN);
  // Rows with colours, a backward @POS and a line that wraps, as a real file has them.
  std::string chunk;
  while (chunk.size() < 1 << 20) {
    chunk += "@X1F|@X07 Caller@POS:34@@X0412-07-95@POS:20@back@POS:78@@X01|\r\n";
    chunk += std::string(100, 'w') + "@XC0" + std::string(30, 'b') + "\r\n";
  }
  chunk.resize(1 << 20);
  bool written = true;
  for (int k = 0; k < megabytes && written; ++k) {
    written = write(input[1], chunk.data(), chunk.size()) == static_cast<ssize_t>(chunk.size());
  }
  close(input[1]);
  int status = 0;
  struct rusage usage {};
  if (wait4(child, &status, 0, &usage) != child) return -1;
  if (!written || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss;
}

TEST(ViewerMemory, StaysFlatOnA100MegabyteFile) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "under AddressSanitizer the memory is the sanitizer's, not the viewer's";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "under AddressSanitizer the memory is the sanitizer's, not the viewer's";
#endif
#endif
  if (ToolIsLaunched()) GTEST_SKIP() << "runs the native viewer only";
  for (const char* option : {"--ansi", "--html"}) {
    SCOPED_TRACE(option);
    const long small = PeakKib(option, 1);
    const long large = PeakKib(option, 100);
    ASSERT_GT(small, 0);
    ASSERT_GT(large, 0);
    // Noise of the allocator aside, nothing may grow with the file: well below its 100 MB.
    std::printf("%s: peak %ld KiB for 1 MB, %ld KiB for 100 MB\n", option, small, large);
    EXPECT_LT(large - small, 2048) << "1 MB: " << small << " KiB, 100 MB: " << large << " KiB";
  }
}

}  // namespace
}  // namespace diz
