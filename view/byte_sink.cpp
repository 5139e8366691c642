#include "view/byte_sink.h"

#include <cstring>

namespace diz {

void StandardOutputSink::Write(std::string_view bytes) {
  while (!bytes.empty() && !failed_) {
    if (used_ == kCapacity) Flush();
    const std::size_t part = bytes.size() < kCapacity - used_ ? bytes.size() : kCapacity - used_;
    std::memcpy(buffer_ + used_, bytes.data(), part);
    used_ += part;
    bytes.remove_prefix(part);
  }
}

void StandardOutputSink::Flush() {
  if (failed_ || used_ == 0) return;
  if (env_.Write(env_.StandardStream(Stream::kOutput), buffer_, used_) != 0) failed_ = true;
  used_ = 0;
}

}  // namespace diz
