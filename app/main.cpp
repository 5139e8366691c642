// diz10ova: reads the transfer log named in diz10ova.CNF, keeps the ten fastest transfers and
// writes them as a "Top 10 Cps" bulletin. Answers --help and --version; ignores every other
// argument.
#include "app/command_line.h"
#include "app/run.h"
#include "platform/env.h"

namespace {

// A static, not a local of main: the run state holds the file buffers, some 264 KiB, more than
// a stack is sure to have room for, and made before the run starts it cannot fail to be made.
// The run ends the process, so it lives exactly as long as the run.
diz::RunState state;

}  // namespace

int main(int argc, char** argv) {
  diz::AnswerCommandLine(diz::SystemEnv(), argc, argv);
  diz::Run(diz::SystemEnv(), state);
}
