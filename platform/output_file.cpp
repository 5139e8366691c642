#include "platform/output_file.h"

#include <cstring>

namespace diz {

void OutputFile::Create(const char* path) {
  used_ = 0;
  if (path[0] == '\0') {
    handle_ = env_.StandardStream(Stream::kOutput);
    label_ = FileLabel::Named("standard output");
    return;
  }
  if (const int error = env_.CreateForWriting(path, &handle_); error != 0) {
    RuntimeError(env_, error, "create", FileLabel::Path(path));
  }
  label_ = FileLabel::Path(path);
}

void OutputFile::Write(const void* bytes, std::size_t size) {
  const auto* from = static_cast<const unsigned char*>(bytes);
  while (size > 0) {
    if (used_ == capacity_) Flush();
    const std::size_t part = size < capacity_ - used_ ? size : capacity_ - used_;
    std::memcpy(buffer_ + used_, from, part);
    used_ += part;
    from += part;
    size -= part;
  }
}

void OutputFile::Flush() {
  if (used_ == 0) return;
  if (const int error = env_.Write(handle_, buffer_, used_); error != 0) {
    RuntimeError(env_, error, "write", label_);
  }
  used_ = 0;
}

void OutputFile::Close() {
  Flush();
  if (const int error = env_.Close(handle_); error != 0) RuntimeError(env_, error, "close", label_);
  handle_ = -1;
}

}  // namespace diz
