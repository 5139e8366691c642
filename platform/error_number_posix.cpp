#include <cerrno>

#include "platform/error_number.h"

namespace diz {
namespace {

struct Translation {
  int code;
  int number;
};

// The developers' document shows this table; keep the two in step.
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
  if (code == EIO) return DeviceFaultNumber(operation);
  for (const Translation& t : kTranslations) {
    if (t.code == code) return t.number;
  }
  return UnknownCodeNumber(operation);
}

}  // namespace diz
