/*
 * Gathers small writes to a handle into larger ones, in order, and keeps the first error so that
 * later writes do nothing.
 */
#include "view/byte_sink.h"

#include <cstring>

#include "platform/error_number.h"

namespace diz {

void HandleSink::Write(std::string_view bytes) {
  if (error_ != 0 || bytes.empty()) return;
  if (bytes.size() >= kCapacity) {
    // Big blocks (a picture) go straight through, after what is buffered.
    Flush();
    if (error_ == 0) error_ = env_.Write(handle_, bytes.data(), bytes.size());
    return;
  }
  // With 65000 bytes held, 536 more still fit and 537 flush first; the copy then starts at 0.
  if (bytes.size() > kCapacity - used_) Flush();
  if (error_ != 0) return;
  std::memcpy(buffer_ + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

void HandleSink::Flush() {
  if (error_ != 0 || used_ == 0) return;
  error_ = env_.Write(handle_, buffer_, used_);
  used_ = 0;
}

int ConsoleSink::error() const { return console_.failed() ? kDiskWriteError : 0; }

}  // namespace diz
