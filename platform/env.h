// The operating system behind one small interface: files, the standard streams and process exit.
// Everything else in the program reaches the system through an Env, so tests can put a fake in
// its place and make any single operation fail.
//
// Every operation returns 0 on success or the tool's error number (2 file not found, 3 path not
// found, 5 access denied, 101 disk full, ...), already translated from the system's own code.
#ifndef DIZ10OVA_PLATFORM_ENV_H_
#define DIZ10OVA_PLATFORM_ENV_H_

#include <cstddef>
#include <cstdint>

namespace diz {

using Handle = std::intptr_t;

enum class Stream { kInput, kOutput, kError };

class Env {
 public:
  virtual ~Env() = default;

  // Opens an existing file for sequential reading from its first byte.
  virtual int OpenForReading(const char* path, Handle* handle) = 0;
  // Creates the file, or truncates it when it exists, for writing.
  virtual int CreateForWriting(const char* path, Handle* handle) = 0;
  // Creates a file with no name, open for writing and reading, gone when the process ends.
  // `place` names where it lives, for the failure message.
  virtual int CreateTemporary(Handle* handle, const char** place) = 0;
  virtual Handle StandardStream(Stream stream) = 0;

  // Reads up to `size` bytes; *count is 0 only at the physical end of the file.
  virtual int Read(Handle handle, void* buffer, std::size_t size, std::size_t* count) = 0;
  // Hands over all `size` bytes or fails: a write that stores fewer bytes fails with 101.
  virtual int Write(Handle handle, const void* buffer, std::size_t size) = 0;
  // Moves back to the first byte of a file opened by CreateTemporary.
  virtual int Rewind(Handle handle) = 0;
  virtual int Close(Handle handle) = 0;

  // True for a file on disk, which can be opened again from its first byte; false for a pipe,
  // a terminal or a device, whose bytes go by only once.
  virtual bool IsRegularFile(Handle handle) = 0;
  virtual bool IsTerminal(Handle handle) = 0;
  [[noreturn]] virtual void Exit(int code) = 0;
};

// The real operating system.
Env& SystemEnv();

}  // namespace diz

#endif  // DIZ10OVA_PLATFORM_ENV_H_
