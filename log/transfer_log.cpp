#include "log/transfer_log.h"

#include "log/line_count.h"
#include "platform/failure.h"

namespace diz {

void TransferLog::Open(const char* path) {
  path_ = path;
  file_.Open(path);
  std::int64_t offset = 0;
  if (env_.IsRegularFile(file_.handle(), &offset)) {
    if (path[0] == '\0') input_start_ = offset;
    file_.MapFrom(offset);
    return;
  }
  const char* place = "";
  if (const int error = env_.CreateTemporary(&copy_, &place); error != 0) {
    RuntimeError(env_, error, "create", FileLabel{"temporary file in", place});
  }
  copy_label_ = FileLabel{"temporary file in", place};
  file_.CopyTo(copy_, copy_label_);
}

void TransferLog::OpenOnce(const char* path) {
  path_ = path;
  file_.Open(path);
  std::int64_t offset = 0;
  if (env_.IsRegularFile(file_.handle(), &offset)) file_.MapFrom(offset);
}

void TransferLog::CloseOnce() {
  file_.Release();
  if (path_[0] != '\0') file_.Close();
}

std::int64_t TransferLog::CountRecords() {
  const std::int64_t n = CountLines(file_);
  if (copy_ != -1) {
    // The record pass must see every byte the stream held, also those after a 0x1A.
    while (file_.Refill()) file_.Consume(file_.end());
  }
  return n;
}

void TransferLog::Rewind() {
  if (input_start_ >= 0) {
    MoveBack(file_.handle(), input_start_, FileLabel::Named("standard input"));
    file_.MapFrom(input_start_);
    return;
  }
  file_.Close();
  if (copy_ == -1) {
    file_.Open(path_);
    // The log may have been replaced between the passes, by a pipe even.
    std::int64_t offset = 0;
    if (env_.IsRegularFile(file_.handle(), &offset)) file_.MapFrom(0);
    return;
  }
  MoveBack(copy_, 0, copy_label_);
  file_.MapFrom(0);
}

void TransferLog::MoveBack(Handle handle, std::int64_t offset, const FileLabel& label) {
  if (const int error = env_.Rewind(handle, offset); error != 0) {
    RuntimeError(env_, error, "rewind", label);
  }
  file_.Attach(handle, label);
}

}  // namespace diz
