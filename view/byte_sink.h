// Where a renderer that writes bytes of its own format (ANSI, HTML) sends them: standard output,
// or memory for a picture that needs the whole stream.
#ifndef DIZ10OVA_VIEW_BYTE_SINK_H_
#define DIZ10OVA_VIEW_BYTE_SINK_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace diz {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(std::string_view bytes) = 0;
  void Put(char byte) { Write(std::string_view(&byte, 1)); }
};

class MemorySink final : public ByteSink {
 public:
  void Write(std::string_view bytes) override { bytes_.append(bytes); }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Standard output through a buffer of fixed size. After a failed write nothing more is written;
// failed() tells, and the Env holds the reason.
class StandardOutputSink final : public ByteSink {
 public:
  explicit StandardOutputSink(Env& env) : env_(env) {}
  StandardOutputSink(const StandardOutputSink&) = delete;
  StandardOutputSink& operator=(const StandardOutputSink&) = delete;

  void Write(std::string_view bytes) override;
  void Flush();
  bool failed() const { return failed_; }

 private:
  static constexpr std::size_t kCapacity = 16384;

  Env& env_;
  char buffer_[kCapacity] = {};
  std::size_t used_ = 0;
  bool failed_ = false;
};

}  // namespace diz

#endif  // DIZ10OVA_VIEW_BYTE_SINK_H_
