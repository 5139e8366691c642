// A file read strictly forward through a buffer that the caller owns, or, for a file on disk
// where the system can map one, through a WindowRing of it; or bytes in memory read as a file.
// Every system call is checked where it returns, on the thread that reads; the first failure
// ends the program with its error number.
#ifndef DIZ10OVA_PLATFORM_INPUT_FILE_H_
#define DIZ10OVA_PLATFORM_INPUT_FILE_H_

#include <cstddef>
#include <cstdint>

#include "platform/env.h"
#include "platform/failure.h"
#include "platform/window_ring.h"

namespace diz {

class InputFile {
 public:
  // `map_window` is the size of a mapped window, a multiple of Env::kMapAlignment; tests map
  // smaller ones to reach a window's edge on a small file.
  InputFile(Env& env, unsigned char* buffer, std::size_t capacity,
            std::size_t map_window = WindowRing::kMapWindow)
      : env_(&env),
        buffer_(buffer),
        ring_(&env, buffer, capacity, map_window),
        capacity_(capacity) {}
  // Reads the bytes [begin, end) of memory the caller owns, which then end like a file's.
  InputFile(const unsigned char* begin, const unsigned char* end)
      : env_(nullptr),
        buffer_(nullptr),
        ring_(nullptr, nullptr, 0, 0),
        capacity_(0),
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
  // Keeps up to `windows` (fewer than WindowRing::kMostWindows) windows mapped beyond the one
  // being read, each told to `listener`. Set before the first Refill after MapFrom.
  void MapAhead(int windows, WindowRing::Listener* listener) { ring_.Ahead(windows, listener); }
  // Gives back the mapped windows, if any; a window the file shrank under fails as a read.
  void Release();

  // Whether the bytes being read are those of a mapped window.
  bool mapped() const { return ring_.windows() > 0; }
  // The number of the window being read, while mapped() is true.
  std::int64_t window_number() const { return ring_.number(); }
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
  Env* env_;
  unsigned char* buffer_;
  WindowRing ring_;
  std::size_t capacity_;
  const unsigned char* begin_ = nullptr;
  const unsigned char* end_ = nullptr;
  Handle handle_ = -1;
  FileLabel label_ = FileLabel::Named("");
  bool at_end_ = false;
  std::int64_t position_ = 0;   // the file's byte after the last one read through the buffer
  std::int64_t least_end_ = 0;  // the file's size when it was opened; 0 for a stream
  std::uint64_t refills_ = 0;
};

}  // namespace diz

#endif  // DIZ10OVA_PLATFORM_INPUT_FILE_H_
