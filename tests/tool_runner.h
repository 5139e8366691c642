// Runs the built diz10ova in a temporary directory of its own, with chosen files, standard
// input and standard output, and collects what it wrote and how it ended.
#ifndef DIZ10OVA_TESTS_TOOL_RUNNER_H_
#define DIZ10OVA_TESTS_TOOL_RUNNER_H_

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace diz {

struct ToolResult {
  int exitCode = -1;  // -1 when the tool was killed, e.g. after the time limit
  bool timedOut = false;
  std::string standardOutput;
  std::string standardError;
};

struct ToolOptions {
  // Bytes fed through a pipe as standard input; without them standard input is /dev/null.
  std::optional<std::string> inputPipe;
  // The pipe is filled with all of inputPipe and closed before the tool starts, so that the
  // tool's reads of it come out the same on every run; the bytes must fit in a pipe (1 MiB).
  bool inputPipeFilledFirst = false;
  // A file (relative to the sandbox, or absolute) opened as standard input instead.
  std::string inputFile;
  // A file standard output goes to instead of being collected, such as "/dev/full"; it is
  // truncated first, as the shell's > does, or appended to with `outputAppends`, as >> does.
  std::string outputFile;
  bool outputAppends = false;
  // The same for standard error; the same file as outputFile makes it standard output, as the
  // shell's 2>&1 does.
  std::string errorFile;
  // A folder of the sandbox to start the tool in, instead of the sandbox itself.
  std::string folder;
  int timeoutSeconds = 60;
  // Command-line arguments after the program name; the tool must ignore them.
  std::vector<std::string> arguments;
  // Another build of the tool to run instead of the one under test, such as a test build; it
  // goes through the same launcher.
  std::string executable;
  // Variables added to the tool's environment, as NAME=value.
  std::vector<std::string> environment;
};

// The tool the end-to-end tests run: the one built beside the tests, or DIZ10OVA_TOOL when set
// (a cross-built one, say), made absolute, since every run starts in a folder of its own.
// DIZ10OVA_TOOL_LAUNCHER, when set, is a command line split at spaces that runs it (an emulator
// such as wine64 or qemu-aarch64); its program is looked up on PATH, and a Wine launcher also
// in /usr/lib/wine, where Debian puts it.
std::string ToolUnderTest();
bool ToolIsLaunched();
// The launcher's words, its program resolved, then the tool: the command line of one run.
std::vector<std::string> ToolCommand(const std::string& tool);
// What is wrong with the tool or the launcher named, such as a file that does not exist;
// empty when both can be run. Checked once before the tests start.
std::string ToolProblem();
// Whether the tool under test is the Windows build, for cases that only a POSIX system has.
bool ToolIsWindows();

class ToolSandbox {
 public:
  ToolSandbox();
  ~ToolSandbox();
  ToolSandbox(const ToolSandbox&) = delete;
  ToolSandbox& operator=(const ToolSandbox&) = delete;

  const std::string& dir() const { return dir_; }
  std::string PathOf(const std::string& name) const { return dir_ + "/" + name; }
  // The folder as the tool names it: its real path, under Wine on the drive Z: that Wine
  // gives the root.
  std::string DirAsToolSees() const;
  void WriteFile(const std::string& name, const std::string& bytes) const;
  std::string ReadFile(const std::string& name) const;
  bool Exists(const std::string& name) const;
  // Every regular file directly in the folder, by name, with its bytes.
  std::map<std::string, std::string> Files() const;
  void MakeDirectory(const std::string& name) const;

  // Writes diz10ova.CNF with the two paths, each ended by CR LF.
  void WriteConfig(const std::string& log_path, const std::string& bulletin_path) const;

  ToolResult Run(const ToolOptions& options = {}) const;

 private:
  std::string dir_;
};

}  // namespace diz

#endif  // DIZ10OVA_TESTS_TOOL_RUNNER_H_
