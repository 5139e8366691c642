#include "platform/window_ring.h"

#include "platform/error_number.h"

namespace diz {

void WindowRing::Start(Handle handle, const FileLabel& label, const FilePlace& place) {
  handle_ = handle;
  label_ = label;
  least_end_ = place.size;
  active_ = true;
  mapped_before_ = false;
  mapped_all_ = false;
  next_offset_ = place.offset;
  front_number_ = 0;
  before_ = -1;
  preload_ = false;
}

void WindowRing::Ahead(int windows, Listener* listener) {
  ahead_ = windows < kMostWindows ? windows : kMostWindows - 1;
  listener_ = listener;
}

void WindowRing::UnmapFront() {
  const Window window = WindowAt(0);
  if (listener_ != nullptr) listener_->Unmapping(front_number_);
  front_ = (front_ + 1) % kMostWindows;
  --windows_;
  ++front_number_;
  GiveBack(window.view, window.count);
}

void WindowRing::Release() {
  while (windows_ > 0) UnmapFront();
  active_ = false;
}

int WindowRing::MapWindow(std::int64_t start, const unsigned char** view, std::size_t* count) {
  int error = env_->Map(handle_, start, map_window_, view, count);
  // Where the system has no room for another view, the reading goes on with the views it has,
  // or, with none, in smaller ones.
  while (error == Env::kNoRoom && windows_ == 0 && map_window_ > Env::kMapAlignment) {
    const std::size_t half = map_window_ / 2;
    map_window_ = half - half % Env::kMapAlignment;
    if (map_window_ < Env::kMapAlignment) map_window_ = Env::kMapAlignment;
    error = env_->Map(handle_, start, map_window_, view, count);
  }
  return error;
}

void WindowRing::BringIn(std::int64_t start, const unsigned char* view, std::size_t count) {
  if (count == 0) return;
  // Walkers on other threads would fault the windows of a file that is not in memory yet in out
  // of order, which the disk reads slowest; the first window tells for the whole file. That
  // window is read through the buffer, not faulted in: a mapping's first fault reads 8 MiB
  // around it in 4 KiB pages, where a reading in order has the system read ahead in ever larger
  // pieces, and the windows after it, preloaded in order, come in so too.
  if (ahead_ > 0 && !mapped_before_) {
    preload_ = !env_->IsResident(view, count);
    if (!preload_) return;
    if (const int error = env_->ReadAhead(handle_, start, count, buffer_, capacity_); error != 0) {
      RuntimeError(*env_, error, "read", label_);
    }
  } else if (preload_) {
    env_->Preload(view, count);
  }
}

void WindowRing::GiveBack(const unsigned char* view, std::size_t count) {
  if (view == nullptr) return;
  if (const int error = env_->Unmap(handle_, view, count); error != 0) {
    RuntimeError(*env_, error, "read", label_);
  }
}

bool WindowRing::MapOne() {
  const std::int64_t start = next_offset_ - next_offset_ % Env::kMapAlignment;
  const unsigned char* view = nullptr;
  std::size_t count = 0;
  const int error = MapWindow(start, &view, &count);
  if (error == Env::kNoRoom && windows_ > 0) {
    ahead_ = windows_ - 1;
    return true;
  }
  if ((error == Env::kNotMappable || error == Env::kNoRoom) && !mapped_before_) {
    // Nothing is read yet, so the handle still stands at the first byte wanted: the reader
    // reads the file instead.
    active_ = false;
    return false;
  }
  if (error != 0) {
    RuntimeError(*env_,
                 error == Env::kNotMappable ? DeviceFaultNumber(FileOperation::kRead)
                 : error == Env::kNoRoom    ? kDiskReadError
                                            : error,
                 "read", label_);
  }
  BringIn(start, view, count);
  mapped_before_ = true;
  // A window shorter than asked for ends at the file's end, which must not come before the
  // size the file had when it was opened.
  if (count < map_window_ && start + static_cast<std::int64_t>(count) < least_end_) {
    GiveBack(view, count);
    RuntimeError(*env_, kReadFault, "read", label_);
  }
  const auto skip = static_cast<std::size_t>(next_offset_ - start);
  if (count <= skip) {
    // The end of the file, where it stands now: it may have shrunk since the last window.
    mapped_all_ = true;
    GiveBack(view, count);
    return true;
  }
  WindowAt(windows_) = Window{view, count, skip};
  ++windows_;
  next_offset_ = start + static_cast<std::int64_t>(count);
  // A window shorter than asked for ends at the file's end, so no window is mapped after it.
  mapped_all_ = count < map_window_;
  if (listener_ != nullptr) {
    listener_->Mapped(front_number_ + windows_ - 1, view + skip, view + count, before_);
  }
  before_ = view[count - 1];
  return true;
}

bool WindowRing::MoveOn(const unsigned char** begin, const unsigned char** end) {
  if (windows_ > 0) UnmapFront();
  while (windows_ <= ahead_ && !mapped_all_) {
    if (!MapOne()) return false;
  }
  if (windows_ == 0) return false;
  const Window& window = WindowAt(0);
  *begin = window.view + window.skip;
  *end = window.view + window.count;
  return true;
}

}  // namespace diz
