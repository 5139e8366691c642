// The fault-injection tests' build of the tool: the run of app/main.cpp over an Env that hands
// every call to the system's (which in this build carries the file hook of tests/fault_seam.cpp)
// but answers one question as the test that starts it chooses, through its environment:
//   DIZ10OVA_SEAM_TERMINAL=1       standard error counts as a terminal: the box is drawn on it,
//                                  and the log is read in two passes
// so that those runs need no pseudo-terminal around them.
#include <cstdlib>
#include <cstring>

#include "app/command_line.h"
#include "app/run.h"
#include "platform/env.h"

namespace {

bool IsOn(diz::Env& env, const char* name) {
  const char* setting = env.Variable(name);
  return setting != nullptr && std::strcmp(setting, "1") == 0;
}

// Every method is passed on, the ones with a default in Env too: one left out would answer that
// default instead of the system's, and the run would take another path than the shipped tool's.
class FaultToolEnv final : public diz::Env {
 public:
  explicit FaultToolEnv(diz::Env& system)
      : system_(system), standard_error_is_terminal_(IsOn(system, "DIZ10OVA_SEAM_TERMINAL")) {}

  bool IsTerminal(diz::Handle handle) override {
    if (standard_error_is_terminal_ && handle == system_.StandardStream(diz::Stream::kError)) {
      return true;
    }
    return system_.IsTerminal(handle);
  }
  int OpenForReading(const char* path, diz::Handle* handle) override {
    return system_.OpenForReading(path, handle);
  }
  int OpenForWriting(const char* path, diz::Handle* handle) override {
    return system_.OpenForWriting(path, handle);
  }
  int Lock(diz::Handle handle) override { return system_.Lock(handle); }
  int Truncate(diz::Handle handle) override { return system_.Truncate(handle); }
  int CreateTemporary(diz::Handle* handle, const char** place) override {
    return system_.CreateTemporary(handle, place);
  }
  int CreateBeside(const char* path, char* name, std::size_t size, diz::Handle* handle) override {
    return system_.CreateBeside(path, name, size, handle);
  }
  int Rename(const char* from, const char* to) override { return system_.Rename(from, to); }
  int Remove(const char* path) override { return system_.Remove(path); }
  bool Exists(const char* path) override { return system_.Exists(path); }
  diz::Handle StandardStream(diz::Stream stream) override { return system_.StandardStream(stream); }
  int Read(diz::Handle handle, void* buffer, std::size_t size, std::size_t* count) override {
    return system_.Read(handle, buffer, size, count);
  }
  int Write(diz::Handle handle, const void* buffer, std::size_t size) override {
    return system_.Write(handle, buffer, size);
  }
  int Rewind(diz::Handle handle, std::int64_t offset) override {
    return system_.Rewind(handle, offset);
  }
  int Close(diz::Handle handle) override { return system_.Close(handle); }
  int Map(diz::Handle handle, std::size_t size, const unsigned char** view,
          std::size_t* count) override {
    return system_.Map(handle, size, view, count);
  }
  int Unmap(diz::Handle handle, const unsigned char* view, std::size_t count) override {
    return system_.Unmap(handle, view, count);
  }
  bool FileOnDisk(diz::Handle handle, diz::FilePlace* place) override {
    return system_.FileOnDisk(handle, place);
  }
  void WidenPipe(diz::Handle handle) override { system_.WidenPipe(handle); }
  void DropPages(const unsigned char* view, std::size_t count) override {
    system_.DropPages(view, count);
  }
  bool IsResident(const unsigned char* view, std::size_t count) override {
    return system_.IsResident(view, count);
  }
  void Preload(const unsigned char* view, std::size_t count) override {
    system_.Preload(view, count);
  }
  bool IdentifyFile(diz::Handle handle, diz::FileIdentity* identity) override {
    return system_.IdentifyFile(handle, identity);
  }
  bool IdentifyFile(const char* path, diz::FileIdentity* identity) override {
    return system_.IdentifyFile(path, identity);
  }
  bool CurrentDirectory(char* buffer, std::size_t size) override {
    return system_.CurrentDirectory(buffer, size);
  }
  const char* TerminalCodeset() override { return system_.TerminalCodeset(); }
  diz::NativeConsole* SystemConsole() override { return system_.SystemConsole(); }
  void RestoreOnInterrupt(diz::Handle handle, const char* sequences, std::size_t size,
                          const char* redraw, std::size_t redraw_size, int column,
                          int row) override {
    system_.RestoreOnInterrupt(handle, sequences, size, redraw, redraw_size, column, row);
  }
  void StopRestoringOnInterrupt() override { system_.StopRestoringOnInterrupt(); }
  int ProcessorCount() override { return system_.ProcessorCount(); }
  const char* LoadFunctions(const char* library, const char* const* names, std::size_t count,
                            LibraryFunction* functions) override {
    return system_.LoadFunctions(library, names, count, functions);
  }
  bool StartThread(void (*run)(void*), void* argument, std::size_t stack) override {
    return system_.StartThread(run, argument, stack);
  }
  const char* Variable(const char* name) override { return system_.Variable(name); }
  [[noreturn]] void Exit(int code) override {
    system_.Exit(code);
    std::abort();  // never reached, but a virtual call is not known to end the process
  }
  const char* LastErrorText() override { return system_.LastErrorText(); }
  bool LastFailureWasClosedPipe() override { return system_.LastFailureWasClosedPipe(); }

 private:
  diz::Env& system_;
  const bool standard_error_is_terminal_;
};

// Statics, as in app/main.cpp: the run state is too large for the stack, and the run ends the
// process, threads and all, so both live exactly as long as it does.
diz::RunState state;

}  // namespace

int main(int argc, char** argv) {
  static FaultToolEnv env(diz::SystemEnv());
  diz::AnswerCommandLine(env, argc, argv);
  diz::Run(env, state);
}
