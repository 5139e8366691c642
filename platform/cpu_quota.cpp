#include "platform/cpu_quota.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace diz {
namespace {

constexpr std::size_t kPath = 4096;

// The file's first bytes, NUL-terminated; false where it cannot be read.
bool ReadSmallFile(const char* path, char* text, std::size_t size) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::size_t length = 0;
  while (length + 1 < size) {
    const ssize_t got = read(fd, text + length, size - 1 - length);
    if (got <= 0) break;
    length += static_cast<std::size_t>(got);
  }
  close(fd);
  text[length] = '\0';
  return length > 0;
}

// quota / period rounded up; 0 for no quota.
int Processors(long long quota, long long period) {
  if (quota <= 0 || period <= 0) return 0;
  const long long processors = (quota + period - 1) / period;
  return processors > 1 << 20 ? 1 << 20 : static_cast<int>(processors);
}

// ReadSmallFile of the file `name` in folder `group`.
bool ReadGroupFile(const char* group, const char* name, char (&text)[64]) {
  char path[kPath];
  return std::snprintf(path, sizeof path, "%s/%s", group, name) < static_cast<int>(sizeof path) &&
         ReadSmallFile(path, text, sizeof text);
}

// The quota of the group in folder `group`: cpu.max ("max 100000", "200000 100000"), or the
// version 1 pair (a quota of -1 for none).
int GroupProcessors(const char* group, bool version2) {
  char text[64];
  if (version2) {
    if (!ReadGroupFile(group, "cpu.max", text) || std::strncmp(text, "max", 3) == 0) return 0;
    char* rest = nullptr;
    const long long quota = std::strtoll(text, &rest, 10);
    return Processors(quota, std::strtoll(rest, nullptr, 10));
  }
  if (!ReadGroupFile(group, "cpu.cfs_quota_us", text)) return 0;
  const long long quota = std::strtoll(text, nullptr, 10);
  if (!ReadGroupFile(group, "cpu.cfs_period_us", text)) return 0;
  return Processors(quota, std::strtoll(text, nullptr, 10));
}

// The tightest quota of `group` (a path below `root`) and of every group above it up to the
// root itself. A group that cannot be found under the root (a container that sees only its
// own groups) leaves the root's.
int TightestOnTheWay(const char* root, const char* group, bool version2) {
  char path[kPath];
  const int length = std::snprintf(path, sizeof path, "%s%s", root, group);
  if (length < 0 || length >= static_cast<int>(sizeof path)) return 0;
  const std::size_t root_length = std::strlen(root);
  int tightest = 0;
  for (std::size_t end = static_cast<std::size_t>(length);;) {
    while (end > root_length && path[end - 1] == '/') --end;
    path[end] = '\0';
    const int processors = GroupProcessors(path, version2);
    if (processors > 0 && (tightest == 0 || processors < tightest)) tightest = processors;
    if (end <= root_length) break;
    while (end > root_length && path[end - 1] != '/') --end;
  }
  return tightest;
}

// Whether a version 1 line's controllers ("cpu,cpuacct") name cpu itself.
bool NamesCpu(const char* controllers) {
  for (const char* c = controllers; c != nullptr; c = std::strchr(c + 1, ',')) {
    const char* name = *c == ',' ? c + 1 : c;
    if (std::strncmp(name, "cpu", 3) == 0 && (name[3] == ',' || name[3] == '\0')) return true;
  }
  return false;
}

// The tightest quota of one line of /proc/self/cgroup, "ID:CONTROLLERS:PATH": version 2 has ID
// 0 and no controllers, and is mounted at the root or at unified/ beside version 1; version 1
// lists cpu, and its folder is mounted as cpu/ (a link where it shares a mount with cpuacct).
int LineProcessors(char* line, const char* mounts) {
  char* first = std::strchr(line, ':');
  char* second = first != nullptr ? std::strchr(first + 1, ':') : nullptr;
  if (second == nullptr) return 0;
  *second = '\0';
  const char* controllers = first + 1;
  const bool version2 = std::strncmp(line, "0:", 2) == 0 && *controllers == '\0';
  if (!version2 && !NamesCpu(controllers)) return 0;
  int tightest = 0;
  char root[kPath];
  for (const char* place : {version2 ? "" : "/cpu", version2 ? "/unified" : nullptr}) {
    if (place == nullptr ||
        std::snprintf(root, sizeof root, "%s%s", mounts, place) >= static_cast<int>(kPath)) {
      continue;
    }
    const int processors = TightestOnTheWay(root, second + 1, version2);
    if (processors > 0 && (tightest == 0 || processors < tightest)) tightest = processors;
  }
  return tightest;
}

}  // namespace

int QuotaProcessors(const char* self_cgroup, const char* mounts) {
  char groups[kPath];
  if (!ReadSmallFile(self_cgroup, groups, sizeof groups)) return 0;
  int tightest = 0;
  for (char* line = groups; line != nullptr && *line != '\0';) {
    char* next = std::strchr(line, '\n');
    if (next != nullptr) *next++ = '\0';
    const int processors = LineProcessors(line, mounts);
    if (processors > 0 && (tightest == 0 || processors < tightest)) tightest = processors;
    line = next;
  }
  return tightest;
}

}  // namespace diz
