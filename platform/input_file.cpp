#include "platform/input_file.h"

namespace diz {

void InputFile::Open(const char* path) {
  if (path[0] == '\0') {
    Attach(env_.StandardStream(Stream::kInput), FileLabel::Named("standard input"));
    return;
  }
  Handle handle;
  if (const int error = env_.OpenForReading(path, &handle); error != 0) {
    RuntimeError(env_, error, "open", FileLabel::Path(path));
  }
  Attach(handle, FileLabel::Path(path));
}

void InputFile::Attach(Handle handle, const FileLabel& label) {
  handle_ = handle;
  label_ = label;
  begin_ = end_ = buffer_;
  at_end_ = false;
  copy_ = -1;
}

void InputFile::Close() {
  if (const int error = env_.Close(handle_); error != 0) RuntimeError(env_, error, "close", label_);
  handle_ = -1;
}

void InputFile::CopyTo(Handle copy, const FileLabel& copy_label) {
  copy_ = copy;
  copy_label_ = copy_label;
}

bool InputFile::Refill() {
  if (begin_ != end_) return true;
  if (at_end_) return false;
  std::size_t count = 0;
  if (const int error = env_.Read(handle_, buffer_, capacity_, &count); error != 0) {
    RuntimeError(env_, error, "read", label_);
  }
  begin_ = buffer_;
  end_ = buffer_ + count;
  if (count == 0) {
    // A terminal can report an end and then deliver more; the log ends at the first one.
    at_end_ = true;
    return false;
  }
  if (copy_ != -1) {
    if (const int error = env_.Write(copy_, buffer_, count); error != 0) {
      RuntimeError(env_, error, "write", copy_label_);
    }
  }
  return true;
}

}  // namespace diz
