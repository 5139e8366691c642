#include "log/transfer_log.h"

#include "log/line_tally.h"
#include "platform/failure.h"

namespace diz {

std::int64_t CountLines(InputFile& log, RecordReader::Scan scan) {
  LineTally tally(LineScanFor(scan));
  while (!tally.fixed() && log.Refill()) {
    tally.Enter(log.begin());
    tally.Cover(log.end());
    log.Consume(tally.tallied());
  }
  tally.Finish();
  return tally.lines();
}

bool TransferLog::OpenOnce(const char* path) {
  path_ = path;
  file_.Open(path);
  FilePlace place;
  if (!env_.IsRegularFile(file_.handle(), &place)) return false;
  if (path[0] == '\0') input_start_ = place.offset;
  file_.MapFrom(place);
  return true;
}

void TransferLog::Open(const char* path) {
  if (OpenOnce(path)) return;
  const char* directory = "";
  if (const int error = env_.CreateTemporary(&copy_, &directory); error != 0) {
    RuntimeError(env_, error, "create", FileLabel{"temporary file in", directory});
  }
  copy_label_ = FileLabel{"temporary file in", directory};
}

void TransferLog::CloseOnce() {
  file_.Release();
  if (path_[0] != '\0') file_.Close();
}

std::int64_t TransferLog::CountRecords() {
  if (copy_ == -1) return CountLines(file_);
  // Each chunk of the stream is copied as it is counted, and so are those after a 0x1A: the
  // record pass must see every byte the stream held.
  LineTally tally(LineScanFor(RecordReader::Scan::kWide));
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
  if (input_start_ >= 0) {
    MoveBack(file_.handle(), input_start_, FileLabel::Named("standard input"));
    return;
  }
  file_.Close();
  if (copy_ == -1) {
    // The log may have been replaced between the passes, by a pipe even. Its size is taken
    // again: a log cut between the passes gives the records the second one finds.
    OpenOnce(path_);
    return;
  }
  MoveBack(copy_, 0, copy_label_);
}

void TransferLog::MoveBack(Handle handle, std::int64_t offset, const FileLabel& label) {
  if (const int error = env_.Rewind(handle, offset); error != 0) {
    RuntimeError(env_, error, "rewind", label);
  }
  file_.Attach(handle, label);
  FilePlace place;
  if (!env_.IsRegularFile(handle, &place)) place = {offset, 0};
  file_.MapFrom(place);
}

}  // namespace diz
