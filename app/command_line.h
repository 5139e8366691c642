// The arguments the tool answers, --help (also -h and /?) and --version. Every other argument
// is ignored: a BBS event may pass arguments of its own.
#ifndef DIZ10OVA_APP_COMMAND_LINE_H_
#define DIZ10OVA_APP_COMMAND_LINE_H_

#include "platform/env.h"

namespace diz {

// When the first argument is "--help", "-h", "/?" or "--version", writes the usage or the name and
// version to standard output and ends the program with 0, before any file is opened. Returns in
// every other case.
void AnswerCommandLine(Env& env, int argc, const char* const* argv);

}  // namespace diz

#endif  // DIZ10OVA_APP_COMMAND_LINE_H_
