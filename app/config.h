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
// the second are never read. Where file names tell case apart and the folder has no
// "diz10ova.CNF", the one file there whose name is that in another case is read ("DIZ10OVA.CNF",
// as copied from DOS); two of them end the run with 2, naming both. A failed open names the
// folder it was looked in.
//
// Every encoding Notepad writes gives the same paths: an 8-bit file's bytes are taken as they
// stand (ANSI, or UTF-8 after its byte-order mark EF BB BF, which is skipped), and a UTF-16 file
// (little- or big-endian, told by its byte-order mark or by the NUL bytes of its first two
// characters) gives its characters as UTF-8. A path is the first 79 bytes of those.
void LoadConfig(Env& env, Config& config);

// Warns on standard error, one line each, about the path of line `line` (1 or 2): a line that
// held more than the 79 bytes kept; where paths do not follow Windows' rules, a backslash in
// it, which separates no folders, and a blank at its end, which Windows would drop; and an
// empty line 2 while standard output, where the bulletin then goes, is a message log (a regular
// file that is standard error too, or is appended to). Returns whether there was anything to
// say; with `say` false it writes nothing. The run goes on with the path as kept.
bool WarnAboutPath(Env& env, const Config& config, int line, bool say = true);

}  // namespace diz

#endif  // DIZ10OVA_APP_CONFIG_H_
