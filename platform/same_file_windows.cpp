#include <windows.h>

#include "platform/same_file.h"

namespace diz {

bool IdentifySystemFile(Handle handle, FileIdentity* identity) {
  const auto file = reinterpret_cast<HANDLE>(handle);
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(file) != FILE_TYPE_DISK || GetFileInformationByHandle(file, &info) == 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return false;
  }
  identity->volume = info.dwVolumeSerialNumber;
  identity->index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

bool IdentifySystemFile(const char* path, FileIdentity* identity) {
  // Opened for no access at all, only to be asked which file it is.
  const HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool identified = IdentifySystemFile(reinterpret_cast<Handle>(file), identity);
  CloseHandle(file);
  return identified;
}

}  // namespace diz
