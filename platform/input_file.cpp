#include "platform/input_file.h"

#include "platform/error_number.h"

namespace diz {

void InputFile::Open(const char* path) {
  if (path[0] == '\0') {
    Attach(env_->StandardStream(Stream::kInput), FileLabel::Named("standard input"));
    return;
  }
  Handle handle;
  if (const int error = env_->OpenForReading(path, &handle); error != 0) {
    RuntimeError(*env_, error, "open", FileLabel::Path(path));
  }
  Attach(handle, FileLabel::Path(path));
}

void InputFile::Attach(Handle handle, const FileLabel& label) {
  Release();
  handle_ = handle;
  label_ = label;
  begin_ = end_ = buffer_;
  at_end_ = false;
  position_ = 0;
  least_end_ = 0;
}

void InputFile::Close() {
  Release();
  if (const int error = env_->Close(handle_); error != 0) {
    RuntimeError(*env_, error, "close", label_);
  }
  handle_ = -1;
}

void InputFile::MapFrom(const FilePlace& place) {
  position_ = place.offset;
  least_end_ = place.size;
  ring_.Start(handle_, label_, place);
}

void InputFile::Release() {
  if (ring_.windows() > 0) begin_ = end_ = buffer_;
  ring_.Release();
}

bool InputFile::Refill() {
  if (begin_ != end_) return true;
  if (at_end_) {
    Release();
    return false;
  }
  if (ring_.active()) {
    const bool moved = ring_.MoveOn(&begin_, &end_);
    // The ring stops for a file the system cannot map; that one is read instead.
    if (ring_.active()) {
      if (!moved) {
        begin_ = end_ = buffer_;
        at_end_ = true;
        return false;
      }
      // After the last window the next Refill ends the reading without mapping again.
      at_end_ = ring_.last();
      ++refills_;
      return true;
    }
  }
  std::size_t count = 0;
  if (const int error = env_->Read(handle_, buffer_, capacity_, &count); error != 0) {
    RuntimeError(*env_, error, "read", label_);
  }
  begin_ = buffer_;
  end_ = buffer_ + count;
  position_ += static_cast<std::int64_t>(count);
  if (count == 0) {
    if (position_ < least_end_) RuntimeError(*env_, kReadFault, "read", label_);
    // A terminal can report an end and then deliver more; the log ends at the first one.
    at_end_ = true;
    return false;
  }
  ++refills_;
  return true;
}

}  // namespace diz
