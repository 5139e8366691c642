// A file read strictly forward through a buffer that the caller owns, or, for a file on disk
// where the system can map one, through windows of it mapped in turn: one at a time, or a few
// ahead of the one being read, for walkers on other threads; those of a file that must come
// from the disk are brought into memory in order as they are mapped, which the disk does
// fastest, the first by reading it through the buffer, which starts the system reading ahead.
// Every system call is checked where it returns, on the thread that reads; the first failure ends
// the program with its error number.
#ifndef DIZ10OVA_PLATFORM_INPUT_FILE_H_
#define DIZ10OVA_PLATFORM_INPUT_FILE_H_

#include <cstddef>
#include <cstdint>

#include "platform/env.h"
#include "platform/failure.h"

namespace diz {

class InputFile {
 public:
  // Windows of 4 MiB: most of the gain of reading in place, with little memory held.
  static constexpr std::size_t kMapWindow = std::size_t{4} << 20;
  // The most windows mapped at once.
  static constexpr int kMostWindows = 16;

  // Told of each window mapped ahead, so that its bytes can be read on another thread while
  // it stays mapped. Windows are numbered from 0, the first after MapFrom.
  class WindowListener {
   public:
    virtual ~WindowListener() = default;
    // Window `number` holds the bytes [begin, end) of the file that are still to be read;
    // `before` is the byte in front of `begin`, or -1 where the reading starts at `begin`.
    virtual void Mapped(std::int64_t number, const unsigned char* begin, const unsigned char* end,
                        int before) = 0;
    // Window `number` is about to be unmapped: from now on nothing may read it.
    virtual void Unmapping(std::int64_t number) = 0;
  };

  // `map_window` is the size of a mapped window, a multiple of Env::kMapAlignment; tests map
  // smaller ones to reach a window's edge on a small file.
  InputFile(Env& env, unsigned char* buffer, std::size_t capacity,
            std::size_t map_window = kMapWindow)
      : env_(&env), buffer_(buffer), capacity_(capacity), map_window_(map_window) {}
  // Reads the bytes [begin, end) of memory the caller owns, which then end like a file's.
  InputFile(const unsigned char* begin, const unsigned char* end)
      : env_(nullptr),
        buffer_(nullptr),
        capacity_(0),
        map_window_(0),
        begin_(begin),
        end_(end),
        at_end_(true) {}
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens the file at `path`; an empty path is standard input.
  void Open(const char* path);
  // Reads from an already open handle, such as a temporary file rewound to its start.
  void Attach(Handle handle, const FileLabel& label);
  void Close();

  // From now on the file on disk is read from byte `place.offset` on through mapped windows,
  // where the system can map it, and through the buffer where it cannot. Its end comes no
  // sooner than `place.size`: a file found shorter than that was cut under the reader, which
  // ends the run with a failed read (161), so that no bulletin is made from part of it.
  void MapFrom(const FilePlace& place);
  // Keeps up to `windows` (fewer than kMostWindows) windows mapped beyond the one being read,
  // each told to `listener`. Set before the first Refill after MapFrom.
  void MapAhead(int windows, WindowListener* listener);
  // Gives back the mapped windows, if any; a window the file shrank under fails as a read.
  void Release();

  // Whether the bytes being read are those of a mapped window.
  bool mapped() const { return windows_ > 0; }
  // The number of the window being read, while mapped() is true.
  std::int64_t window_number() const { return front_number_; }
  // The size of the file on disk when it was opened, as MapFrom was told; 0 for a stream.
  std::int64_t size_at_open() const { return least_end_; }
  // How many times Refill has given fresh bytes.
  std::uint64_t refills() const { return refills_; }

  // The bytes read but not yet consumed; empty until Refill is called.
  const unsigned char* begin() const { return begin_; }
  const unsigned char* end() const { return end_; }
  void Consume(const unsigned char* up_to) { begin_ = up_to; }

  // Reads the next chunk once every byte is consumed; false at the physical end of the file.
  bool Refill();

  // The next byte, or -1 at the physical end of the file.
  int Get() {
    if (begin_ == end_ && !Refill()) return -1;
    return *begin_++;
  }
  int Peek() {
    if (begin_ == end_ && !Refill()) return -1;
    return *begin_;
  }

  Handle handle() const { return handle_; }

 private:
  struct Window {
    const unsigned char* view = nullptr;
    std::size_t count = 0;
    std::size_t skip = 0;  // the bytes at the view's start that the reading does not want
  };

  // Moves on to the next window, mapping as many ahead as asked: false at the file's end, and
  // where the file cannot be mapped, which also turns mapping off, so that it is read instead.
  bool MapNext();
  // Maps one more window behind the last: false where the file cannot be mapped. Where the
  // system has no room for it, fewer windows are kept ahead from then on, or, with none
  // mapped, smaller ones are mapped; a file not mapped yet is then read instead.
  bool MapOne();
  // Maps the window from `start`, in smaller ones where the system has no room and none is
  // mapped; the error of the last Map.
  int MapWindow(std::int64_t start, const unsigned char** view, std::size_t* count);
  // Brings a window just mapped into memory ahead of the reading, where the file is not.
  void BringIn(std::int64_t start, const unsigned char* view, std::size_t count);
  // Unmaps a window never handed out.
  void GiveBack(const unsigned char* view, std::size_t count);
  // Unmaps the window being read.
  void UnmapFront();
  // Ends the run when the file ends at `end`, before the size it had when it was opened.
  void CheckNotCut(std::int64_t end);
  Window& WindowAt(int k) { return ring_[(front_ + k) % kMostWindows]; }

  Env* env_;
  unsigned char* buffer_;
  std::size_t capacity_;
  std::size_t map_window_;
  const unsigned char* begin_ = nullptr;
  const unsigned char* end_ = nullptr;
  Handle handle_ = -1;
  FileLabel label_ = FileLabel::Named("");
  bool at_end_ = false;
  std::int64_t position_ = 0;   // the file's byte after the last one read through the buffer
  std::int64_t least_end_ = 0;  // the file's size when it was opened; 0 for a stream
  bool mapping_ = false;
  bool mapped_before_ = false;
  std::int64_t next_offset_ = 0;  // the file's byte at the end of the window
  bool mapped_all_ = false;       // a window shorter than asked for was mapped: the file's end
  Window ring_[kMostWindows];
  int front_ = 0;                  // the window being read, in ring_
  int windows_ = 0;                // the windows mapped, from front_ on
  std::int64_t front_number_ = 0;  // the number of the window being read; the others follow it
  int before_ = -1;                // the last byte of the last window mapped
  int ahead_ = 0;
  WindowListener* listener_ = nullptr;
  bool preload_ = false;  // the windows ahead are brought into memory as they are mapped
  std::uint64_t refills_ = 0;
};

}  // namespace diz

#endif  // DIZ10OVA_PLATFORM_INPUT_FILE_H_
