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
    {ERROR_FILE_NOT_FOUND, 2},
    {ERROR_PATH_NOT_FOUND, 3},
    {ERROR_INVALID_NAME, 3},
    {ERROR_BAD_PATHNAME, 3},
    {ERROR_FILENAME_EXCED_RANGE, 3},
    {ERROR_DIRECTORY, 3},
    {ERROR_INVALID_DRIVE, 3},
    {ERROR_BAD_NETPATH, 3},
    {ERROR_BAD_NET_NAME, 3},
    {ERROR_TOO_MANY_OPEN_FILES, 4},
    {ERROR_ACCESS_DENIED, 5},
    {ERROR_SHARING_VIOLATION, 5},
    {ERROR_LOCK_VIOLATION, 5},
    {ERROR_INVALID_HANDLE, 6},
    {ERROR_HANDLE_DISK_FULL, 101},
    {ERROR_DISK_FULL, 101},
    {ERROR_BROKEN_PIPE, 101},
    {ERROR_NO_DATA, 101},
    {ERROR_WRITE_PROTECT, 150},
    {ERROR_NOT_READY, 152},
    {ERROR_DEV_NOT_EXIST, 152},
    {ERROR_DEVICE_NOT_CONNECTED, 152},
    {ERROR_CRC, 154},
    {ERROR_SEEK, 156},
    {ERROR_SECTOR_NOT_FOUND, 158},
    {ERROR_WRITE_FAULT, 160},
    {ERROR_READ_FAULT, 161},
    {ERROR_GEN_FAILURE, 162},
};

}  // namespace

int ErrorNumberFromWindowsError(unsigned long code, FileOperation operation) {
  const bool reading = operation == FileOperation::kRead || operation == FileOperation::kOpen;
  // The device itself failed: a read fault or a write fault, by what was being done.
  if (code == ERROR_IO_DEVICE) return reading ? 161 : 160;
  for (const Translation& t : kTranslations) {
    if (t.code == code) return t.number;
  }
  switch (operation) {
    case FileOperation::kRead:
      return 100;
    case FileOperation::kWrite:
    case FileOperation::kClose:
      return 101;
    case FileOperation::kOpen:
    case FileOperation::kCreate:
      break;
  }
  return 5;
}

}  // namespace diz
