#include <windows.h>

#include <charconv>
#include <cstdlib>

#include "platform/cp437.h"
#include "platform/env.h"
#include "platform/error_number.h"
#include "platform/native_console.h"

namespace diz {
namespace {

// The system's code for the last failure, kept for its description.
DWORD last_error = 0;

// The tool's number for the system's code, by default that of the last failed call.
int Fail(FileOperation operation, DWORD code = GetLastError()) {
  last_error = code;
  return ErrorNumberFromWindowsError(code, operation);
}

// A path the configuration gave in UTF-8 (from a file saved as UTF-8 or UTF-16; ASCII is both)
// goes to the system as wide characters, so that any name works whatever the ANSI code page;
// one that is not UTF-8, from a file saved as ANSI, stays in that code page.
bool Widen(const char* path, wchar_t (&wide)[MAX_PATH + 1]) {
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, MAX_PATH + 1) > 0;
}

HANDLE CreatePath(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  wchar_t wide[MAX_PATH + 1];
  return Widen(path, wide) ? CreateFileW(wide, access, share, nullptr, disposition, flags, nullptr)
                           : CreateFileA(path, access, share, nullptr, disposition, flags, nullptr);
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
  wchar_t wide[MAX_PATH + 1];
  const DWORD attributes =
      Widen(directory, wide) ? GetFileAttributesW(wide) : GetFileAttributesA(directory);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int FailOpen(const char* path) {
  const int number = Fail(FileOperation::kOpen);
  return last_error == ERROR_INVALID_NAME && DirectoryPresent(path) ? kFileNotFound : number;
}

bool IsPipe(HANDLE handle) { return GetFileType(handle) == FILE_TYPE_PIPE; }

HANDLE AsNative(Handle handle) { return reinterpret_cast<HANDLE>(handle); }
Handle FromNative(HANDLE handle) { return reinterpret_cast<Handle>(handle); }

bool IdentifyHandle(HANDLE file, FileIdentity* identity) {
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

// Held by every call on the console, and by the handler of an interruption, which the system
// runs on a thread of its own while the program's go on: it then puts the console back and ends
// the process without letting go, so that nothing is drawn after it and no call is cut in two.
SRWLOCK console_lock = SRWLOCK_INIT;

class ConsoleLock {
 public:
  ConsoleLock() { AcquireSRWLockExclusive(&console_lock); }
  ~ConsoleLock() { ReleaseSRWLockExclusive(&console_lock); }
  ConsoleLock(const ConsoleLock&) = delete;
  ConsoleLock& operator=(const ConsoleLock&) = delete;
};

// The Windows console. Text reaches it through WriteConsole as code page 437 bytes, or as their
// Unicode equivalents where the console shows another code page, so the glyphs come out right
// either way. A console that does not read control sequences (before Windows 10) has its
// cursor and colour set with its own calls instead.
class WindowsConsole final : public NativeConsole {
 public:
  Taken Take(Handle handle) override {
    *this = WindowsConsole();
    DWORD mode = 0;
    if (!GetConsoleMode(AsNative(handle), &mode)) return Taken::kNotAConsole;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(AsNative(handle), &info)) return Taken::kUnusable;
    handle_ = AsNative(handle);
#ifdef DIZ10OVA_CONSOLE_WITHOUT_SEQUENCES
    // A test build, which draws as on a console from before Windows 10 whatever this one takes.
    sequences_ = false;
#else
    // A Windows console reads control sequences only when asked to, and older ones refuse.
    sequences_ = (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
                 SetConsoleMode(handle_, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
#endif
    cp437_ = GetConsoleOutputCP() == 437;
    attributes_ = info.wAttributes;
    return Taken::kYes;
  }

  bool ReadsSequences() override { return sequences_; }

  bool Write(const char* bytes, std::size_t length) override {
    const ConsoleLock lock;
    return WriteHeld(bytes, length);
  }

  bool Clear() override {
    const ConsoleLock lock;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(handle_, &info)) return false;
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    const COORD home = {0, 0};
    DWORD done = 0;
    return FillConsoleOutputCharacterA(handle_, ' ', cells, home, &done) &&
           FillConsoleOutputAttribute(handle_, info.wAttributes, cells, home, &done) &&
           SetConsoleCursorPosition(handle_, home);
  }

  bool MoveTo(int column, int row) override {
    const ConsoleLock lock;
    return MoveToHeld(column, row);
  }

  // The PC colour numbers are the console's own attributes: the foreground in the low four
  // bits, the background in the next four.
  bool SetForeground(int colour) override {
    const ConsoleLock lock;
    const WORD background = attributes_ & 0xFFF0;
    return SetConsoleTextAttribute(handle_, static_cast<WORD>(background | (colour & 0x0F))) != 0;
  }

  bool RestoreColours() override {
    const ConsoleLock lock;
    return RestoreColoursHeld();
  }

  // With the lock held: the console as the sequences, or where it reads none its own calls,
  // leave it.
  void LeaveHeld(const char* sequences, std::size_t size, int column, int row) {
    if (sequences_) {
      (void)WriteHeld(sequences, size);
      return;
    }
    (void)RestoreColoursHeld();
    (void)MoveToHeld(column, row);
  }

 private:
  bool WriteHeld(const char* bytes, std::size_t length) {
    wchar_t wide[512];
    while (length > 0) {
      const DWORD part = static_cast<DWORD>(length < 512 ? length : 512);
      DWORD written = 0;
      if (cp437_) {
        if (!WriteConsoleA(handle_, bytes, part, &written, nullptr)) return false;
      } else {
        for (DWORD k = 0; k < part; ++k) {
          const auto byte = static_cast<unsigned char>(bytes[k]);
          wide[k] = static_cast<wchar_t>(byte < 0x80 ? byte : Cp437Glyph(byte));
        }
        if (!WriteConsoleW(handle_, wide, part, &written, nullptr)) return false;
      }
      if (written == 0 || written > part) return false;
      bytes += written;
      length -= written;
    }
    return true;
  }

  bool MoveToHeld(int column, int row) {
    const COORD place = {static_cast<SHORT>(column - 1), static_cast<SHORT>(row - 1)};
    return SetConsoleCursorPosition(handle_, place) != 0;
  }

  bool RestoreColoursHeld() { return SetConsoleTextAttribute(handle_, attributes_) != 0; }

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  bool sequences_ = false;
  bool cp437_ = false;
  WORD attributes_ = 0;  // as the program found them: the background and the usual foreground
};

// What an interruption puts back on the console, while the progress box is up; read and
// written with the console's lock held.
struct ConsoleLeave {
  WindowsConsole* console = nullptr;
  const char* sequences = nullptr;
  std::size_t size = 0;
  int column = 1;
  int row = 1;
};
ConsoleLeave console_leave;

// Ctrl-C, Ctrl-Break and closing the console are told to the process through this handler,
// installed only while the box is up. It puts the console back and ends the process as the
// system's own handler would have, with STATUS_CONTROL_C_EXIT; a Ctrl-C that the process was
// started ignoring reaches no handler at all, so it stays ignored.
BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  AcquireSRWLockExclusive(&console_lock);
  const ConsoleLeave leave = console_leave;
  if (leave.console == nullptr) {
    // The box went away while this was on its way: the system ends the process as usual.
    ReleaseSRWLockExclusive(&console_lock);
    return FALSE;
  }
  leave.console->LeaveHeld(leave.sequences, leave.size, leave.column, leave.row);
  ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

class WindowsEnv final : public Env {
 public:
  int OpenForReading(const char* path, Handle* handle) override {
    // Others may go on appending to the log while it is read.
    const HANDLE file =
        CreatePath(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                   OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
    if (file == INVALID_HANDLE_VALUE) return FailOpen(path);
    *handle = FromNative(file);
    return 0;
  }

  int OpenForWriting(const char* path, Handle* handle) override {
    // Shared for writing, so that a second run opens it too and waits at the lock; opened for
    // reading, so that what it holds is looked at through the handle that holds the lock.
    const HANDLE file =
        CreatePath(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                   OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    if (file == INVALID_HANDLE_VALUE) return Fail(FileOperation::kCreate);
    *handle = FromNative(file);
    return 0;
  }

  // The byte locked lies far past any bulletin's end: a lock on Windows keeps every other handle
  // from the bytes it covers, and the BBS must still be able to show the file.
  int Lock(Handle handle) override {
    if (GetFileType(AsNative(handle)) != FILE_TYPE_DISK) return 0;
    OVERLAPPED place = {};
    place.Offset = 0xFFFFFFFE;
    place.OffsetHigh = 0x7FFFFFFF;
    if (LockFileEx(AsNative(handle), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &place)) return 0;
    const DWORD error = GetLastError();
    if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) return 0;
    return Fail(FileOperation::kCreate, error);
  }

  int Truncate(Handle handle) override {
    if (GetFileType(AsNative(handle)) != FILE_TYPE_DISK) return 0;
    if (!SetEndOfFile(AsNative(handle))) return Fail(FileOperation::kWrite);
    return 0;
  }

  int CreateTemporary(Handle* handle, const char** place) override {
    static char directory[MAX_PATH + 1];
    static char name[MAX_PATH + 1];
    directory[0] = '\0';
    *place = directory;
    const DWORD length = GetTempPathA(sizeof directory, directory);
    if (length == 0) return Fail(FileOperation::kCreate);
    // GetTempFileName needs room for its own 14 characters after the folder.
    if (length >= sizeof directory - 14) {
      directory[0] = '\0';
      return Fail(FileOperation::kCreate, ERROR_FILENAME_EXCED_RANGE);
    }
    const UINT made = GetTempFileNameA(directory, "diz", 0, name);
    const DWORD error = GetLastError();
    // The message names the folder as the user set it, without the separator Windows adds.
    if (length > 1 && directory[length - 1] == '\\' && directory[length - 2] != ':') {
      directory[length - 1] = '\0';
    }
    if (made == 0) return Fail(FileOperation::kCreate, error);
    const HANDLE file = CreateFileA(
        name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const int number = Fail(FileOperation::kCreate);
      DeleteFileA(name);
      return number;
    }
    *handle = FromNative(file);
    return 0;
  }

  Handle StandardStream(Stream stream) override {
    constexpr DWORD kStreams[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    return FromNative(GetStdHandle(kStreams[static_cast<int>(stream)]));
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
      // A pipe that someone set to PIPE_NOWAIT answers at once with nothing; waiting a moment
      // and asking again keeps it from looking like an end.
      if (error == ERROR_NO_DATA && IsPipe(AsNative(handle))) {
        Sleep(1);
        continue;
      }
      return Fail(FileOperation::kRead, error);
    }
  }

  int Write(Handle handle, const void* buffer, std::size_t size) override {
    const auto* from = static_cast<const char*>(buffer);
    while (size > 0) {
      const DWORD part = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
      DWORD put = 0;
      if (!WriteFile(AsNative(handle), from, part, &put, nullptr)) {
        return Fail(FileOperation::kWrite);
      }
      if (put == 0) {
        // A full PIPE_NOWAIT pipe takes nothing at once: waited out as in Read, not taken for
        // a full disk.
        if (IsPipe(AsNative(handle))) {
          Sleep(1);
          continue;
        }
        return Fail(FileOperation::kWrite, ERROR_DISK_FULL);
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
      return Fail(FileOperation::kRead);
    }
    return 0;
  }

  int Close(Handle handle) override {
    if (!CloseHandle(AsNative(handle))) return Fail(FileOperation::kClose);
    return 0;
  }

  bool FileOnDisk(Handle handle, FilePlace* place) override {
    if (GetFileType(AsNative(handle)) != FILE_TYPE_DISK) return false;
    LARGE_INTEGER none = {};
    LARGE_INTEGER at = {};
    LARGE_INTEGER size = {};
    if (!SetFilePointerEx(AsNative(handle), none, &at, FILE_CURRENT)) return false;
    if (!GetFileSizeEx(AsNative(handle), &size)) return false;
    place->offset = at.QuadPart;
    place->size = size.QuadPart;
    return true;
  }

  bool IsTerminal(Handle handle) override {
    DWORD mode;
    return GetConsoleMode(AsNative(handle), &mode) != 0;
  }

  bool IsAppending(Handle handle) override {
    FilePlace place;
    return FileOnDisk(handle, &place) && place.offset > 0;
  }

  bool IdentifyFile(Handle handle, FileIdentity* identity) override {
    return IdentifyHandle(AsNative(handle), identity);
  }
  bool IdentifyFile(const char* path, FileIdentity* identity) override {
    // Opened for no access at all, only to be asked which file it is.
    const HANDLE file = CreatePath(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool identified = IdentifyHandle(file, identity);
    CloseHandle(file);
    return identified;
  }

  bool CurrentDirectory(char* buffer, std::size_t size) override {
    const DWORD capacity = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
    const DWORD length = GetCurrentDirectoryA(capacity, buffer);
    return length > 0 && length < capacity;
  }

  // The console's output code page, by the name a locale would give it.
  const char* TerminalCodeset() override {
    static char name[16] = "CP";
    const UINT page = GetConsoleOutputCP();
    if (page == CP_UTF8) return "UTF-8";
    *std::to_chars(name + 2, name + sizeof name - 1, page).ptr = '\0';
    return name;
  }

  NativeConsole* SystemConsole() override { return &console_; }

  // The box is drawn on Windows only where the console was taken, so it is the console that
  // is put back.
  // Windows has no stop, so nothing is ever drawn again.
  void RestoreOnInterrupt(Handle /*handle*/, const char* sequences, std::size_t size,
                          const char* /*redraw*/, std::size_t /*redraw_size*/, int column,
                          int row) override {
    {
      const ConsoleLock lock;
      console_leave = {&console_, sequences, size, column, row};
    }
    if (!handling_control_) handling_control_ = SetConsoleCtrlHandler(OnConsoleControl, TRUE) != 0;
  }

  void StopRestoringOnInterrupt() override {
    if (handling_control_ && SetConsoleCtrlHandler(OnConsoleControl, FALSE) != 0) {
      handling_control_ = false;
    }
    const ConsoleLock lock;
    console_leave = ConsoleLeave();
  }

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

 private:
  WindowsConsole console_;
  bool handling_control_ = false;
};

}  // namespace

Env& SystemEnv() {
  static WindowsEnv env;
  return env;
}

}  // namespace diz
