#include "platform/input_file.h"

#include "platform/error_number.h"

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
  Release();
  mapping_ = false;
  handle_ = handle;
  label_ = label;
  begin_ = end_ = buffer_;
  at_end_ = false;
  copy_ = -1;
}

void InputFile::Close() {
  Release();
  if (const int error = env_.Close(handle_); error != 0) RuntimeError(env_, error, "close", label_);
  handle_ = -1;
}

void InputFile::CopyTo(Handle copy, const FileLabel& copy_label) {
  copy_ = copy;
  copy_label_ = copy_label;
}

void InputFile::MapFrom(std::int64_t offset) {
  mapping_ = true;
  mapped_before_ = false;
  next_offset_ = offset;
}

void InputFile::Release() {
  if (view_ == nullptr) return;
  const int error = env_.Unmap(handle_, view_, view_count_);
  view_ = nullptr;
  begin_ = end_ = buffer_;
  if (error != 0) RuntimeError(env_, error, "read", label_);
}

bool InputFile::MapNext() {
  Release();
  const std::int64_t start = next_offset_ - next_offset_ % Env::kMapAlignment;
  const unsigned char* view = nullptr;
  std::size_t count = 0;
  const int error = env_.Map(handle_, start, map_window_, &view, &count);
  if (error == Env::kNotMappable && !mapped_before_) {
    // Nothing is read yet, so the handle still stands at the first byte wanted: Refill reads.
    mapping_ = false;
    return false;
  }
  if (error != 0) {
    RuntimeError(env_, error == Env::kNotMappable ? DeviceFaultNumber(FileOperation::kRead) : error,
                 "read", label_);
  }
  mapped_before_ = true;
  view_ = view;
  view_count_ = count;
  const auto skip = static_cast<std::size_t>(next_offset_ - start);
  if (count <= skip) {
    // The end of the file, where it stands now: it may have shrunk since the last window.
    Release();
    at_end_ = true;
    return false;
  }
  begin_ = view + skip;
  end_ = view + count;
  next_offset_ = start + static_cast<std::int64_t>(count);
  // A window shorter than asked for ends at the file's end, so the next Refill ends the pass
  // without mapping the last bytes again.
  at_end_ = count < map_window_;
  return true;
}

bool InputFile::Refill() {
  if (begin_ != end_) return true;
  if (at_end_) {
    Release();
    return false;
  }
  if (mapping_) {
    const bool mapped = MapNext();
    // MapNext turns mapping off for a file the system cannot map; that one is read instead.
    if (mapping_) return mapped;
  }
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
