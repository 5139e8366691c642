#include <windows.h>

#include <cstdlib>

#include "platform/env.h"
#include "platform/error_number.h"
#include "platform/same_file.h"

namespace diz {
namespace {

// The system's code for the last failure, kept for its description.
DWORD last_error = 0;

int Translate(FileOperation operation) {
  last_error = GetLastError();
  return ErrorNumberFromWindowsError(last_error, operation);
}

// Whether the folder part of `path` is there, so that a file name Windows cannot hold (a tab,
// a "?") is a file not found, as it is on other systems, rather than a path not found.
bool DirectoryPresent(const char* path) {
  const char* end = nullptr;
  for (const char* c = path; *c != '\0'; ++c) {
    if (*c == '/' || *c == '\\' || *c == ':') end = c + 1;
  }
  if (end == nullptr) return true;
  char directory[MAX_PATH + 1];
  const auto length = static_cast<std::size_t>(end - path);
  if (length >= sizeof directory) return false;
  for (std::size_t k = 0; k < length; ++k) directory[k] = path[k];
  directory[length] = '\0';
  const DWORD attributes = GetFileAttributesA(directory);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int TranslateOpen(const char* path) {
  const DWORD code = GetLastError();
  last_error = code;
  if (code == ERROR_INVALID_NAME && DirectoryPresent(path)) {
    return ErrorNumberFromWindowsError(ERROR_FILE_NOT_FOUND, FileOperation::kOpen);
  }
  return ErrorNumberFromWindowsError(code, FileOperation::kOpen);
}

int Fail(DWORD code, FileOperation operation) {
  last_error = code;
  return ErrorNumberFromWindowsError(code, operation);
}

// A pipe that someone set to PIPE_NOWAIT answers at once with nothing; waiting a moment and
// asking again keeps it from looking like an end or a full disk.
bool IsPipe(HANDLE handle) { return GetFileType(handle) == FILE_TYPE_PIPE; }

HANDLE AsNative(Handle handle) { return reinterpret_cast<HANDLE>(handle); }
Handle FromNative(HANDLE handle) { return reinterpret_cast<Handle>(handle); }

class WindowsEnv final : public Env {
 public:
  int OpenForReading(const char* path, Handle* handle) override {
    // Others may go on appending to the log while it is read.
    const HANDLE file =
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return TranslateOpen(path);
    *handle = FromNative(file);
    return 0;
  }

  int CreateForWriting(const char* path, Handle* handle) override {
    const HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Translate(FileOperation::kCreate);
    *handle = FromNative(file);
    return 0;
  }

  int CreateTemporary(Handle* handle, const char** place) override {
    static char directory[MAX_PATH + 1];
    static char name[MAX_PATH + 1];
    directory[0] = '\0';
    *place = directory;
    const DWORD length = GetTempPathA(sizeof directory, directory);
    if (length == 0) return Translate(FileOperation::kCreate);
    // GetTempFileName needs room for its own 14 characters after the folder.
    if (length >= sizeof directory - 14) {
      directory[0] = '\0';
      return Fail(ERROR_FILENAME_EXCED_RANGE, FileOperation::kCreate);
    }
    const UINT made = GetTempFileNameA(directory, "diz", 0, name);
    const DWORD error = GetLastError();
    // The message names the folder as the user set it, without the separator Windows adds.
    if (length > 1 && directory[length - 1] == '\\' && directory[length - 2] != ':') {
      directory[length - 1] = '\0';
    }
    if (made == 0) return Fail(error, FileOperation::kCreate);
    const HANDLE file = CreateFileA(
        name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const int number = Translate(FileOperation::kCreate);
      DeleteFileA(name);
      return number;
    }
    *handle = FromNative(file);
    return 0;
  }

  Handle StandardStream(Stream stream) override {
    switch (stream) {
      case Stream::kInput:
        return FromNative(GetStdHandle(STD_INPUT_HANDLE));
      case Stream::kOutput:
        return FromNative(GetStdHandle(STD_OUTPUT_HANDLE));
      case Stream::kError:
        break;
    }
    return FromNative(GetStdHandle(STD_ERROR_HANDLE));
  }

  int Read(Handle handle, void* buffer, std::size_t size, std::size_t* count) override {
    const DWORD wanted = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    for (;;) {
      DWORD got = 0;
      if (ReadFile(AsNative(handle), buffer, wanted, &got, nullptr)) {
        *count = got;
        return 0;
      }
      const DWORD error = GetLastError();
      // A pipe whose writer has finished, and some devices at their end, report that as an
      // error; it is the end of the log.
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
        *count = 0;
        return 0;
      }
      if (error == ERROR_NO_DATA && IsPipe(AsNative(handle))) {
        Sleep(1);
        continue;
      }
      return Fail(error, FileOperation::kRead);
    }
  }

  int Write(Handle handle, const void* buffer, std::size_t size) override {
    const auto* from = static_cast<const char*>(buffer);
    while (size > 0) {
      const DWORD part = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
      DWORD put = 0;
      if (!WriteFile(AsNative(handle), from, part, &put, nullptr)) {
        return Translate(FileOperation::kWrite);
      }
      if (put == 0) {
        if (IsPipe(AsNative(handle))) {
          Sleep(1);
          continue;
        }
        return Fail(ERROR_DISK_FULL, FileOperation::kWrite);
      }
      from += put;
      size -= put;
    }
    return 0;
  }

  int Rewind(Handle handle, std::int64_t offset) override {
    LARGE_INTEGER start = {};
    start.QuadPart = offset;
    if (!SetFilePointerEx(AsNative(handle), start, nullptr, FILE_BEGIN)) {
      return Translate(FileOperation::kRead);
    }
    return 0;
  }

  int Close(Handle handle) override {
    if (!CloseHandle(AsNative(handle))) return Translate(FileOperation::kClose);
    return 0;
  }

  bool IsRegularFile(Handle handle, std::int64_t* offset) override {
    if (GetFileType(AsNative(handle)) != FILE_TYPE_DISK) return false;
    LARGE_INTEGER none = {};
    LARGE_INTEGER at = {};
    if (!SetFilePointerEx(AsNative(handle), none, &at, FILE_CURRENT)) return false;
    *offset = at.QuadPart;
    return true;
  }

  bool IsTerminal(Handle handle) override {
    DWORD mode;
    return GetConsoleMode(AsNative(handle), &mode) != 0;
  }

  bool IdentifyFile(Handle handle, FileIdentity* identity) override {
    return IdentifySystemFile(handle, identity);
  }
  bool IdentifyFile(const char* path, FileIdentity* identity) override {
    return IdentifySystemFile(path, identity);
  }

  bool CurrentDirectory(char* buffer, std::size_t size) override {
    const DWORD capacity = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
    const DWORD length = GetCurrentDirectoryA(capacity, buffer);
    return length > 0 && length < capacity;
  }

  // The console ends typed input at a Ctrl-Z that starts a line, once Enter sends the line.
  const char* EndOfInputKeys() override { return "Ctrl-Z and Enter"; }

  const char* Variable(const char* name) override { return std::getenv(name); }

  void Exit(int code) override { ExitProcess(static_cast<UINT>(code)); }

  const char* LastErrorText() override {
    static char text[512];
    if (last_error == 0) return nullptr;
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, last_error, 0, text, sizeof text, nullptr);
    if (length == 0) return nullptr;
    // Windows ends its messages with a full stop and a line break; the caller adds its own.
    DWORD end = length;
    while (end > 0 && (text[end - 1] == '\r' || text[end - 1] == '\n' || text[end - 1] == '.'))
      --end;
    text[end] = '\0';
    return text;
  }

  bool LastFailureWasClosedPipe() override {
    return last_error == ERROR_NO_DATA || last_error == ERROR_BROKEN_PIPE;
  }
};

}  // namespace

Env& SystemEnv() {
  static WindowsEnv env;
  return env;
}

}  // namespace diz
