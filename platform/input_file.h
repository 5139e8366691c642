// A file read strictly forward through a buffer that the caller owns, or, for a file on disk
// where the system can map one, in place through one map of the whole file; or bytes in memory
// read as a file. Every system call is checked where it returns; the first failure ends the
// program with its error number.
#ifndef DIZ10OVA_PLATFORM_INPUT_FILE_H_
#define DIZ10OVA_PLATFORM_INPUT_FILE_H_

#include <cstddef>
#include <cstdint>

#include "platform/env.h"
#include "platform/failure.h"

namespace diz {

class InputFile {
 public:
  InputFile(Env& env, unsigned char* buffer, std::size_t capacity)
      : env_(&env), buffer_(buffer), capacity_(capacity) {}
  // Reads the bytes [begin, end) of memory the caller owns, which then end like a file's.
  InputFile(const unsigned char* begin, const unsigned char* end)
      : env_(nullptr), buffer_(nullptr), capacity_(0), begin_(begin), end_(end), at_end_(true) {}
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens the file at `path`; an empty path is standard input.
  void Open(const char* path);
  // Reads from an already open handle, such as a temporary file rewound to its start.
  void Attach(Handle handle, const FileLabel& label);
  void Close();

  // How a file opened or attached is read: in place through one map, or through the buffer
  // from where its handle stands; a file on disk either way, which can be read again from
  // there, or a stream, whose bytes go by once (a pipe, a terminal, a device, and a file whose
  // size the system gives as 0 or whose bytes it cannot map, as /proc and sysfs make them).
  enum class Kind { kMapped, kOnDisk, kStream };
  // Finds the kind and, for a file on disk, takes its size: the end comes no sooner than that
  // size, or the run ends with a failed read (161), so that no bulletin is made from part of a
  // file cut under the reader. A file that grows is read to that size.
  Kind Prepare();
  // Reads the file again from where Prepare found it, which must not have been a stream.
  void Restart();
  // Gives back the map, if any, and looks at the file's size once more: a file cut under the
  // reader, a byte of whose map was lost or which is now shorter than it was, ends the run
  // with a failed read.
  void Release();

  // Whether the bytes are read in place, all at hand from the first Refill on.
  bool mapped() const { return view_ != nullptr; }
  // The size of the file on disk as Prepare found it; 0 for a stream.
  std::int64_t size_at_open() const { return least_end_; }
  // How many times Refill has given fresh bytes.
  std::uint64_t refills() const { return refills_; }

  // The bytes read but not yet consumed; empty until Refill is called. A mapped file's bytes
  // are all there at once, from the first Refill on.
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
  const FileLabel& label() const { return label_; }

 private:
  void Fail(int error) { RuntimeError(*env_, error, "read", label_); }

  Env* env_;
  unsigned char* buffer_;
  std::size_t capacity_;
  const unsigned char* begin_ = nullptr;
  const unsigned char* end_ = nullptr;
  Handle handle_ = -1;
  FileLabel label_ = FileLabel::Named("");
  bool at_end_ = false;
  const unsigned char* view_ = nullptr;  // the map of the whole file, while there is one
  std::size_t view_size_ = 0;
  std::int64_t start_ = 0;      // the byte the handle stood at when Prepare looked
  std::int64_t position_ = 0;   // the file's byte after the last one read through the buffer
  std::int64_t least_end_ = 0;  // the file's size when Prepare looked; 0 for a stream
  std::uint64_t refills_ = 0;
};

}  // namespace diz

#endif  // DIZ10OVA_PLATFORM_INPUT_FILE_H_
