/*
 * Turns a GetLastError code into the tool's number in three steps: the one code that depends on
 * the operation, a search of the table from its top, then the operation's fallback.
 */
#include <windows.h>

#include "platform/error_number.h"

namespace diz {
namespace {

struct Translation {
  DWORD code;
  int number;
};

// The system's own codes for the first few are the tool's numbers already.
constexpr Translation kTranslations[] = {
    {ERROR_FILE_NOT_FOUND, kFileNotFound},
    {ERROR_PATH_NOT_FOUND, kPathNotFound},
    {ERROR_INVALID_NAME, kPathNotFound},
    {ERROR_BAD_PATHNAME, kPathNotFound},
    {ERROR_FILENAME_EXCED_RANGE, kPathNotFound},
    {ERROR_DIRECTORY, kPathNotFound},
    {ERROR_INVALID_DRIVE, kPathNotFound},
    {ERROR_BAD_NETPATH, kPathNotFound},
    {ERROR_BAD_NET_NAME, kPathNotFound},
    {ERROR_TOO_MANY_OPEN_FILES, kTooManyOpenFiles},
    {ERROR_ACCESS_DENIED, kAccessDenied},
    {ERROR_SHARING_VIOLATION, kAccessDenied},
    {ERROR_LOCK_VIOLATION, kAccessDenied},
    {ERROR_INVALID_HANDLE, kInvalidHandle},
    {ERROR_HANDLE_DISK_FULL, kDiskWriteError},
    {ERROR_DISK_FULL, kDiskWriteError},
    {ERROR_BROKEN_PIPE, kDiskWriteError},
    {ERROR_NO_DATA, kDiskWriteError},
    {ERROR_WRITE_PROTECT, kWriteProtected},
    {ERROR_NOT_READY, kDriveNotReady},
    {ERROR_DEV_NOT_EXIST, kDriveNotReady},
    {ERROR_DEVICE_NOT_CONNECTED, kDriveNotReady},
    {ERROR_CRC, kCrcError},
    {ERROR_SEEK, kSeekError},
    {ERROR_SECTOR_NOT_FOUND, kSectorNotFound},
    {ERROR_WRITE_FAULT, kWriteFault},
    {ERROR_READ_FAULT, kReadFault},
    {ERROR_GEN_FAILURE, kHardwareFailure},
};

}  // namespace

int ErrorNumberFromWindowsError(unsigned long code, FileOperation operation) {
  // Tested ahead of the table, as one row could not hold both answers: 161 on a read, 160 on a
  // write.
  if (code == ERROR_IO_DEVICE) return DeviceFaultNumber(operation);
  for (const Translation& t : kTranslations) {
    // A row's number holds for every operation: ERROR_SHARING_VIOLATION gives 5 on an open and on
    // a read alike.
    if (t.code == code) return t.number;
  }
  // Code 0 has no row either, so the result is never 0: ERROR_SUCCESS on a read comes out as 100.
  return UnknownCodeNumber(operation);
}

}  // namespace diz
