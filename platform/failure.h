// The end of a run at the first failed file operation: "Runtime error NNN at LOCATION." on
// standard output and NNN as the exit code. Also the tool's one-line notices on standard error,
// which name files the same way.
#ifndef DIZ10OVA_PLATFORM_FAILURE_H_
#define DIZ10OVA_PLATFORM_FAILURE_H_

#include <cstddef>

#include "platform/env.h"

namespace diz {

// Names a file in a failure message: a description such as "standard input", a path shown
// quoted, or both ("temporary file in "/tmp""); then, when given, a remark, which may end in a
// second path shown quoted (" in "/home/bbs"", ", the same file as the transfer log").
struct FileLabel {
  static FileLabel Path(const char* path) { return {nullptr, path}; }
  static FileLabel Named(const char* name) { return {name, nullptr}; }

  const char* name;
  const char* path;
  const char* remark = nullptr;
  const char* remarkPath = nullptr;
};

// `label` with the remark `words`, and the path after them when given.
inline FileLabel WithRemark(FileLabel label, const char* words, const char* words_path = nullptr) {
  label.remark = words;
  label.remarkPath = words_path;
  return label;
}

// Writes the message for a failed `operation` ("open", "read", ...) on `file` to standard output
// and ends the program with `number`, putting the console back first (see program_exit.h).
// Nothing buffered elsewhere is flushed. `stream` is standard error where standard output is a
// file the message must not go into.
[[noreturn]] void RuntimeError(Env& env, int number, const char* operation, const FileLabel& file,
                               Stream stream = Stream::kOutput);

// The message RuntimeError writes, CR LF included; returns its length. Bytes of a path that are
// not printable ASCII are shown as \xHH, so that a stray CR or escape in the configuration file
// is visible and a UTF-16 file or 8-bit name sends the terminal nothing but plain text.
std::size_t FormatRuntimeError(char* out, std::size_t capacity, int number, const char* operation,
                               const FileLabel& file);

// Writes one line to standard error, "diz10ova: " `before`, `path` quoted and escaped as in a
// failure message when given, `after`, CR LF. A failed write is let go: a notice never changes
// how the run ends.
void WriteNotice(Env& env, const char* before, const char* path = nullptr,
                 const char* after = nullptr);

}  // namespace diz

#endif  // DIZ10OVA_PLATFORM_FAILURE_H_
