// A file read strictly forward through a buffer that the caller owns, or, for a file on disk
// where the system can map one, through windows of it mapped in turn, one at a time. Every
// system call is checked where it returns; the first failure ends the program with its error
// number.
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

  // `map_window` is the size of a mapped window, a multiple of Env::kMapAlignment; tests map
  // smaller ones to reach a window's edge on a small file.
  InputFile(Env& env, unsigned char* buffer, std::size_t capacity,
            std::size_t map_window = kMapWindow)
      : env_(env), buffer_(buffer), capacity_(capacity), map_window_(map_window) {}
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens the file at `path`; an empty path is standard input.
  void Open(const char* path);
  // Reads from an already open handle, such as a temporary file rewound to its start.
  void Attach(Handle handle, const FileLabel& label);
  void Close();

  // From now on the file is read from byte `offset` on through mapped windows, where the system
  // can map it (a file on disk only), and through the buffer where it cannot.
  void MapFrom(std::int64_t offset);
  // Gives back the mapped window, if any; a window the file shrank under fails as a read.
  void Release();

  // Every chunk read from now on is also written to `copy`, which `copy_label` names.
  void CopyTo(Handle copy, const FileLabel& copy_label);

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
  // Maps the next window: false at the file's end, and where the file cannot be mapped, which
  // also turns mapping off, so that it is read instead.
  bool MapNext();

  Env& env_;
  unsigned char* buffer_;
  std::size_t capacity_;
  std::size_t map_window_;
  const unsigned char* begin_ = nullptr;
  const unsigned char* end_ = nullptr;
  Handle handle_ = -1;
  FileLabel label_ = FileLabel::Named("");
  bool at_end_ = false;
  Handle copy_ = -1;
  FileLabel copy_label_ = FileLabel::Named("");
  bool mapping_ = false;
  bool mapped_before_ = false;
  std::int64_t next_offset_ = 0;  // the file's byte at the end of the window
  const unsigned char* view_ = nullptr;
  std::size_t view_count_ = 0;
};

}  // namespace diz

#endif  // DIZ10OVA_PLATFORM_INPUT_FILE_H_
