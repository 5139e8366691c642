// The fault hook of the tool's test build, steered by the environment of the test that runs it:
//   DIZ10OVA_SEAM_TRACE=FILE        appends one line per file call: "K CALL FD SIZE PATH", and
//                                   "= FD" after an open that worked
//   DIZ10OVA_SEAM_FAIL=K:ERRNO      call K fails with ERRNO
//   DIZ10OVA_SEAM_SHORT=K           write call K stores half its bytes, and every later write to
//                                   the same file fails with ENOSPC, as on a disk just filled
//   DIZ10OVA_SEAM_REWRITE=K:FROM:TO before call K, the file TO is given FROM's bytes in place
//   DIZ10OVA_SEAM_SHRINK=K:FILE     after call K, a map, FILE is cut to no bytes under the view
// The test build's switch that touches no file call, DIZ10OVA_SEAM_TERMINAL, is answered by
// its own Env instead (fault_tool_main.cpp).
#include "platform/fault_seam.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace diz::fault_seam {
namespace {

long calls = 0;
int full_fd = -1;

long Number(const char* text, const char** end) {
  long value = 0;
  *end = std::from_chars(text, text + std::strlen(text), value).ptr;
  return value;
}

void Trace(const char* line, std::size_t length) {
  const char* trace = std::getenv("DIZ10OVA_SEAM_TRACE");
  if (trace == nullptr) return;
  const int fd = open(trace, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) std::abort();
  if (write(fd, line, length) != static_cast<ssize_t>(length)) std::abort();
  close(fd);
}

const char* Name(Call call) {
  switch (call) {
    case Call::kOpen:
      return "open";
    case Call::kCreate:
      return "create";
    case Call::kLock:
      return "lock";
    case Call::kTruncate:
      return "truncate";
    case Call::kTemporary:
      return "temporary";
    case Call::kRead:
      return "read";
    case Call::kWrite:
      return "write";
    case Call::kRewind:
      return "rewind";
    case Call::kMap:
      return "map";
    case Call::kUnmap:
      return "unmap";
    case Call::kClose:
      break;
  }
  return "close";
}

void Rewrite(const char* setting) {
  const char* rest = nullptr;
  if (Number(setting, &rest) != calls || *rest != ':') return;
  const char* from = rest + 1;
  const char* colon = std::strchr(from, ':');
  if (colon == nullptr) std::abort();
  char source[4096];
  const auto length = static_cast<std::size_t>(colon - from);
  if (length >= sizeof source) std::abort();
  std::memcpy(source, from, length);
  source[length] = '\0';
  const int in = open(source, O_RDONLY | O_CLOEXEC);
  const int out = open(colon + 1, O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (in < 0 || out < 0) std::abort();
  char buffer[65536];
  for (ssize_t got; (got = read(in, buffer, sizeof buffer)) != 0;) {
    if (got < 0 || write(out, buffer, static_cast<std::size_t>(got)) != got) std::abort();
  }
  close(in);
  close(out);
}

}  // namespace

int Before(Call call, int fd, const char* path, std::size_t* size) {
  ++calls;
  char line[4200];
  const int length = std::snprintf(line, sizeof line, "%ld %s %d %zu %s\n", calls, Name(call), fd,
                                   *size, path != nullptr ? path : "-");
  if (length > 0) Trace(line, static_cast<std::size_t>(length));

  if (const char* setting = std::getenv("DIZ10OVA_SEAM_REWRITE")) Rewrite(setting);
  if (call == Call::kWrite && fd == full_fd) return ENOSPC;
  const char* rest = nullptr;
  const char* short_write = std::getenv("DIZ10OVA_SEAM_SHORT");
  if (short_write != nullptr && Number(short_write, &rest) == calls) {
    if (call != Call::kWrite) std::abort();
    *size /= 2;
    full_fd = fd;
  }
  const char* failure = std::getenv("DIZ10OVA_SEAM_FAIL");
  if (failure != nullptr && Number(failure, &rest) == calls) {
    if (*rest != ':') std::abort();
    return static_cast<int>(Number(rest + 1, &rest));
  }
  return 0;
}

void Opened(int fd) {
  char line[32];
  const int length = std::snprintf(line, sizeof line, "= %d\n", fd);
  if (length > 0) Trace(line, static_cast<std::size_t>(length));
}

void Mapped(int /*fd*/) {
  const char* setting = std::getenv("DIZ10OVA_SEAM_SHRINK");
  const char* rest = nullptr;
  if (setting == nullptr || Number(setting, &rest) != calls) return;
  if (*rest != ':' || truncate(rest + 1, 0) != 0) std::abort();
}

}  // namespace diz::fault_seam
