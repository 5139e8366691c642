// A file written through a buffer that the caller owns. The buffer is handed to the system when
// it is full and at Close; every call is checked where it returns, and after the first failure
// nothing more is written.
#ifndef DIZ10OVA_PLATFORM_OUTPUT_FILE_H_
#define DIZ10OVA_PLATFORM_OUTPUT_FILE_H_

#include <cstddef>
#include <string_view>

#include "platform/env.h"
#include "platform/failure.h"

namespace diz {

class OutputFile {
 public:
  OutputFile(Env& env, unsigned char* buffer, std::size_t capacity)
      : env_(env), buffer_(buffer), capacity_(capacity) {}
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens the file at `path` for writing in place, creating it when it is missing, and holds a
  // lock on it until Close, so that two runs never write into it at once; an empty path is
  // standard output. What the file holds stays until it is written over.
  void Open(const char* path);
  // Moves a file on disk back to its first byte, for it to be written over from there.
  void MoveToStart();
  // The handle, for a look at what the file held before it is written over.
  Handle handle() const { return handle_; }
  const FileLabel& label() const { return label_; }
  // A write that fails cuts a named file at the bytes the system stored, so that no byte of
  // what it held before follows them.
  void Write(const void* bytes, std::size_t size);
  void Write(std::string_view text) { Write(text.data(), text.size()); }
  // Hands over what is left in the buffer, cuts a named file at the end of what was written,
  // then closes it.
  void Close();

 private:
  void Flush();

  Env& env_;
  unsigned char* buffer_;
  std::size_t capacity_;
  std::size_t used_ = 0;
  Handle handle_ = -1;
  FileLabel label_ = FileLabel::Named("");
};

}  // namespace diz

#endif  // DIZ10OVA_PLATFORM_OUTPUT_FILE_H_
