// The configuration: the two paths read from "diz10ova.CNF" in the current directory.
#ifndef DIZ10OVA_APP_CONFIG_H_
#define DIZ10OVA_APP_CONFIG_H_

#include <cstddef>

#include "platform/env.h"

namespace diz {

constexpr char kConfigFileName[] = "diz10ova.CNF";
constexpr std::size_t kPathCapacity = 79;

// An empty path names a standard stream: the log on standard input, the bulletin on standard
// output. Both are NUL-terminated.
struct Config {
  char logPath[kPathCapacity + 1] = {};
  char bulletinPath[kPathCapacity + 1] = {};
  // Whether the line held more of its path than the 79 bytes kept.
  bool logPathCut = false;
  bool bulletinPathCut = false;
};

// Opens "diz10ova.CNF", reads its first two lines into the two paths and closes it; lines after
// the second are never read, and a UTF-8 byte-order mark (EF BB BF) at the very start is
// skipped. A file that starts with a UTF-16 byte-order mark is read as UTF-16 while every
// character is plain ASCII, and ends the run with 13 otherwise. A failed open names the folder
// it was looked for in.
void LoadConfig(Env& env, Config& config);

// Warns on standard error about the path of line `line` (1 or 2): when the line held a path
// longer than 79 bytes, naming the line and the path kept, and, where a backslash is no folder
// separator, when the path holds one. Silent otherwise; the run goes on with the path as kept.
void WarnAboutPath(Env& env, const Config& config, int line);
// Whether WarnAboutPath has anything to say about line `line`.
bool PathNeedsWarning(const Config& config, int line);

}  // namespace diz

#endif  // DIZ10OVA_APP_CONFIG_H_
