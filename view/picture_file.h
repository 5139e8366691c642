// The file --png names, which ends a run holding the picture it held before or the new one
// whole, never anything else. What is at the name is opened once and looked at through that
// handle: nothing, an empty file or a PNG picture may be replaced; anything else (a log, a
// bulletin, the file being shown) is refused. The picture goes into a new file beside it, which
// takes the name only once it is whole, and only while the name still leads to the file looked
// at: a failure, a limit or a name swapped meanwhile (a link to the log put in its place) leaves
// the name as it was and no new file behind. A device or a FIFO there is written as it is.
#ifndef DIZ10OVA_VIEW_PICTURE_FILE_H_
#define DIZ10OVA_VIEW_PICTURE_FILE_H_

#include <string_view>

#include "platform/env.h"
#include "view/byte_sink.h"

namespace diz {

class PictureFile final : public ByteSink {
 public:
  PictureFile(Env& env, const char* path) : env_(env), path_(path) {}
  // Lets go of what is open and removes a new file that did not take the name.
  ~PictureFile() override;
  PictureFile(const PictureFile&) = delete;
  PictureFile& operator=(const PictureFile&) = delete;

  // Whether the picture of `input` may go to the path; false with error() or refusal() set.
  bool Check(Handle input);
  // The new file is made at the first bytes, so a failure before them makes none.
  void Write(std::string_view bytes) override;
  int error() const override { return error_; }
  const char* refusal() const override { return refusal_; }
  // Closes the new file or the device; 0 or the error number.
  int Close() override;
  // Gives the closed, whole picture the path's name; false with error() or refusal() set.
  bool Commit();

 private:
  Env& env_;
  const char* path_;
  bool direct_ = false;    // a device or a FIFO, written as it is
  bool checking_ = false;  // the file that was there is open at `checked_`
  Handle checked_ = 0;
  FileIdentity identity_;  // which file that is
  bool writing_ = false;   // the new file or the device is open at `out_`
  Handle out_ = 0;
  bool made_ = false;  // the new file is there, at `name_`
  char name_[4352] = {};
  int error_ = 0;
  const char* refusal_ = nullptr;
};

}  // namespace diz

#endif  // DIZ10OVA_VIEW_PICTURE_FILE_H_
