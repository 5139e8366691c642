#include <windows.h>

#include "platform/same_file.h"

namespace diz {
namespace {

bool Identify(HANDLE handle, BY_HANDLE_FILE_INFORMATION* info) {
  return GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, info) != 0;
}

bool Same(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

bool IsSameFile(Handle open_file, Handle other) {
  BY_HANDLE_FILE_INFORMATION a;
  BY_HANDLE_FILE_INFORMATION b;
  return Identify(reinterpret_cast<HANDLE>(open_file), &a) &&
         Identify(reinterpret_cast<HANDLE>(other), &b) && Same(a, b);
}

bool IsSameFile(Handle open_file, const char* path) {
  // Opened for no access at all, only to be asked which file it is.
  const HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool same = IsSameFile(open_file, reinterpret_cast<Handle>(file));
  CloseHandle(file);
  return same;
}

}  // namespace diz
