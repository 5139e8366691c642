// The end of a run at the first failed file operation: "Runtime error NNN at LOCATION." on
// standard output and NNN as the exit code.
#ifndef DIZ10OVA_PLATFORM_FAILURE_H_
#define DIZ10OVA_PLATFORM_FAILURE_H_

#include <cstddef>

#include "platform/env.h"

namespace diz {

// Names a file in a failure message: a description such as "standard input", a path shown
// quoted, or both ("temporary file in "/tmp"").
struct FileLabel {
  static FileLabel Path(const char* path) { return {nullptr, path}; }
  static FileLabel Named(const char* name) { return {name, nullptr}; }

  const char* name;
  const char* path;
};

// Writes the message for a failed `operation` ("open", "read", ...) on `file` to standard output
// and ends the program with `number`, putting the console back first (see program_exit.h).
// Nothing buffered elsewhere is flushed.
[[noreturn]] void RuntimeError(Env& env, int number, const char* operation, const FileLabel& file);

// The message RuntimeError writes, CR LF included; returns its length. Control bytes of a path
// are shown as \xHH so that a stray CR or escape in the configuration file is visible.
std::size_t FormatRuntimeError(char* out, std::size_t capacity, int number, const char* operation,
                               const FileLabel& file);

}  // namespace diz

#endif  // DIZ10OVA_PLATFORM_FAILURE_H_
