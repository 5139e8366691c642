#include "tool_runner.h"

#include <fcntl.h>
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

bool ToolSandbox::Exists(const std::string& name) const {
  return std::filesystem::exists(PathOf(name));
}

void ToolSandbox::MakeDirectory(const std::string& name) const {
  std::filesystem::create_directories(PathOf(name));
}

void ToolSandbox::WriteConfig(const std::string& logPath, const std::string& bulletinPath) const {
  WriteFile("diz10ova.CNF", logPath + "\r\n" + bulletinPath + "\r\n");
}

std::string ToolUnderTest() {
  const char* tool = std::getenv("DIZ10OVA_TOOL");
  return tool != nullptr && *tool != '\0' ? tool : DIZ10OVA_EXE;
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

std::vector<std::string> LauncherWords() {
  std::vector<std::string> words;
  const char* launcher = std::getenv("DIZ10OVA_TOOL_LAUNCHER");
  std::istringstream line(launcher != nullptr ? launcher : "");
  for (std::string word; line >> word;) words.push_back(word);
  return words;
}

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

ToolResult ToolSandbox::Run(const ToolOptions& options) const {
  int in_pipe[2] = {-1, -1};
  int out_pipe[2];
  int err_pipe[2];
  if (options.inputPipe && pipe(in_pipe) != 0) throw std::runtime_error("pipe");
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe");

  // Everything the child needs is built before fork, which leaves it free of allocation.
  std::vector<std::string> words = LauncherWords();
  const std::string tool = options.executable.empty() ? ToolUnderTest() : options.executable;
  words.push_back(tool);
  const std::string program = words.front();
  if (words.size() == 1) words.front() = "diz10ova";
  for (const std::string& argument : options.arguments) words.push_back(argument);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // The added variables come first, so they win over ones of the same name.
  std::vector<char*> envp;
  for (const std::string& variable : options.environment) {
    envp.push_back(const_cast<char*>(variable.c_str()));
  }
  for (char** variable = environ; *variable != nullptr; ++variable) envp.push_back(*variable);
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    if (chdir(dir_.c_str()) != 0) _exit(127);
    int input;
    if (options.inputPipe) {
      input = in_pipe[0];
    } else {
      input = open(options.inputFile.empty() ? "/dev/null" : options.inputFile.c_str(), O_RDONLY);
    }
    if (input < 0) _exit(126);
    dup2(input, STDIN_FILENO);
    if (!options.outputFile.empty()) {
      const int output = open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (output < 0) _exit(125);
      dup2(output, STDOUT_FILENO);
    } else {
      dup2(out_pipe[1], STDOUT_FILENO);
    }
    dup2(err_pipe[1], STDERR_FILENO);
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    signal(SIGPIPE, SIG_DFL);
    execvpe(program.c_str(), argv.data(), envp.data());
    _exit(124);
  }

  close(out_pipe[1]);
  close(err_pipe[1]);
  int to_child = -1;
  if (options.inputPipe) {
    close(in_pipe[0]);
    to_child = in_pipe[1];
    SetNonBlocking(to_child);
  }
  // The tool may stop reading early; a broken pipe must not end the test.
  signal(SIGPIPE, SIG_IGN);

  ToolResult result;
  std::size_t written = 0;
  const std::string& input = options.inputPipe ? *options.inputPipe : std::string();
  if (to_child >= 0 && input.empty()) {
    close(to_child);
    to_child = -1;
  }
  int from_out = out_pipe[0];
  int from_err = err_pipe[0];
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
  int status = 0;
  waitpid(pid, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace diz
