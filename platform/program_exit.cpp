#include "platform/program_exit.h"

#include <cstdlib>

namespace diz {
namespace {

void (*exit_hook)(void*) = nullptr;
void* exit_hook_context = nullptr;

}  // namespace

void SetExitHook(void (*hook)(void* context), void* context) {
  exit_hook = hook;
  exit_hook_context = context;
}

void RunExitHook() {
  void (*hook)(void*) = exit_hook;
  exit_hook = nullptr;  // a failure inside the hook must not run it again
  if (hook != nullptr) hook(exit_hook_context);
}

void ExitProgram(Env& env, int code) {
  RunExitHook();
  env.Exit(code);
  std::abort();  // an Env whose Exit returned is broken; never carry on past the end
}

}  // namespace diz
