#include <windows.h>

#include "platform/env.h"
#include "platform/error_number.h"

namespace diz {
namespace {

int Translate(FileOperation operation) {
  return ErrorNumberFromWindowsError(GetLastError(), operation);
}

HANDLE AsNative(Handle handle) { return reinterpret_cast<HANDLE>(handle); }
Handle FromNative(HANDLE handle) { return reinterpret_cast<Handle>(handle); }

class WindowsEnv final : public Env {
 public:
  int OpenForReading(const char* path, Handle* handle) override {
    // Others may go on appending to the log while it is read.
    const HANDLE file =
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Translate(FileOperation::kOpen);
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
    *place = directory;
    const DWORD length = GetTempPathA(sizeof directory, directory);
    if (length == 0 || length > sizeof directory) return Translate(FileOperation::kCreate);
    if (GetTempFileNameA(directory, "diz", 0, name) == 0) return Translate(FileOperation::kCreate);
    const HANDLE file = CreateFileA(
        name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const int error = Translate(FileOperation::kCreate);
      DeleteFileA(name);
      return error;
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
    DWORD got = 0;
    if (!ReadFile(AsNative(handle), buffer, wanted, &got, nullptr)) {
      // A pipe whose writer has finished reports that as an error; it is the end of the log.
      if (GetLastError() == ERROR_BROKEN_PIPE) {
        *count = 0;
        return 0;
      }
      return Translate(FileOperation::kRead);
    }
    *count = got;
    return 0;
  }

  int Write(Handle handle, const void* buffer, std::size_t size) override {
    const auto* from = static_cast<const char*>(buffer);
    while (size > 0) {
      const DWORD part = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
      DWORD put = 0;
      if (!WriteFile(AsNative(handle), from, part, &put, nullptr)) {
        return Translate(FileOperation::kWrite);
      }
      if (put == 0) return ErrorNumberFromWindowsError(ERROR_DISK_FULL, FileOperation::kWrite);
      from += put;
      size -= put;
    }
    return 0;
  }

  int Rewind(Handle handle) override {
    LARGE_INTEGER start = {};
    if (!SetFilePointerEx(AsNative(handle), start, nullptr, FILE_BEGIN)) {
      return Translate(FileOperation::kRead);
    }
    return 0;
  }

  int Close(Handle handle) override {
    if (!CloseHandle(AsNative(handle))) return Translate(FileOperation::kClose);
    return 0;
  }

  bool IsRegularFile(Handle handle) override {
    return GetFileType(AsNative(handle)) == FILE_TYPE_DISK;
  }

  bool IsTerminal(Handle handle) override {
    DWORD mode;
    return GetConsoleMode(AsNative(handle), &mode) != 0;
  }

  void Exit(int code) override { ExitProcess(static_cast<UINT>(code)); }
};

}  // namespace

Env& SystemEnv() {
  static WindowsEnv env;
  return env;
}

}  // namespace diz
