// Runs a command, its output thrown away, and prints its wall time and its processor time
// (user and system, its own and its children's) in microseconds and its peak resident memory in
// KiB (its own, or its largest child's, on Linux): "WALL CPU PEAK". With --private also its peak
// private memory in KiB, "WALL CPU PEAK PRIVATE": the largest `RssAnon` that any one process of
// the command (it, its children and theirs) showed in /proc, looked at every 100 microseconds
// while it ran; the resident size also counts the pages of a mapped file, which belong to the
// page cache. The looks add a tenth or more to a run of a millisecond, so the times of a run
// with --private are not worth quoting.
//
//   diz10ova_run_times [--private] COMMAND [ARGUMENT...]
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

long long Micros(const timeval& t) { return t.tv_sec * 1000000LL + t.tv_usec; }

// The `RssAnon` of process `pid` in KiB; 0 when it is gone or has none (a zombie).
long RssAnon(long pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/status";
  std::FILE* status = std::fopen(path.c_str(), "r");
  if (status == nullptr) return 0;
  char line[256];
  long kib = 0;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, "RssAnon:", 8) == 0) {
      kib = std::strtol(line + 8, nullptr, 10);
      break;
    }
  }
  std::fclose(status);
  return kib;
}

// Raises `peak` to the private memory of `pid` and of every process below it: the children of
// each of its threads, as /proc/PID/task/TID/children lists them.
void LookAt(long pid, long& peak) {
  peak = std::max(peak, RssAnon(pid));
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* folder = opendir(tasks.c_str());
  if (folder == nullptr) return;
  while (const dirent* task = readdir(folder)) {
    if (task->d_name[0] == '.') continue;
    std::FILE* children = std::fopen((tasks + "/" + task->d_name + "/children").c_str(), "r");
    if (children == nullptr) continue;
    long child = 0;
    while (std::fscanf(children, "%ld", &child) == 1) LookAt(child, peak);
    std::fclose(children);
  }
  closedir(folder);
}

}  // namespace

int main(int argc, char** argv) {
  const bool look = argc > 1 && std::strcmp(argv[1], "--private") == 0;
  char** command = argv + (look ? 2 : 1);
  if (*command == nullptr) {
    std::fprintf(stderr, "usage: %s [--private] COMMAND [ARGUMENT...]\n", argv[0]);
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    return 1;
  }
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    if (null < 0 || dup2(null, STDOUT_FILENO) < 0 || dup2(null, STDERR_FILENO) < 0) _exit(127);
    execvp(command[0], command);
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  long private_peak = 0;
  pid_t ended = 0;
  if (look) {
    while ((ended = wait4(child, &status, WNOHANG, &usage)) == 0) {
      LookAt(child, private_peak);
      usleep(100);
    }
  } else {
    ended = wait4(child, &status, 0, &usage);
  }
  if (ended < 0) {
    std::perror("wait4");
    return 1;
  }
  const auto wall = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
  std::printf("%lld %lld %ld", static_cast<long long>(wall),
              Micros(usage.ru_utime) + Micros(usage.ru_stime), usage.ru_maxrss);
  if (look) std::printf(" %ld", private_peak);
  std::printf("\n");
  return 0;
}
