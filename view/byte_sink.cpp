#include "view/byte_sink.h"

#include <cstring>

#include "platform/error_number.h"

namespace diz {

void HandleSink::Write(std::string_view bytes) {
  if (error_ != 0 || bytes.empty()) return;
  if (bytes.size() >= kCapacity) {
    // Big blocks (a picture) go straight through, after what is buffered.
    Flush();
    if (Open()) error_ = env_.Write(handle_, bytes.data(), bytes.size());
    return;
  }
  if (bytes.size() > kCapacity - used_) Flush();
  if (error_ != 0) return;
  std::memcpy(buffer_ + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

void HandleSink::Flush() {
  if (error_ != 0 || used_ == 0 || !Open()) return;
  error_ = env_.Write(handle_, buffer_, used_);
  used_ = 0;
}

bool HandleSink::Open() {
  if (!opened_ && error_ == 0) {
    error_ = env_.OpenForWriting(path_, &handle_);
    opened_ = error_ == 0;
    // Just opened, it stands at its first byte: the cut leaves it empty.
    if (opened_) error_ = env_.Truncate(handle_);
  }
  return opened_ && error_ == 0;
}

int HandleSink::Close() {
  Flush();
  if (path_ == nullptr || !opened_) return error_;
  const int closed = env_.Close(handle_);
  opened_ = false;
  if (error_ == 0) error_ = closed;
  return error_;
}

int ConsoleSink::error() const { return console_.failed() ? kDiskWriteError : 0; }

}  // namespace diz
