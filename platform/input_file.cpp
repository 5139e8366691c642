/*
 * Feeds a forward reader from one of two sources, a map of the whole file or the caller's buffer,
 * behind the same pair of pointers. Prepare picks the source after Open or Attach, and Refill
 * moves the pointers on. The size Prepare records is the floor that Refill and Release hold the
 * file to, so a shortened file ends the run.
 */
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
  // Must come before the handle and label change: it unmaps and checks the previous file through
  // them.
  Release();
  handle_ = handle;
  label_ = label;
  begin_ = end_ = buffer_;
  at_end_ = false;
  start_ = position_ = least_end_ = 0;
}

void InputFile::Close() {
  Release();
  if (const int error = env_->Close(handle_); error != 0) {
    RuntimeError(*env_, error, "close", label_);
  }
  handle_ = -1;
}

InputFile::Kind InputFile::Prepare() {
  FilePlace place;
  if (!env_->FileOnDisk(handle_, &place)) {
    env_->WidenPipe(handle_);
    return Kind::kStream;
  }
  start_ = position_ = place.offset;
  least_end_ = place.size;
  // Nothing lies past the handle, so no map is tried; the first read through the buffer finds the
  // end.
  if (place.size <= place.offset) return Kind::kOnDisk;
  std::size_t count = 0;
  const int error = env_->Map(handle_, static_cast<std::size_t>(place.size), &view_, &count);
  if (error == Env::kStreamOnly) {
    // A floor of 0 turns off the size checks in Refill and Release, since this size says nothing
    // of the bytes.
    least_end_ = 0;
    return Kind::kStream;
  }
  // No room for the map now (an address-space limit): the buffer reads it instead.
  if (error == Env::kNotMappable || error == Env::kNoRoom) return Kind::kOnDisk;
  if (error != 0) Fail(error);
  view_size_ = count;
  if (static_cast<std::int64_t>(count) < least_end_) Fail(kReadFault);
  Restart();
  return Kind::kMapped;
}

void InputFile::Restart() {
  at_end_ = false;
  if (view_ != nullptr) {
    // An empty window at the start byte: the next Refill widens it to the end of the view.
    begin_ = end_ = view_ + start_;
    return;
  }
  begin_ = end_ = buffer_;
  position_ = start_;
  if (const int error = env_->Rewind(handle_, start_); error != 0) {
    RuntimeError(*env_, error, "rewind", label_);
  }
}

void InputFile::Release() {
  if (view_ != nullptr) {
    begin_ = end_ = buffer_;
    const int error = env_->Unmap(handle_, view_, view_size_);
    view_ = nullptr;
    if (error != 0) Fail(error);
  }
  // The last page of a map holds no more than the file: a cut inside it shows only here.
  FilePlace place;
  const std::int64_t least_end = least_end_;
  // Cleared so that a second Release, as when Close follows one, checks nothing.
  least_end_ = 0;
  if (least_end > 0 && (!env_->FileOnDisk(handle_, &place) || place.size < least_end)) {
    Fail(kReadFault);
  }
}

bool InputFile::Refill() {
  if (begin_ != end_) return true;
  if (at_end_) return false;
  if (view_ != nullptr) {
    end_ = view_ + view_size_;
    // The whole view is one chunk, so the next call after it is consumed reports the end.
    at_end_ = true;
    if (begin_ == end_) return false;
    ++refills_;
    return true;
  }
  std::size_t count = 0;
  if (const int error = env_->Read(handle_, buffer_, capacity_, &count); error != 0) Fail(error);
  begin_ = buffer_;
  end_ = buffer_ + count;
  position_ += static_cast<std::int64_t>(count);
  if (count == 0) {
    // With a size of 500 and a start at 100, an end after 350 bytes leaves the position at 450 and
    // fails.
    if (position_ < least_end_) Fail(kReadFault);
    // A terminal can report an end and then deliver more; the log ends at the first one.
    at_end_ = true;
    return false;
  }
  ++refills_;
  return true;
}

}  // namespace diz
