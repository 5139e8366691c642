// The transfer log, read twice when the progress box is shown: the line-count pass and then
// the record pass from its first byte. A named log is opened again for the second pass;
// standard input redirected from a file is read again from where it stood; any other stream (a
// pipe, a device) is copied into an unnamed temporary file during the first pass, so both
// passes see the same bytes and memory stays the same whatever the log's size. Without the box
// it is read once: one open, reads and a close, no rewind and no temporary file.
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
// which also end the log. It is the LineTally of the whole log, as the one reading keeps it on
// the way, with the line ends found by the instructions of `scan`. The 0x1A that ends the log,
// if any, and the bytes after it are left unread.
std::int64_t CountLines(InputFile& log, RecordReader::Scan scan = RecordReader::Scan::kWide);

class TransferLog {
 public:
  TransferLog(Env& env, unsigned char* buffer, std::size_t capacity)
      : env_(env), file_(env, buffer, capacity) {}

  // Opens the log at `path` (standard input when empty) for the line-count pass; a stream that
  // cannot be read again is copied as that pass reads it.
  void Open(const char* path);

  // Opens the log at `path` (standard input when empty) to be read once, from where it stands:
  // a file on disk through mapped windows, where the system maps it; false for a stream.
  bool OpenOnce(const char* path);

  // The line-count pass: the number of records n. The log stays open.
  std::int64_t CountRecords();

  // Goes back to the log's first byte for the record pass: closes the handle of the line-count
  // pass and opens the named log again, or moves standard input or its copy back.
  void Rewind();

  // Ends the reading of a log opened with OpenOnce: gives back its window and closes it, unless
  // it is standard input, which stays open.
  void CloseOnce();

  InputFile& file() { return file_; }

 private:
  void MoveBack(Handle handle, std::int64_t offset, const FileLabel& label);

  Env& env_;
  InputFile file_;
  const char* path_ = "";
  // Standard input redirected from a file: read again in place from this byte.
  std::int64_t input_start_ = -1;
  Handle copy_ = -1;
  FileLabel copy_label_ = FileLabel::Named("");
};

}  // namespace diz

#endif  // DIZ10OVA_LOG_TRANSFER_LOG_H_
