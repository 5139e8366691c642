/*
 * Counts a log's lines and readies it for the record pass, with copy_ as the switch: at -1 the
 * second pass rereads the log itself, otherwise the temporary copy. A log read twice goes through
 * Open, a line count (CountAndCopy when copying), Rewind and then Close.
 */
#include "log/transfer_log.h"

#include "log/line_tally.h"
#include "platform/failure.h"

namespace diz {

std::int64_t CountLines(InputFile& log) {
  LineTally tally(LineScanInUse());
  // fixed() is asked first, so no Refill follows once the count is settled.
  while (!tally.fixed() && log.Refill()) {
    tally.Enter(log.begin());
    tally.Cover(log.end());
    log.Consume(tally.tallied());
  }
  tally.Finish();
  return tally.lines();
}

void TransferLog::Open(const char* path, bool twice) {
  // Only the pointer is kept: the string must last until Close, which looks at it again.
  path_ = path;
  file_.Open(path);
  if (file_.Prepare() != InputFile::Kind::kStream || !twice) return;
  const char* directory = "";
  const int error = env_.CreateTemporary(&copy_, &directory);
  copy_label_ = FileLabel{"temporary file in", directory};
  if (error != 0) RuntimeError(env_, error, "create", copy_label_);
}

std::int64_t TransferLog::CountAndCopy() {
  // Each chunk of the stream is copied as it is counted, and so are those after a 0x1A: the
  // record pass must see every byte the stream held.
  LineTally tally(LineScanInUse());
  while (file_.Refill()) {
    const auto size = static_cast<std::size_t>(file_.end() - file_.begin());
    if (const int error = env_.Write(copy_, file_.begin(), size); error != 0) {
      RuntimeError(env_, error, "write", copy_label_);
    }
    tally.Enter(file_.begin());
    tally.Cover(file_.end());
    file_.Consume(file_.end());
  }
  tally.Finish();
  return tally.lines();
}

void TransferLog::Rewind() {
  if (copy_ == -1) {
    file_.Restart();
    return;
  }
  file_.Close();
  // The writes left the copy's position at its end, so it goes back to 0 before file_ reads from
  // it.
  if (const int error = env_.Rewind(copy_, 0); error != 0) {
    RuntimeError(env_, error, "rewind", copy_label_);
  }
  file_.Attach(copy_, copy_label_);
  (void)file_.Prepare();
}

void TransferLog::Close() {
  file_.Release();
  if (copy_ == -1 && path_[0] != '\0') file_.Close();
}

}  // namespace diz
