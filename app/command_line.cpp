/*
 * Matches the first argument against the few it answers and, on a match, writes one fixed text and
 * ends the process. Control comes back to the caller only when nothing matched, so the normal run
 * can simply follow the call.
 */
#include "app/command_line.h"

#include <cstring>
#include <initializer_list>

#include "platform/failure.h"
#include "platform/program_exit.h"

namespace diz {
namespace {

constexpr char kUsage[] =
    "Usage: diz10ova [--help | -h | /? | --version]\n"
    "\n"
    "Reads the transfer log named on line 1 of diz10ova.CNF in the current directory, keeps\n"
    "the ten fastest transfers and writes them as a \"Top 10 Cps\" bulletin to the file named\n"
    "on line 2. An empty line 1 reads the log from standard input, an empty line 2 writes the\n"
    "bulletin to standard output. While it runs, a progress box is drawn on the terminal\n"
    "behind standard error, if there is one. A file already at the bulletin's path is\n"
    "overwritten only when it is empty or looks like a bulletin of this tool.\n"
    "\n"
    "Exit code: 0 once the bulletin is written; otherwise the error number of the first file\n"
    "operation that failed, also shown as \"Runtime error NNN at ...\" on standard output.\n"
    "Other arguments are ignored.\n"
    "\n"
    "More: man diz10ova, and the README.\n";

// DIZ10OVA_VERSION has to be a string literal macro, since the three pieces are joined at compile
// time.
constexpr char kVersion[] = "diz10ova " DIZ10OVA_VERSION "\n";

// Never returns, so the loop over the help spellings needs no break after a match.
[[noreturn]] void Answer(Env& env, const char* text) {
  const Handle output = env.StandardStream(Stream::kOutput);
  if (const int error = env.Write(output, text, std::strlen(text))) {
    RuntimeError(env, error, "write", FileLabel::Named("standard output"));
  }
  ExitProgram(env, kExitSuccess);
}

}  // namespace

void AnswerCommandLine(Env& env, int argc, const char* const* argv) {
  // Without this, strcmp could be handed the null pointer that ends argv.
  if (argc < 2) return;
  // -h and /? are what a sysop tries first on Unix and on DOS or Windows.
  for (const char* help : {"--help", "-h", "/?"}) {
    // The whole argument must match, case included: "-H" falls through and is ignored.
    if (std::strcmp(argv[1], help) == 0) Answer(env, kUsage);
  }
  if (std::strcmp(argv[1], "--version") == 0) Answer(env, kVersion);
}

}  // namespace diz
