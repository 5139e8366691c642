// The windows of a file on disk that InputFile reads in place, mapped in turn: one at a time,
// or a few ahead of the one being read, for walkers on other threads; those of a file that must
// come from the disk are brought into memory in order as they are mapped, which the disk does
// fastest, the first by reading it through the reader's buffer, which starts the system reading
// ahead. Every system call is checked where it returns; the first failure ends the program with
// its error number, named as a read of the file.
#ifndef DIZ10OVA_PLATFORM_WINDOW_RING_H_
#define DIZ10OVA_PLATFORM_WINDOW_RING_H_

#include <cstddef>
#include <cstdint>

#include "platform/env.h"
#include "platform/failure.h"

namespace diz {

class WindowRing {
 public:
  // Windows of 4 MiB: most of the gain of reading in place, with little memory held.
  static constexpr std::size_t kMapWindow = std::size_t{4} << 20;
  // The most windows mapped at once.
  static constexpr int kMostWindows = 16;

  // Told of each window mapped ahead, so that its bytes can be read on another thread while
  // it stays mapped. Windows are numbered from 0, the first after Start.
  class Listener {
   public:
    virtual ~Listener() = default;
    // Window `number` holds the bytes [begin, end) of the file that are still to be read;
    // `before` is the byte in front of `begin`, or -1 where the reading starts at `begin`.
    virtual void Mapped(std::int64_t number, const unsigned char* begin, const unsigned char* end,
                        int before) = 0;
    // Window `number` is about to be unmapped: from now on nothing may read it.
    virtual void Unmapping(std::int64_t number) = 0;
  };

  // `map_window` is the size of a window, a multiple of Env::kMapAlignment. `buffer` is the
  // reader's, which the first window of a file not in memory is read through.
  WindowRing(Env* env, unsigned char* buffer, std::size_t capacity, std::size_t map_window)
      : env_(env), buffer_(buffer), capacity_(capacity), map_window_(map_window) {}

  // From now on the file open at `handle` is mapped from byte `place.offset` on; its end comes
  // no sooner than `place.size`, or the run ends with a failed read (161).
  void Start(Handle handle, const FileLabel& label, const FilePlace& place);
  // Keeps up to `windows` (fewer than kMostWindows) windows mapped beyond the one being read,
  // each told to `listener`. Set before the first MoveOn after Start.
  void Ahead(int windows, Listener* listener);

  // Whether the file is being read through the windows: from Start until Release, or until a
  // first window the system cannot map, after which the file is read instead.
  bool active() const { return active_; }

  // Gives back the window being read and moves on to the next one, [*begin, *end); false at
  // the file's end, and where the file cannot be mapped, which makes the ring inactive.
  bool MoveOn(const unsigned char** begin, const unsigned char** end);
  // Whether the window being read is the file's last.
  bool last() const { return mapped_all_ && windows_ == 1; }
  // Gives back every window mapped, if any, and stops; a window the file shrank under fails
  // as a read.
  void Release();

  // The windows mapped, and the number of the one being read.
  int windows() const { return windows_; }
  std::int64_t number() const { return front_number_; }

 private:
  struct Window {
    const unsigned char* view = nullptr;
    std::size_t count = 0;
    std::size_t skip = 0;  // the bytes at the view's start that the reading does not want
  };

  // Maps one more window behind the last: false where the file cannot be mapped. Where the
  // system has no room for it, fewer windows are kept ahead from then on, or, with none
  // mapped, smaller ones are mapped; a file not mapped yet is then read instead.
  bool MapOne();
  // Maps the window from `start`, in smaller ones where the system has no room and none is
  // mapped; the error of the last Map.
  int MapWindow(std::int64_t start, const unsigned char** view, std::size_t* count);
  // Brings a window just mapped into memory ahead of the reading, where the file is not.
  void BringIn(std::int64_t start, const unsigned char* view, std::size_t count);
  // Unmaps a window, if there is one.
  void GiveBack(const unsigned char* view, std::size_t count);
  // Unmaps the window being read.
  void UnmapFront();
  Window& WindowAt(int k) { return ring_[(front_ + k) % kMostWindows]; }

  Env* env_;
  unsigned char* buffer_;
  std::size_t capacity_;
  std::size_t map_window_;
  Handle handle_ = -1;
  FileLabel label_ = FileLabel::Named("");
  std::int64_t least_end_ = 0;  // the file's size when it was opened
  bool active_ = false;
  bool mapped_before_ = false;
  std::int64_t next_offset_ = 0;  // the file's byte at the end of the window
  bool mapped_all_ = false;       // a window shorter than asked for was mapped: the file's end
  Window ring_[kMostWindows];
  int front_ = 0;                  // the window being read, in ring_
  int windows_ = 0;                // the windows mapped, from front_ on
  std::int64_t front_number_ = 0;  // the number of the window being read; the others follow it
  int before_ = -1;                // the last byte of the last window mapped
  int ahead_ = 0;
  Listener* listener_ = nullptr;
  bool preload_ = false;  // the windows ahead are brought into memory as they are mapped
};

}  // namespace diz

#endif  // DIZ10OVA_PLATFORM_WINDOW_RING_H_
