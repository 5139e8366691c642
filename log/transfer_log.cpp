#include "log/transfer_log.h"

#include "log/line_count.h"
#include "platform/failure.h"

namespace diz {

std::int64_t TransferLog::CountLines(const char* path) {
  path_ = path;
  file_.Open(path);
  const bool copying = path[0] == '\0' || !env_.IsRegularFile(file_.handle());
  if (copying) {
    const char* place = "";
    if (const int error = env_.CreateTemporary(&copy_, &place); error != 0) {
      RuntimeError(env_, error, "create", FileLabel{"temporary file in", place});
    }
    copy_label_ = FileLabel{"temporary file in", place};
    file_.CopyTo(copy_, copy_label_);
  }
  const std::int64_t n = diz::CountLines(file_);
  if (copying) {
    // The record pass must see every byte the stream held, also those after a 0x1A.
    while (file_.Refill()) file_.Consume(file_.end());
  }
  return n;
}

void TransferLog::Reopen() {
  file_.Close();
  if (copy_ == -1) {
    file_.Open(path_);
    return;
  }
  if (const int error = env_.Rewind(copy_); error != 0) {
    RuntimeError(env_, error, "rewind", copy_label_);
  }
  file_.Attach(copy_, copy_label_);
}

}  // namespace diz
