/*
 * Collects output in the caller's buffer and passes it to Env in order, so the file position lags
 * by used_ bytes until Flush. Open comes first, setting handle and label; a null label path then
 * marks standard output, which is not locked, rewound or cut.
 */
#include "platform/output_file.h"

#include <cstring>

namespace diz {

void OutputFile::Open(const char* path) {
  used_ = 0;
  if (path[0] == '\0') {
    handle_ = env_.StandardStream(Stream::kOutput);
    label_ = FileLabel::Named("standard output");
    return;
  }
  label_ = FileLabel::Path(path);
  if (const int error = env_.OpenForWriting(path, &handle_); error != 0) {
    RuntimeError(env_, error, "create", label_);
  }
  if (const int error = env_.Lock(handle_); error != 0) RuntimeError(env_, error, "lock", label_);
}

// Buffered bytes are neither flushed nor dropped here, so any written before this call would land
// at the file's start.
void OutputFile::MoveToStart() {
  FilePlace place;
  if (label_.path == nullptr || !env_.FileOnDisk(handle_, &place)) return;
  if (const int error = env_.Rewind(handle_, 0); error != 0) {
    RuntimeError(env_, error, "create", label_);
  }
}

void OutputFile::Write(const void* bytes, std::size_t size) {
  const auto* from = static_cast<const unsigned char*>(bytes);
  while (size > 0) {
    // With capacity 8, used_ 6 and size 5, this copies 2, flushes, then copies 3.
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
    // The write's failure is the one the sysop is told of, whatever the cut gives.
    if (label_.path != nullptr) (void)env_.Truncate(handle_);
    RuntimeError(env_, error, "write", label_);
  }
  used_ = 0;
}

void OutputFile::Close() {
  // Truncate cuts at the handle's position, which takes in the buffered bytes only after this.
  Flush();
  if (label_.path != nullptr) {
    if (const int error = env_.Truncate(handle_); error != 0) {
      RuntimeError(env_, error, "write", label_);
    }
  }
  if (const int error = env_.Close(handle_); error != 0) RuntimeError(env_, error, "close", label_);
  handle_ = -1;
}

}  // namespace diz
