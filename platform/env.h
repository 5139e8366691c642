// The operating system behind one small interface: files, the standard streams, the terminal's
// character set, the processors, the system's own console calls (NativeConsole, where there are
// any), interruptions and process exit. The rest of the program reaches the system only through an
// Env, so tests can put a fake in its place and make any single operation fail.
//
// Every operation that returns an int returns 0 on success or the tool's error number (2 file not
// found, 3 path not found, 5 access denied, 101 disk full, ...), already translated from the
// system's own code.
#ifndef DIZ10OVA_PLATFORM_ENV_H_
#define DIZ10OVA_PLATFORM_ENV_H_

#include <cstddef>
#include <cstdint>

#include "platform/error_number.h"

namespace diz {

using Handle = std::intptr_t;

// Where Windows differs. Its paths follow its rules (kWindowsPaths): a backslash separates
// folders, blanks at the end of a name are dropped, and a path's bytes are characters (see
// OpenForReading); elsewhere a backslash and a blank are bytes of a file name like any other,
// and file names are UTF-8 by convention. Its console ends input typed at it at a Ctrl-Z that
// starts a line, once Enter sends the line (kEndOfInputKeys).
#ifdef _WIN32
inline constexpr bool kWindowsPaths = true;
inline constexpr char kEndOfInputKeys[] = "Ctrl-Z and Enter";
#else
inline constexpr bool kWindowsPaths = false;
inline constexpr char kEndOfInputKeys[] = "Ctrl-D";
#endif

enum class Stream { kInput, kOutput, kError };

// Which file on disk a handle or a path leads to: the device and the inode on POSIX systems, the
// volume serial number and the file index on Windows. Two names for one file (a hard link, a
// symbolic link, standard output redirected to it) have the same identity.
struct FileIdentity {
  std::uint64_t volume = 0;  // 0 where the system cannot name it (Wine's standard streams)
  std::uint64_t index = 0;
};

// Whether two identities are one file. A volume that could not be named matches any: the index
// alone then decides, and a false match only refuses a bulletin.
inline bool IsSameIdentity(const FileIdentity& a, const FileIdentity& b) {
  return a.index == b.index && (a.volume == b.volume || a.volume == 0 || b.volume == 0);
}

// Where the handle of a file on disk stands: the byte it is at, and the file's size as the
// system gave it then. A size of 0 is that of an empty file, or of one whose bytes the system
// makes as they are read (/proc, sysfs), which is read to its end as a stream is.
struct FilePlace {
  std::int64_t offset = 0;
  std::int64_t size = 0;
};

class NativeConsole;

class Env {
 public:
  virtual ~Env() = default;

  // Opens an existing file for sequential reading from its first byte. On Windows, a path
  // that is UTF-8 names its file in Unicode, and any other path is in the ANSI code page; this
  // holds for every call here that takes a path.
  virtual int OpenForReading(const char* path, Handle* handle) = 0;
  // Opens the file for writing in place, creating it when it is missing, at its first byte; its
  // bytes stay until they are written over or cut off by Truncate. Written in place, a file
  // keeps its owner, its mode and its other names.
  virtual int OpenForWriting(const char* path, Handle* handle) = 0;
  // Takes an exclusive lock on a regular file opened by OpenForWriting, waiting while another
  // process holds it; the lock goes with the close. Another process taking the same lock waits
  // until then; nothing else is kept from the file. Answers 0 without a lock for anything but a
  // regular file, and where the file system has no locks.
  virtual int Lock(Handle handle) = 0;
  // Cuts a regular file opened by OpenForWriting at the byte its handle stands at: the bytes
  // from there on go, those before it stay. Anything else is left as it is.
  virtual int Truncate(Handle handle) = 0;
  // Creates a file with no name, open for writing and reading, gone when the process ends.
  // `place` names where it lives, for the failure message.
  virtual int CreateTemporary(Handle* handle, const char** place) = 0;
  // For a file replaced whole, as the viewer's pictures are: creates a new, empty file for
  // writing beside `path`, named `path` with a suffix of the process's own (its name into
  // `name`, of `size` bytes); Rename then gives it the name `to` in one step, in the place of
  // what had it (a link itself, not the file it leads to). Exists tells whether anything (a
  // file, a folder, a device) is at `path`. Pictures are drawn only where LoadFunctions loads
  // their library; elsewhere these are never asked for, and fail.
  virtual int CreateBeside(const char* /*path*/, char* /*name*/, std::size_t /*size*/,
                           Handle* /*handle*/) {
    return kAccessDenied;
  }
  virtual int Rename(const char* /*from*/, const char* /*to*/) { return kAccessDenied; }
  virtual int Remove(const char* /*path*/) { return kAccessDenied; }
  virtual bool Exists(const char* /*path*/) { return false; }
  virtual Handle StandardStream(Stream stream) = 0;

  // Reads up to `size` bytes; *count is 0 only at the physical end of the file.
  virtual int Read(Handle handle, void* buffer, std::size_t size, std::size_t* count) = 0;
  // Hands over all `size` bytes or fails: a write that stores fewer bytes fails with 101.
  virtual int Write(Handle handle, const void* buffer, std::size_t size) = 0;
  // Moves back to byte `offset` of a file on disk: the first byte of a file opened by
  // CreateTemporary, or of a log read through the buffer, or where standard input stood when the
  // run began, for the box's second pass; or the first byte of a file opened by OpenForWriting,
  // after a look at what it held, for it to be written over.
  virtual int Rewind(Handle handle, std::int64_t offset) = 0;
  virtual int Close(Handle handle) = 0;

  // Reading a file on disk in place, where the system can map one: Map maps up to its first
  // `size` bytes, as far as the file goes, into *view and *count. It returns kNotMappable where the
  // system maps no files, kNoRoom where it has no room for the view now (an address-space limit,
  // too many maps), and kStreamOnly for a file whose size says nothing of its bytes (0, or sysfs's
  // 4096 for a few bytes), which is read as a stream is; nothing is mapped then. A mapped byte the
  // file loses while it is mapped reads as 0, and Unmap of that view then fails as a read would, so
  // a log that shrinks under the reader ends the run with a read error, never with a signal.
  static constexpr int kNotMappable = -1;
  static constexpr int kNoRoom = -2;
  static constexpr int kStreamOnly = -3;
  virtual int Map(Handle /*handle*/, std::size_t /*size*/, const unsigned char** /*view*/,
                  std::size_t* /*count*/) {
    return kNotMappable;
  }
  virtual int Unmap(Handle /*handle*/, const unsigned char* /*view*/, std::size_t /*count*/) {
    return 0;
  }
  // Lets the system drop the whole pages of bytes [view, view + count) of a mapped view that
  // will not be read again; a byte read after it is the file's again. No file operation, it is
  // the one call the threads that walk a mapped log make, each on its own part, so that they,
  // not the process's end, take the map's pages down.
  virtual void DropPages(const unsigned char* /*view*/, std::size_t /*count*/) {}
  // Whether most bytes [view, view + count) of a mapped view are in memory already, so that
  // reading them takes no disk access; true where the system cannot say.
  virtual bool IsResident(const unsigned char* /*view*/, std::size_t /*count*/) { return true; }
  // Brings those bytes into memory now, in order, as the disk reads them fastest; where the
  // system cannot, they come in as they are read. A byte the file no longer holds is left to
  // the reading, which fails as Unmap tells.
  virtual void Preload(const unsigned char* /*view*/, std::size_t /*count*/) {}

  // True for a file on disk, which can be opened again or read again from any byte, with the
  // byte it stands at and its size in *place; false for a pipe, a terminal or a device, whose
  // bytes go by only once.
  virtual bool FileOnDisk(Handle handle, FilePlace* place) = 0;
  // Gives a pipe about to be read a larger buffer, which its writer then fills in fewer turns;
  // anything else, and a system that refuses, is left as it is.
  virtual void WidenPipe(Handle /*handle*/) {}
  virtual bool IsTerminal(Handle handle) = 0;
  // Whether writes to the regular file at `handle` go to its end, as the shell's >> opens it; on
  // Windows, which cannot tell, whether the handle stands past the file's first byte, as cmd's
  // >> leaves it.
  virtual bool IsAppending(Handle /*handle*/) { return false; }

  // The identity of a regular file, open or at `path`; false for anything else (a terminal, a
  // pipe, a device, a folder, a path where nothing is) and where the system cannot say. Only
  // regular files are told apart: writing to the terminal or the device one reads does no harm.
  virtual bool IdentifyFile(Handle /*handle*/, FileIdentity* /*identity*/) { return false; }
  virtual bool IdentifyFile(const char* /*path*/, FileIdentity* /*identity*/) { return false; }
  // The current directory's absolute path into `buffer`, NUL-terminated; false where it does
  // not fit or the system cannot say.
  virtual bool CurrentDirectory(char* /*buffer*/, std::size_t /*size*/) { return false; }
  // Calls each(name, context) for every name in the current directory, where file names tell
  // case apart; false where they do not (Windows) or the directory cannot be read to its end.
  virtual bool ListCurrentDirectory(void (* /*each*/)(const char* name, void* context),
                                    void* /*context*/) {
    return false;
  }
  // The character set a terminal of the user's shows text in, by the name the system gives it
  // ("UTF-8", "IBM437", "CP850"), or nullptr where it cannot say.
  virtual const char* TerminalCodeset() { return nullptr; }
  // The system's own console calls, or nullptr where a terminal is drawn on only through the
  // bytes written to it.
  virtual NativeConsole* SystemConsole() { return nullptr; }
  // What an interruption of the run leaves on the terminal at `handle`: from this call until
  // StopRestoringOnInterrupt, an interruption that ends the process (Ctrl-C; SIGINT, SIGTERM,
  // SIGHUP and SIGQUIT on POSIX systems; Ctrl-Break and closing the console on Windows) first
  // writes it the `size` bytes at `sequences`, or, on a system console that reads no control
  // sequences, sets its colours as taken and puts its cursor at 1-based `column`, `row`; then
  // the process ends as that interruption would have ended it. On POSIX systems a stop (Ctrl-Z,
  // SIGTSTP) writes the same bytes before the process stops, and the `redraw_size` bytes at
  // `redraw` once it goes on. Every byte stays as it is meanwhile. A terminal that takes no
  // output (Ctrl-S) gets what it takes within a short wait, so that the process still ends or
  // stops at once. A signal that the program was started ignoring stays ignored.
  virtual void RestoreOnInterrupt(Handle /*handle*/, const char* /*sequences*/,
                                  std::size_t /*size*/, const char* /*redraw*/,
                                  std::size_t /*redraw_size*/, int /*column*/, int /*row*/) {}
  virtual void StopRestoringOnInterrupt() {}
  // The processors the program may run on at once.
  virtual int ProcessorCount() { return 1; }
  // Loads the shared library of the run-time name `library` ("libansilove.so.1"), which stays
  // loaded until the process ends, and finds its functions `names[0]` to `names[count - 1]`
  // into `functions`, each to be cast back to its own type. Returns nullptr, or the system's
  // words for why the library or a function is not there.
  using LibraryFunction = void (*)();
  virtual const char* LoadFunctions(const char* /*library*/, const char* const* /*names*/,
                                    std::size_t /*count*/, LibraryFunction* /*functions*/) {
    return "this system loads no shared libraries";
  }
  // Runs run(argument) on a thread of its own, with a stack of `stack` bytes, and lets it go:
  // false where the system starts no thread now, and the caller does that work itself.
  virtual bool StartThread(void (* /*run*/)(void*), void* /*argument*/, std::size_t /*stack*/) {
    return false;
  }
  // The value of the environment variable `name`, or nullptr when it is not set.
  virtual const char* Variable(const char* name) = 0;
  [[noreturn]] virtual void Exit(int code) = 0;

  // The system's own words for why the last failed operation failed ("No such file or
  // directory"), or nullptr where it has none.
  virtual const char* LastErrorText() { return nullptr; }
  // Whether the last failed operation was a write to a pipe that no one reads any more.
  virtual bool LastFailureWasClosedPipe() { return false; }
};

// The real operating system.
Env& SystemEnv();

}  // namespace diz

#endif  // DIZ10OVA_PLATFORM_ENV_H_
