// Translates the operating system's error codes into the tool's error numbers, which are those
// of the PC disk operating system (2 file not found, 3 path not found, 101 disk full, ...).
#ifndef DIZ10OVA_PLATFORM_ERROR_NUMBER_H_
#define DIZ10OVA_PLATFORM_ERROR_NUMBER_H_

namespace diz {

// The error numbers the tool ends with; each system's table maps its own codes onto these.
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kInvalidHandle = 6;
constexpr int kDiskReadError = 100;
constexpr int kDiskWriteError = 101;  // also a write that stored fewer bytes: a full disk
constexpr int kWriteProtected = 150;
constexpr int kDriveNotReady = 152;
constexpr int kCrcError = 154;
constexpr int kSeekError = 156;
constexpr int kSectorNotFound = 158;
constexpr int kWriteFault = 160;
constexpr int kReadFault = 161;
constexpr int kHardwareFailure = 162;

enum class FileOperation { kOpen, kCreate, kRead, kWrite, kClose };

// `directory_missing` tells, for a code that means "no such file", whether a directory on the
// path is what is missing: that is "path not found" rather than "file not found".
int ErrorNumberFromErrno(int code, FileOperation operation, bool directory_missing);

// The same for the codes of GetLastError, which tell "path not found" apart by themselves.
int ErrorNumberFromWindowsError(unsigned long code, FileOperation operation);

// The rules both systems share. A code that says only that the device failed is a read fault
// or a write fault by what was being done; a code no table knows is a disk read error on a
// read, a disk write error on a write or close, and access denied on an open or create.
inline int DeviceFaultNumber(FileOperation operation) {
  const bool reading = operation == FileOperation::kRead || operation == FileOperation::kOpen;
  return reading ? kReadFault : kWriteFault;
}
inline int UnknownCodeNumber(FileOperation operation) {
  if (operation == FileOperation::kRead) return kDiskReadError;
  const bool writing = operation == FileOperation::kWrite || operation == FileOperation::kClose;
  return writing ? kDiskWriteError : kAccessDenied;
}

}  // namespace diz

#endif  // DIZ10OVA_PLATFORM_ERROR_NUMBER_H_
