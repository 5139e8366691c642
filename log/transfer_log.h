// The transfer log, opened for one reading or for two with the progress box: the line count,
// then the record pass from the same first byte. A log on disk (named, or standard input
// redirected from a file) is read both times through the same handle and the same map, so the
// second pass reads the log as it was at the first open; any other stream (a pipe, a device, a
// file whose bytes the system makes as they are read) is copied into an unnamed temporary file
// during the first pass, so both passes see the same bytes and memory stays the same whatever
// the log's size. Read once, a stream is read as it comes, with no copy.
#ifndef DIZ10OVA_LOG_TRANSFER_LOG_H_
#define DIZ10OVA_LOG_TRANSFER_LOG_H_

#include <cstddef>
#include <cstdint>

#include "log/record_reader.h"
#include "platform/env.h"
#include "platform/input_file.h"

namespace diz {

// The line count of `log` from its current position up to its logical end: a line ends at CR
// (a LF right after it belongs to the line end), at a lone LF, or at 0x1A or the physical end,
// which also end the log. The 0x1A that ends the log, if any, and the bytes after it are left
// unread.
std::int64_t CountLines(InputFile& log);

class TransferLog {
 public:
  TransferLog(Env& env, unsigned char* buffer, std::size_t capacity)
      : env_(env), file_(env, buffer, capacity) {}

  // Opens the log at `path` (standard input when empty), to be read `twice` or once.
  void Open(const char* path, bool twice);
  // Whether the log is a stream read twice, whose first pass is its line count as it is copied.
  bool copying() const { return copy_ != -1; }
  std::int64_t CountAndCopy();
  // Goes back to the log's first byte for the record pass.
  void Rewind();
  // Ends the reading: gives back the map, checks that the log was not cut meanwhile, and
  // closes it, unless it is standard input, which stays open.
  void Close();

  InputFile& file() { return file_; }

 private:
  Env& env_;
  InputFile file_;
  const char* path_ = "";
  Handle copy_ = -1;
  FileLabel copy_label_ = FileLabel::Named("");
};

}  // namespace diz

#endif  // DIZ10OVA_LOG_TRANSFER_LOG_H_
