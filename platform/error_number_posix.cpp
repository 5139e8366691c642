#include <cerrno>

#include "platform/error_number.h"

namespace diz {
namespace {

constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kInvalidHandle = 6;
constexpr int kDiskReadError = 100;
constexpr int kDiskWriteError = 101;
constexpr int kWriteProtected = 150;
constexpr int kDriveNotReady = 152;
constexpr int kWriteFault = 160;
constexpr int kReadFault = 161;

struct Translation {
  int code;
  int number;
};

// The README shows this table; keep the two in step.
constexpr Translation kTranslations[] = {
    {ENOTDIR, kPathNotFound},    {ENAMETOOLONG, kPathNotFound}, {ELOOP, kPathNotFound},
    {EMFILE, kTooManyOpenFiles}, {ENFILE, kTooManyOpenFiles},   {EACCES, kAccessDenied},
    {EPERM, kAccessDenied},      {EISDIR, kAccessDenied},       {ETXTBSY, kAccessDenied},
    {EBUSY, kAccessDenied},      {EBADF, kInvalidHandle},       {ENOSPC, kDiskWriteError},
    {EDQUOT, kDiskWriteError},   {EFBIG, kDiskWriteError},      {EPIPE, kDiskWriteError},
    {EROFS, kWriteProtected},    {ENXIO, kDriveNotReady},       {ENODEV, kDriveNotReady},
#ifdef ENOMEDIUM
    {ENOMEDIUM, kDriveNotReady},
#endif
};

}  // namespace

int ErrorNumberFromErrno(int code, FileOperation operation, bool directory_missing) {
  if (code == ENOENT) {
    // Creating a file that is not there is the point, so only its directory can be missing.
    if (operation == FileOperation::kCreate || directory_missing) return kPathNotFound;
    return kFileNotFound;
  }
  const bool reading = operation == FileOperation::kRead || operation == FileOperation::kOpen;
  if (code == EIO) return reading ? kReadFault : kWriteFault;
  for (const Translation& t : kTranslations) {
    if (t.code == code) return t.number;
  }
  switch (operation) {
    case FileOperation::kRead:
      return kDiskReadError;
    case FileOperation::kWrite:
    case FileOperation::kClose:
      return kDiskWriteError;
    case FileOperation::kOpen:
    case FileOperation::kCreate:
      break;
  }
  return kAccessDenied;
}

}  // namespace diz
