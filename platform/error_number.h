// Translates the operating system's error codes into the tool's error numbers, which are those
// of the PC disk operating system (2 file not found, 3 path not found, 101 disk full, ...).
#ifndef DIZ10OVA_PLATFORM_ERROR_NUMBER_H_
#define DIZ10OVA_PLATFORM_ERROR_NUMBER_H_

namespace diz {

enum class FileOperation { kOpen, kCreate, kRead, kWrite, kClose };

// `directory_missing` tells, for a code that means "no such file", whether a directory on the
// path is what is missing: that is "path not found" rather than "file not found".
int ErrorNumberFromErrno(int code, FileOperation operation, bool directory_missing);

// The same for the codes of GetLastError, which tell "path not found" apart by themselves.
int ErrorNumberFromWindowsError(unsigned long code, FileOperation operation);

}  // namespace diz

#endif  // DIZ10OVA_PLATFORM_ERROR_NUMBER_H_
