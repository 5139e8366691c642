// The transfer log, read twice: the line-count pass and then the record pass from its first
// byte. A log that cannot be opened again (standard input, a pipe, a device) is copied into an
// unnamed temporary file during the first pass, so both passes see the same bytes and memory
// stays the same whatever the log's size.
#ifndef DIZ10OVA_LOG_TRANSFER_LOG_H_
#define DIZ10OVA_LOG_TRANSFER_LOG_H_

#include <cstddef>
#include <cstdint>

#include "platform/env.h"
#include "platform/input_file.h"

namespace diz {

class TransferLog {
 public:
  TransferLog(Env& env, unsigned char* buffer, std::size_t capacity)
      : env_(env), file_(env, buffer, capacity) {}

  // The line-count pass: opens the log at `path` (standard input when empty) and returns the
  // number of records n. The log stays open.
  std::int64_t CountLines(const char* path);

  // Closes the handle of the line-count pass and opens the log again at its first byte.
  void Reopen();

  InputFile& file() { return file_; }

 private:
  Env& env_;
  InputFile file_;
  const char* path_ = "";
  Handle copy_ = -1;
  FileLabel copy_label_ = FileLabel::Named("");
};

}  // namespace diz

#endif  // DIZ10OVA_LOG_TRANSFER_LOG_H_
