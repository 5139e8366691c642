// Where a renderer sends the bytes of its output: standard output through a buffer of fixed
// size, the system's own console, the picture's file (view/picture_file.h), or memory (for
// tests).
#ifndef DIZ10OVA_VIEW_BYTE_SINK_H_
#define DIZ10OVA_VIEW_BYTE_SINK_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/env.h"

namespace diz {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(std::string_view bytes) = 0;
  // Hands on whatever is buffered.
  virtual void Flush() {}
  // 0, or the error number of the first write that failed, after which nothing more is
  // written; the Env holds the system's words for it.
  virtual int error() const { return 0; }
  // Why the output was refused, in words, where no system call failed; nullptr otherwise.
  virtual const char* refusal() const { return nullptr; }
  // Hands on everything and lets go of the output; returns 0 or the error number.
  virtual int Close() {
    Flush();
    return error();
  }
};

class MemorySink final : public ByteSink {
 public:
  void Write(std::string_view bytes) override { bytes_.append(bytes); }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// A handle of the Env (standard output), which stays open, through a buffer of fixed size.
class HandleSink final : public ByteSink {
 public:
  HandleSink(Env& env, Handle handle) : env_(env), handle_(handle) {}
  HandleSink(const HandleSink&) = delete;
  HandleSink& operator=(const HandleSink&) = delete;

  void Write(std::string_view bytes) override;
  void Flush() override;
  int error() const override { return error_; }

 private:
  static constexpr std::size_t kCapacity = 65536;

  Env& env_;
  Handle handle_;
  char buffer_[kCapacity] = {};
  std::size_t used_ = 0;
  int error_ = 0;
};

// Standard output where it is the system's own console (Windows), taken by `console`: the
// bytes, code page 437 glyphs and control sequences, reach it through the console's calls,
// which show the glyphs in whatever code page the console has. A failed call has no error
// number of the system's; it counts as a write that stored too little.
class ConsoleSink final : public ByteSink {
 public:
  explicit ConsoleSink(Console& console) : console_(console) {}

  void Write(std::string_view bytes) override { console_.Write(bytes.data(), bytes.size()); }
  void Flush() override { console_.Flush(); }
  int error() const override;

 private:
  Console& console_;
};

}  // namespace diz

#endif  // DIZ10OVA_VIEW_BYTE_SINK_H_
