/*
 * Guards a picture's path, then streams bytes into a new file that is renamed over it. Check comes
 * first, as it decides whether Write opens the path itself or a file beside it; Close and Commit
 * follow. They share error_ and refusal_: once either is set, Write drops further bytes.
 */
#include "view/picture_file.h"

#include <cstring>

namespace diz {

PictureFile::~PictureFile() {
  // Failures here follow the one that ended the run, whose message is the one that counts.
  if (checking_) (void)env_.Close(checked_);
  (void)Close();
  if (made_) (void)env_.Remove(name_);
}

bool PictureFile::Check(Handle input) {
  static constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  FileIdentity there;
  // Without an identity, whatever exists here is written directly; a free name leaves direct_
  // false.
  if (!env_.IdentifyFile(path_, &there)) {
    direct_ = env_.Exists(path_);
    return true;
  }
  if (error_ = env_.OpenForReading(path_, &checked_); error_ != 0) return false;
  checking_ = true;
  FileIdentity shown;
  // Taken from the handle, so Commit compares against the very file whose bytes are read below.
  if (!env_.IdentifyFile(checked_, &identity_)) {
    refusal_ = "changed while it was looked at; it is left as it is";
    return false;
  }
  if (env_.IdentifyFile(input, &shown) && IsSameIdentity(shown, identity_)) {
    refusal_ = "is the file being shown; it is never written into";
    return false;
  }
  unsigned char start[sizeof kSignature] = {};
  std::size_t have = 0;
  // A read may return less than asked, so this goes on until 8 bytes or the end. A 3-byte file
  // ends with have at 3 and is refused; an empty one passes with 0.
  while (have < sizeof start) {
    std::size_t count = 0;
    if (error_ = env_.Read(checked_, start + have, sizeof start - have, &count); error_ != 0) {
      return false;
    }
    if (count == 0) break;
    have += count;
  }
  if (have != 0 && (have != sizeof start || std::memcmp(start, kSignature, have) != 0)) {
    refusal_ = "is not a PNG picture; --png replaces only a picture or an empty file";
    return false;
  }
  return true;
}

void PictureFile::Write(std::string_view bytes) {
  if (error_ != 0 || refusal_ != nullptr || bytes.empty()) return;
  if (!writing_) {
    error_ = direct_ ? env_.OpenForWriting(path_, &out_)
                     : env_.CreateBeside(path_, name_, sizeof name_, &out_);
    if (error_ != 0) return;
    writing_ = true;
    made_ = !direct_;
    // A device that became a file since the check, such as a link to the log, is not written.
    FileIdentity file;
    if (direct_ && env_.IdentifyFile(out_, &file)) {
      refusal_ = "changed while the picture was drawn; it is left as it is";
      return;
    }
  }
  error_ = env_.Write(out_, bytes.data(), bytes.size());
}

int PictureFile::Close() {
  if (writing_) {
    writing_ = false;
    const int closed = env_.Close(out_);
    // An earlier write error is kept over the one from closing.
    if (error_ == 0) error_ = closed;
  }
  return error_;
}

bool PictureFile::Commit() {
  if (direct_) return true;
  FileIdentity now;
  // Compared while checked_ is still open, so its identity cannot pass to another file.
  const bool same = checking_ ? env_.IdentifyFile(path_, &now) && IsSameIdentity(now, identity_)
                              : !env_.Exists(path_);
  // Let go before the rename: Windows replaces no file that is open.
  if (checking_) {
    checking_ = false;
    if (error_ = env_.Close(checked_); error_ != 0) return false;
  }
  if (!same) {
    refusal_ = "changed while the picture was drawn; it is left as it is";
    return false;
  }
  if (error_ = env_.Rename(name_, path_); error_ != 0) return false;
  // name_ no longer exists, so the destructor has nothing to remove.
  made_ = false;
  return true;
}

}  // namespace diz
