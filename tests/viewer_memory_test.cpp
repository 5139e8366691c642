// The viewer's memory does not grow with the file: a display file of 100 MB is drawn in the
// same peak resident memory as one of 1 MB, in every output, since rows are rendered and written
// as the screen fills; --png holds only the screen since the last @CLS@. Measured as the child's
// peak resident set, never as a time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "tool_runner.h"
#include "view/png_renderer.h"
#include "viewer_runner.h"

namespace diz {
namespace {

// Feeds `megabytes` of display-file rows to the viewer's standard input through a pipe and
// returns its peak resident memory in KiB, or -1 when it did not end well.
long PeakKib(const std::vector<std::string>& options, int megabytes, bool clears = false) {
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
    std::vector<char*> argv = {const_cast<char*>(viewer.c_str())};
    for (const std::string& option : options) argv.push_back(const_cast<char*>(option.c_str()));
    argv.push_back(nullptr);
    execv(viewer.c_str(), argv.data());
    _exit(127);
  }
  close(input[0]);
  (void)std::signal(SIGPIPE, SIG_IGN);
  // Rows with colours, a backward @POS and a line that wraps, as a real file has them.
  // With clears, an @CLS@ every 20 rows, so the picture's last screen is short.
  std::string chunk;
  for (int row = 0; chunk.size() < 1 << 20; row += 3) {
    if (clears && row % 20 < 3) chunk += "@CLS@";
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
  struct Case {
    std::vector<std::string> options;
    bool clears;
  };
  const Case cases[] = {{{}, false},
                        {{"--plain"}, false},
                        {{"--ansi"}, false},
                        {{"--html"}, false},
                        {{"--png", "-"}, true}};
  for (const Case& c : cases) {
    const std::string name = c.options.empty() ? "terminal" : c.options[0];
    SCOPED_TRACE(name);
    if (name == "--png" && !PngRenderer::Available()) continue;
    const long small = PeakKib(c.options, 1, c.clears);
    const long large = PeakKib(c.options, 100, c.clears);
    ASSERT_GT(small, 0);
    ASSERT_GT(large, 0);
    // Noise of the allocator aside, nothing may grow with the file: well below its 100 MB.
    std::printf("%s: peak %ld KiB for 1 MB, %ld KiB for 100 MB\n", name.c_str(), small, large);
    EXPECT_LT(large - small, 2048) << "1 MB: " << small << " KiB, 100 MB: " << large << " KiB";
  }
}

}  // namespace
}  // namespace diz
