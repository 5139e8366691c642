#include "tool_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace diz {

ToolSandbox::ToolSandbox() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/diz10ova-test.XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
}

ToolSandbox::~ToolSandbox() {
  std::error_code ignored;
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(dir_, ignored);
}

void ToolSandbox::WriteFile(const std::string& name, const std::string& bytes) const {
  std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + name);
}

std::string ToolSandbox::ReadFile(const std::string& name) const {
  std::ifstream in(PathOf(name), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + name);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string ToolSandbox::DirAsToolSees() const {
  std::string dir = std::filesystem::canonical(dir_).string();
  if (!ToolIsWindows()) return dir;
  for (char& c : dir) {
    if (c == '/') c = '\\';
  }
  return "Z:" + dir;
}

bool ToolSandbox::Exists(const std::string& name) const {
  return std::filesystem::exists(PathOf(name));
}

std::map<std::string, std::string> ToolSandbox::Files() const {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    if (!entry.is_regular_file() || entry.is_symlink()) continue;
    const std::string name = entry.path().filename().string();
    files[name] = ReadFile(name);
  }
  return files;
}

void ToolSandbox::MakeDirectory(const std::string& name) const {
  std::filesystem::create_directories(PathOf(name));
}

void ToolSandbox::WriteConfig(const std::string& log_path, const std::string& bulletin_path) const {
  WriteFile("diz10ova.CNF", log_path + "\r\n" + bulletin_path + "\r\n");
}

std::string ToolUnderTest() {
  const char* tool = std::getenv("DIZ10OVA_TOOL");
  if (tool == nullptr || *tool == '\0') return DIZ10OVA_EXE;
  return std::filesystem::absolute(tool).lexically_normal().string();
}

bool ToolIsLaunched() {
  const char* launcher = std::getenv("DIZ10OVA_TOOL_LAUNCHER");
  return launcher != nullptr && *launcher != '\0';
}

bool ToolIsWindows() {
  const std::string tool = ToolUnderTest();
  return tool.size() >= 4 && tool.compare(tool.size() - 4, 4, ".exe") == 0;
}

namespace {

bool IsExecutableFile(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::is_regular_file(path, ignored) && access(path.c_str(), X_OK) == 0;
}

// A launcher's program as a path: made absolute when it holds a "/", else found on PATH, or for
// Wine in /usr/lib/wine, which Debian keeps off PATH. Empty when it is nowhere.
std::string ResolveProgram(const std::string& program) {
  if (program.find('/') != std::string::npos) {
    return std::filesystem::absolute(program).lexically_normal().string();
  }
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
    if (IsExecutableFile(candidate)) return std::filesystem::absolute(candidate).string();
  }
  if (program.rfind("wine", 0) == 0 && IsExecutableFile("/usr/lib/wine/" + program)) {
    return "/usr/lib/wine/" + program;
  }
  return "";
}

std::vector<std::string> LauncherWords() {
  std::vector<std::string> words;
  const char* launcher = std::getenv("DIZ10OVA_TOOL_LAUNCHER");
  std::istringstream line(launcher != nullptr ? launcher : "");
  for (std::string word; line >> word;) words.push_back(word);
  return words;
}

}  // namespace

std::vector<std::string> ToolCommand(const std::string& tool) {
  std::vector<std::string> words = LauncherWords();
  if (!words.empty()) {
    const std::string program = ResolveProgram(words.front());
    if (!program.empty()) words.front() = program;
  }
  words.push_back(tool);
  return words;
}

std::string ToolProblem() {
  const std::string tool = ToolUnderTest();
  if (!std::filesystem::is_regular_file(tool)) {
    return "the tool to test, " + tool +
           (std::getenv("DIZ10OVA_TOOL") != nullptr ? " (DIZ10OVA_TOOL)" : "") + ", is not a file";
  }
  const std::vector<std::string> words = LauncherWords();
  if (words.empty()) {
    if (!IsExecutableFile(tool)) return "the tool to test, " + tool + ", is not executable";
    return "";
  }
  const std::string program = ResolveProgram(words.front());
  if (program.empty()) {
    return "the launcher " + words.front() + " (DIZ10OVA_TOOL_LAUNCHER) is not on PATH" +
           (words.front().rfind("wine", 0) == 0 ? " nor in /usr/lib/wine" : "");
  }
  if (!IsExecutableFile(program)) {
    return "the launcher " + program + " (DIZ10OVA_TOOL_LAUNCHER) is not an executable file";
  }
  return "";
}

namespace {

// A tool or launcher that cannot run would fail every end-to-end test with an exit code alone;
// this says once, before any test, which file is missing.
class ToolCheck : public testing::Environment {
 public:
  void SetUp() override {
    const std::string problem = ToolProblem();
    if (!problem.empty()) FAIL() << problem;
  }
};

[[maybe_unused]] testing::Environment* const kToolCheck =
    testing::AddGlobalTestEnvironment(new ToolCheck);

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// The pipes of one run, each {read end, write end}; -1 for an end that is not open. Standard
// input has one only when it is fed through a pipe.
struct RunPipes {
  int input[2] = {-1, -1};
  int output[2] = {-1, -1};
  int error[2] = {-1, -1};
};

// Makes the run's pipes. Standard input's, when it is to be filled before the start, is filled
// and its write end closed.
RunPipes OpenPipes(const ToolOptions& options) {
  RunPipes pipes;
  if (options.inputPipe && pipe(pipes.input) != 0) throw std::runtime_error("pipe");
  if (options.inputPipe && options.inputPipeFilledFirst) {
    const std::string& bytes = *options.inputPipe;
    if (fcntl(pipes.input[1], F_SETPIPE_SZ, static_cast<int>(bytes.size()) + 1) < 0) {
      throw std::runtime_error("a pipe cannot hold the input");
    }
    for (std::size_t put = 0; put < bytes.size();) {
      const ssize_t n = write(pipes.input[1], bytes.data() + put, bytes.size() - put);
      if (n <= 0) throw std::runtime_error("cannot fill the pipe");
      put += static_cast<std::size_t>(n);
    }
    close(pipes.input[1]);
    pipes.input[1] = -1;
  }
  if (pipe(pipes.output) != 0 || pipe(pipes.error) != 0) throw std::runtime_error("pipe");
  return pipes;
}

// The program to start with its argv and envp, all built before fork, which leaves the child
// free of allocation. It stays where it was made: argv and envp point into its strings.
struct ChildCommand {
  explicit ChildCommand(const ToolOptions& options)
      : words(ToolCommand(options.executable.empty() ? ToolUnderTest() : options.executable)),
        program(words.front()) {
    if (words.size() == 1) words.front() = "diz10ova";
    for (const std::string& argument : options.arguments) words.push_back(argument);
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // The added variables come first, so they win over ones of the same name.
    for (const std::string& variable : options.environment) {
      envp.push_back(const_cast<char*>(variable.c_str()));
    }
    // Wine's own fixme and warning lines would land in the tool's standard error.
    const std::string launcher_name = std::filesystem::path(program).filename().string();
    if (words.size() > 1 && launcher_name.rfind("wine", 0) == 0 &&
        std::getenv("WINEDEBUG") == nullptr) {
      envp.push_back(quietWine.data());
    }
    for (char** variable = environ; *variable != nullptr; ++variable) envp.push_back(*variable);
    envp.push_back(nullptr);
  }
  ChildCommand(const ChildCommand&) = delete;
  ChildCommand& operator=(const ChildCommand&) = delete;

  std::vector<std::string> words;
  std::string program;
  std::string quietWine = "WINEDEBUG=-all";
  std::vector<char*> argv;
  std::vector<char*> envp;
};

// In the child: the sandbox as working directory, the standard streams as the options say, no
// other descriptor open, then the program. Never returns; the exit codes 124 to 127 say which
// step failed.
[[noreturn]] void StartChild(const std::string& dir, const ToolOptions& options,
                             const RunPipes& pipes, ChildCommand& command) {
  if (chdir(options.folder.empty() ? dir.c_str() : (dir + "/" + options.folder).c_str()) != 0) {
    _exit(127);
  }
  int input;
  if (options.inputPipe) {
    input = pipes.input[0];
  } else {
    input = open(options.inputFile.empty() ? "/dev/null" : options.inputFile.c_str(), O_RDONLY);
  }
  if (input < 0) _exit(126);
  dup2(input, STDIN_FILENO);
  if (!options.outputFile.empty()) {
    const int output =
        open(options.outputFile.c_str(),
             O_WRONLY | O_CREAT | (options.outputAppends ? O_APPEND : O_TRUNC), 0644);
    if (output < 0) _exit(125);
    dup2(output, STDOUT_FILENO);
  } else {
    dup2(pipes.output[1], STDOUT_FILENO);
  }
  if (options.errorFile.empty()) {
    dup2(pipes.error[1], STDERR_FILENO);
  } else if (options.errorFile == options.outputFile) {
    dup2(STDOUT_FILENO, STDERR_FILENO);
  } else {
    const int error = open(options.errorFile.c_str(),
                           O_WRONLY | O_CREAT | (options.outputAppends ? O_APPEND : O_TRUNC), 0644);
    if (error < 0) _exit(125);
    dup2(error, STDERR_FILENO);
  }
  for (int fd = 3; fd < 1024; ++fd) close(fd);
  signal(SIGPIPE, SIG_DFL);
  execvpe(command.program.c_str(), command.argv.data(), command.envp.data());
  const char message[] = "tool_runner: cannot start ";
  (void)!write(STDERR_FILENO, message, sizeof message - 1);
  (void)!write(STDERR_FILENO, command.program.data(), command.program.size());
  (void)!write(STDERR_FILENO, "\n", 1);
  _exit(124);
}

// In the parent: feeds the rest of standard input's bytes and collects standard output and
// error until the child closes both, or kills it when the time is up. Closes the parent's ends
// of every pipe.
void Exchange(pid_t pid, const ToolOptions& options, RunPipes& pipes, ToolResult& result) {
  close(pipes.output[1]);
  close(pipes.error[1]);
  int to_child = -1;
  if (options.inputPipe) {
    close(pipes.input[0]);
    to_child = pipes.input[1];
    if (to_child >= 0) SetNonBlocking(to_child);
  }
  // The tool may stop reading early; a broken pipe must not end the test.
  signal(SIGPIPE, SIG_IGN);

  std::size_t written = 0;
  const std::string& input = options.inputPipe ? *options.inputPipe : std::string();
  if (to_child >= 0 && input.empty()) {
    close(to_child);
    to_child = -1;
  }
  int from_out = pipes.output[0];
  int from_err = pipes.error[0];
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  while (from_out >= 0 || from_err >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    pollfd fds[3];
    int count = 0;
    if (from_out >= 0) fds[count++] = {from_out, POLLIN, 0};
    if (from_err >= 0) fds[count++] = {from_err, POLLIN, 0};
    if (to_child >= 0) fds[count++] = {to_child, POLLOUT, 0};
    if (poll(fds, static_cast<nfds_t>(count), static_cast<int>(left)) < 0) continue;
    for (int k = 0; k < count; ++k) {
      if (fds[k].revents == 0) continue;
      if (fds[k].fd == to_child) {
        const ssize_t put = write(to_child, input.data() + written, input.size() - written);
        if (put > 0) written += static_cast<std::size_t>(put);
        if (put < 0 || written == input.size()) {
          close(to_child);
          to_child = -1;
        }
        continue;
      }
      char chunk[65536];
      const ssize_t got = read(fds[k].fd, chunk, sizeof chunk);
      std::string& sink = fds[k].fd == from_out ? result.standardOutput : result.standardError;
      if (got > 0) {
        sink.append(chunk, static_cast<std::size_t>(got));
      } else {
        close(fds[k].fd);
        (fds[k].fd == from_out ? from_out : from_err) = -1;
      }
    }
  }
  if (to_child >= 0) close(to_child);
  if (from_out >= 0) close(from_out);
  if (from_err >= 0) close(from_err);
}

// Waits for the child to end: its exit code, or -1 when a signal ended it.
void WaitForExit(pid_t pid, ToolResult& result) {
  int status = 0;
  waitpid(pid, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ToolResult ToolSandbox::Run(const ToolOptions& options) const {
  RunPipes pipes = OpenPipes(options);
  ChildCommand command(options);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) StartChild(dir_, options, pipes, command);
  ToolResult result;
  Exchange(pid, options, pipes, result);
  WaitForExit(pid, result);
  return result;
}

}  // namespace diz
