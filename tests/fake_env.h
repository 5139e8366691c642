// An Env that keeps its files in memory, so a test can see every byte written, make any single
// operation fail with a chosen error number, and catch the program's exit as an exception.
#ifndef DIZ10OVA_TESTS_FAKE_ENV_H_
#define DIZ10OVA_TESTS_FAKE_ENV_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/env.h"
#include "platform/native_console.h"

namespace diz {

// Thrown by FakeEnv::Exit in place of ending the process.
struct ExitCalled {
  int code;
};

// A system console that notes each call in `calls` ("clear", "move 21 2", "foreground 4",
// "restore", "write " and the bytes), one per line, and can fail any one kind of call.
class FakeNativeConsole : public NativeConsole {
 public:
  // What Take answers, for any handle.
  Taken taken = Taken::kYes;
  bool readsSequences = false;
  // The call that fails, by the first word of its note ("write", "move", ...); empty for none.
  std::string failing;
  std::string calls;
  Handle takenHandle = -1;

  Taken Take(Handle handle) override;
  bool ReadsSequences() override { return readsSequences; }
  bool Write(const char* bytes, std::size_t length) override;
  bool Clear() override { return Note("clear"); }
  bool MoveTo(int column, int row) override;
  bool SetForeground(int colour) override;
  bool RestoreColours() override { return Note("restore"); }

 private:
  bool Note(const std::string& call);
};

class FakeEnv : public Env {
 public:
  // Files by path. A path missing here does not exist (kFileNotFound on open).
  std::map<std::string, std::string> files;
  std::string standardInput;
  bool standardInputIsRegular = false;
  std::string standardOutput;
  std::string standardError;
  bool standardErrorIsTerminal = false;
  bool standardInputIsTerminal = false;
  bool standardOutputIsTerminal = false;
  // The terminal's character set, as TerminalCodeset answers it; empty where it cannot say.
  std::string terminalCodeset;
  // What SystemConsole hands out: none, as on systems whose terminals read control sequences.
  NativeConsole* systemConsole = nullptr;
  // The file of `files` that standard input or output is, for its identity only: the bytes
  // still come from standardInput and go to standardOutput. Empty for no file.
  std::string standardInputIs;
  std::string standardOutputIs;
  // Whether standard output is appended to, as the shell's >> opens it.
  bool standardOutputAppends = false;
  std::string currentDirectory = "/fake-cwd";
  // The environment variables the program can see.
  std::map<std::string, std::string> variables;
  // The Env that loads shared libraries for LoadFunctions: none, and every load fails with
  // `libraryFailure`, by default the loader's words where the library is not installed;
  // SystemEnv() for a picture drawn in memory.
  Env* libraries = nullptr;
  std::string libraryFailure;

  // At most this many bytes per Read, to put buffer ends anywhere a test wants.
  std::size_t readChunk = static_cast<std::size_t>(-1);
  // Fails the named operation ("open", "create", "lock", "truncate", "read", "write", "close",
  // "temporary", "rewind", "map", "unmap", "rename", "remove") on `path` ("" for the standard
  // streams, "temporary" for the temporary file, the name given for a rename) with `number`,
  // after it has succeeded `after` times. Any other name throws std::invalid_argument, so that a
  // misspelt operation cannot leave a test failing nothing. CreateBeside's file is `path`.new,
  // and its create is that name's.
  void FailOn(const std::string& operation, const std::string& path, int number, int after = 0);

  // Files opened by path, and standard input where it is regular, can be mapped (Map) as well
  // as read, each view a copy of its own; off, Map answers kNotMappable and the program reads
  // them, as on a system that maps no files.
  bool mapsFiles = false;
  // After the `shrinkAfterMap`-th map (0: never), the file mapped loses every byte, as a log
  // cut to nothing under the reader: its windows read as zeros from then on, even while
  // another thread reads them, later maps find its end, and Unmap of each of those windows
  // fails with kReadFault, as the system reports the loss.
  int shrinkAfterMap = 0;
  // After the `cutAfter`-th read or map (0: never) of `cutFile` ("" for standard input), the
  // file keeps only its first `cutTo` bytes, as a log cut by `truncate -s` under the reader:
  // the bytes of its map past that read as zeros, and Unmap of a map that lost a whole page
  // fails with kReadFault, as the system reports the loss. `cutMet` tells whether the reading met
  // the cut: a read or map of a handle opened before it gave fewer bytes than the whole file would
  // have, or one of those windows was unmapped.
  std::string cutFile = "XFER.LOG";
  int cutAfter = 0;
  std::size_t cutTo = 0;
  bool cutMet = false;
  // The reads and maps of `cutFile` so far.
  int cutFileCalls = 0;
  // Windows mapped and not yet unmapped, and the most of them at any one time.
  int mappedViews = 0;
  int mostMappedViews = 0;
  // What IsResident answers, and the bytes Preload was asked to bring in.
  bool resident = true;
  std::size_t preloadedBytes = 0;
  // What ProcessorCount answers: more than 1 walks a mapped log on that many threads.
  int processors = 1;
  // How many more threads StartThread starts before it fails, as where the system has no
  // room for another stack; each is a real thread.
  int threadsThatStart = 1 << 20;
  // The most bytes mapped at once: a Map that would pass it answers kNoRoom, as the system does
  // under an address-space limit.
  std::size_t mapRoom = static_cast<std::size_t>(-1);

  // Once a file written through this env holds `diskSpace` bytes, a write past its end gives
  // kDiskWriteError, as on a full disk; only the bytes that fitted are kept. Bytes written over
  // those it holds take no more room.
  std::size_t diskSpace = static_cast<std::size_t>(-1);

  // Called as Lock takes its lock, in the place of another process that held it until then:
  // what it leaves in the files is what the program finds under the lock.
  std::function<void(FakeEnv&)> whileLockWaited;
  // Writes and cuts to a named file made while its handle held no lock.
  int unlockedChanges = 0;

  // What an interruption would put back on the terminal, as RestoreOnInterrupt was told, until
  // StopRestoringOnInterrupt; empty while an interruption would touch nothing.
  struct InterruptRestore {
    Handle handle = -1;
    std::string sequences;
    std::string redraw;  // what a stop's end draws
    int column = 0;
    int row = 0;
    bool operator==(const InterruptRestore&) const = default;
  };
  std::optional<InterruptRestore> onInterrupt;

  // The temporary file's contents, once one was made.
  std::string temporary;
  int closedHandles = 0;

  int OpenForReading(const char* path, Handle* handle) override;
  int OpenForWriting(const char* path, Handle* handle) override;
  int Lock(Handle handle) override;
  int Truncate(Handle handle) override;
  int CreateTemporary(Handle* handle, const char** place) override;
  int CreateBeside(const char* path, char* name, std::size_t size, Handle* handle) override;
  int Rename(const char* from, const char* to) override;
  int Remove(const char* path) override;
  bool Exists(const char* path) override { return files.count(path) != 0; }
  Handle StandardStream(Stream stream) override;
  int Read(Handle handle, void* buffer, std::size_t size, std::size_t* count) override;
  int Write(Handle handle, const void* buffer, std::size_t size) override;
  int Rewind(Handle handle, std::int64_t offset) override;
  int Close(Handle handle) override;
  int Map(Handle handle, std::size_t size, const unsigned char** view, std::size_t* count) override;
  int Unmap(Handle handle, const unsigned char* view, std::size_t count) override;
  bool FileOnDisk(Handle handle, FilePlace* place) override;
  bool IsTerminal(Handle handle) override;
  bool IdentifyFile(Handle handle, FileIdentity* identity) override;
  bool IdentifyFile(const char* path, FileIdentity* identity) override;
  bool IsAppending(Handle handle) override;
  bool CurrentDirectory(char* buffer, std::size_t size) override;
  // Lists the files whose paths name no folder.
  bool ListCurrentDirectory(void (*each)(const char* name, void* context), void* context) override;
  const char* TerminalCodeset() override;
  NativeConsole* SystemConsole() override { return systemConsole; }
  void RestoreOnInterrupt(Handle handle, const char* sequences, std::size_t size,
                          const char* redraw, std::size_t redraw_size, int column,
                          int row) override;
  void StopRestoringOnInterrupt() override { onInterrupt.reset(); }
  const char* Variable(const char* name) override;
  const char* LoadFunctions(const char* library, const char* const* names, std::size_t count,
                            LibraryFunction* functions) override;
  int ProcessorCount() override { return processors; }
  bool StartThread(void (*run)(void*), void* argument, std::size_t stack) override;
  bool IsResident(const unsigned char* /*view*/, std::size_t /*count*/) override {
    return resident;
  }
  void Preload(const unsigned char* /*view*/, std::size_t count) override {
    preloadedBytes += count;
  }
  [[noreturn]] void Exit(int code) override;

 private:
  struct Open {
    std::string path;  // "" for a standard stream, "temporary" for the temporary file
    Stream stream = Stream::kInput;
    std::size_t position = 0;
    bool locked = false;
    bool cutUnder = false;  // open when its file was cut
  };
  struct Fault {
    int number;
    int after;
  };

  int Injected(const std::string& operation, const std::string& path);
  // Counts a read or map of `cutFile` on `open`, cutting the file when its turn has come; and
  // notes whether `got` bytes from `at` on, of `wanted`, were fewer than the whole file had.
  void CountForCut(const Open& open);
  void NoteIfCut(const Open& open, std::size_t at, std::size_t wanted, std::size_t got);
  std::string& Contents(const Open& open);

  std::map<Handle, Open> open_;
  std::map<std::string, Fault> faults_;
  std::map<std::string, std::uint64_t> identities_;
  std::uint64_t next_identity_ = 1;
  // Each mapped window is a copy of its bytes, gone when it is unmapped, so that a read past
  // its end or after its unmapping is caught as a bad access, as it would be on the system.
  struct View {
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t count = 0;
    bool lost = false;  // the file shrank under it
    std::string path;
  };
  std::string uncut_;  // cutFile's bytes before the cut
  std::map<const unsigned char*, View> views_;
  int maps_ = 0;
  std::size_t mapped_bytes_ = 0;
  Handle next_ = 100;
};

}  // namespace diz

#endif  // DIZ10OVA_TESTS_FAKE_ENV_H_
