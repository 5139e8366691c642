#include <windows.h>

#include "platform/same_file.h"

namespace diz {

bool IdentifySystemFile(Handle handle, FileIdentity* identity) {
  auto* const file = reinterpret_cast<HANDLE>(handle);
  if (GetFileType(file) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(file, &info) != 0) {
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
    identity->volume = info.dwVolumeSerialNumber;
    identity->index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
  }
  // Wine answers the call above for no standard stream it was handed by the system it runs on;
  // it does give the file's own number, without the volume's.
  FILE_STANDARD_INFO standard;
  FILE_ID_INFO id;
  if (GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard) == 0 ||
      standard.Directory || GetFileInformationByHandleEx(file, FileIdInfo, &id, sizeof id) == 0) {
    return false;
  }
  std::uint64_t index = 0;
  for (int k = 7; k >= 0; --k) index = (index << 8) | id.FileId.Identifier[k];
  identity->volume = id.VolumeSerialNumber;
  identity->index = index;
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
