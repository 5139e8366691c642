// How the program ends, after a good run or a failed one: whatever must be put back before the
// process goes is put back, and the process exits with its code.
#ifndef DIZ10OVA_PLATFORM_PROGRAM_EXIT_H_
#define DIZ10OVA_PLATFORM_PROGRAM_EXIT_H_

#include "platform/env.h"

namespace diz {

// The exit code of a run that wrote its bulletin.
constexpr int kExitSuccess = 0;

// Something that must be put back before the process goes, whichever way it ends (the console's
// colour and cursor). One is enough for this program.
void SetExitHook(void (*hook)(void* context), void* context);

// Runs the hook now, once: a second call, or one from inside the hook, does nothing.
void RunExitHook();

// Runs the hook and ends the process with `code`.
[[noreturn]] void ExitProgram(Env& env, int code);

}  // namespace diz

#endif  // DIZ10OVA_PLATFORM_PROGRAM_EXIT_H_
