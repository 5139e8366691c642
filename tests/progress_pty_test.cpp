// The built tool on a real pseudo-terminal: what a sysop sees on the console, read back through
// a small terminal model that understands just the control sequences the tool may send.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace diz {
namespace {

struct TerminalRun {
  int exitCode = -1;     // -1 when a signal ended the tool
  int endingSignal = 0;  // the signal that ended it, 0 when it exited
  std::string terminal;  // every byte the terminal received
  std::string standardOutput;
};

struct TerminalOptions {
  // Standard output into a file whose bytes are returned apart, instead of the terminal.
  bool outputToFile = false;
  // The TERM the tool sees; without it TERM is not set.
  const char* term = nullptr;
  // Standard input on the terminal too, instead of /dev/null.
  bool typing = false;
  // The terminal's output held from the start, as after Ctrl-S, until ResumeOutput.
  bool outputHeld = false;
  // SIGHUP ignored from the start, as under nohup.
  bool hangUpIgnored = false;
};

// The tool run in `box` with standard error on a pseudo-terminal, for as long as the session
// lasts: what reaches the terminal is collected as it comes, keys can be typed, and the tool is
// killed a minute after it started or at the end, if it is still there. It never dumps core.
class TerminalSession {
 public:
  TerminalSession(const ToolSandbox& box, const TerminalOptions& options)
      : box_(box), options_(options) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    const std::string name = ptsname(master_);
    slave_ = open(name.c_str(), O_RDWR | O_NOCTTY);
    if (slave_ < 0) throw std::runtime_error("cannot open " + name);
    // The bytes arrive as the tool wrote them, without the line discipline's CR LF for LF.
    termios settings;
    tcgetattr(slave_, &settings);
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(slave_, TCSANOW, &settings);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    if (options.outputHeld) HoldOutput();
    Start();
  }

  ~TerminalSession() {
    if (!ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
    }
    close(slave_);
    close(master_);
  }

  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  pid_t pid() const { return pid_; }
  const std::string& terminal() const { return terminal_; }
  bool ended() const { return ended_; }

  // Collects what the terminal received, waiting up to `milliseconds` for it, and notes
  // whether the tool has ended.
  void Pump(int milliseconds = 20) {
    pollfd entry = {master_, POLLIN, 0};
    poll(&entry, 1, milliseconds);
    char chunk[4096];
    ssize_t got;
    while ((got = read(master_, chunk, sizeof chunk)) > 0) {
      terminal_.append(chunk, static_cast<std::size_t>(got));
    }
    if (!ended_) ended_ = waitpid(pid_, &status_, WNOHANG) == pid_;
    if (!ended_ && std::chrono::steady_clock::now() > deadline_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
      ended_ = true;
    }
  }

  void Type(const char* keys) {
    const auto length = static_cast<ssize_t>(std::strlen(keys));
    if (write(master_, keys, static_cast<std::size_t>(length)) != length) {
      throw std::runtime_error("cannot type at the terminal");
    }
  }

  void HoldOutput() {
    if (tcflow(slave_, TCOOFF) != 0) throw std::runtime_error("cannot hold the terminal's output");
  }

  void ResumeOutput() {
    if (tcflow(slave_, TCOON) != 0) throw std::runtime_error("cannot resume the output");
  }

  // Bytes that another program on the terminal, the shell, writes to it.
  void WriteAsShell(const std::string& bytes) {
    if (write(slave_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      throw std::runtime_error("cannot write to the terminal");
    }
  }

  // Collects what the terminal receives until the tool has stopped (SIGTSTP's default action);
  // false when it ended instead, or did neither before its deadline.
  bool WaitStopped() {
    while (!ended_) {
      int status = 0;
      if (waitpid(pid_, &status, WUNTRACED | WNOHANG) == pid_) {
        if (WIFSTOPPED(status)) return true;
        status_ = status;
        ended_ = true;
      }
      Pump(5);
    }
    return false;
  }

  // Collects everything until the tool has ended. The slave stays open here too, so the master
  // never reports a hang-up: it is read until the tool has ended and then drained.
  TerminalRun Finish() {
    while (!ended_) Pump();
    Pump(0);
    TerminalRun result;
    result.exitCode = WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    result.endingSignal = WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
    result.terminal = terminal_;
    if (options_.outputToFile) result.standardOutput = box_.ReadFile("stdout.bin");
    return result;
  }

 private:
  void Start() {
    const std::string output_path = box_.PathOf("stdout.bin");
    // The same tool as the other end-to-end tests, through their launcher when there is one.
    std::vector<std::string> words = ToolCommand(ToolUnderTest());
    const std::string program = words.front();
    if (words.size() == 1) words.front() = "diz10ova";
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const char* term = options_.term;
    const std::string term_variable = std::string("TERM=") + (term != nullptr ? term : "");
    char* const environment[] = {
        const_cast<char*>("LC_ALL=C"),
        term != nullptr ? const_cast<char*>(term_variable.c_str()) : nullptr, nullptr};
    deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ != 0) return;
    // A process group of its own, whose parent is in another of the same session, so that
    // SIGTSTP stops it: the system ignores it in a group that no shell could continue.
    if (setpgid(0, 0) != 0 || chdir(box_.dir().c_str()) != 0) _exit(127);
    const int input = options_.typing ? slave_ : open("/dev/null", O_RDONLY);
    const int output = options_.outputToFile
                           ? open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                           : slave_;
    if (input < 0 || output < 0) _exit(126);
    dup2(input, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(slave_, STDERR_FILENO);
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    const rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (options_.hangUpIgnored) signal(SIGHUP, SIG_IGN);
    execvpe(program.c_str(), argv.data(), environment);
    _exit(124);
  }

  const ToolSandbox& box_;
  TerminalOptions options_;
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  int status_ = 0;
  bool ended_ = false;
  std::chrono::steady_clock::time_point deadline_;
  std::string terminal_;
};

// Runs the tool to its end on a terminal. With `typed`, standard input is the terminal too,
// and those keys are typed once the terminal shows `typed_after`.
TerminalRun RunOnTerminal(const ToolSandbox& box, bool output_to_file, const char* term = nullptr,
                          const char* typed = nullptr, const char* typed_after = "") {
  TerminalOptions options;
  options.outputToFile = output_to_file;
  options.term = term;
  options.typing = typed != nullptr;
  TerminalSession session(box, options);
  while (typed != nullptr && !session.ended()) {
    session.Pump();
    if (session.terminal().find(typed_after) != std::string::npos) {
      session.Type(typed);
      typed = nullptr;
    }
  }
  return session.Finish();
}

// An 80 by 24 terminal that knows the sequences the tool may send: erase display, cursor
// position, save and restore cursor, foreground colours and the default foreground, CR and LF;
// text past column 80 wraps to the next row. Anything else it counts as a fault.
class TerminalModel {
 public:
  static constexpr int kDefault = 39;

  explicit TerminalModel(const std::string& bytes) {
    Clear();
    for (std::size_t k = 0; k < bytes.size();) k = Step(bytes, k);
  }

  // Row `row` (1-based) with its trailing spaces cut.
  std::string Row(int row) const {
    std::string text;
    for (const Cell& cell : cells_[row - 1]) text += cell.glyph;
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  int ColourAt(int column, int row) const { return cells_[row - 1][column - 1].colour; }

  int cursorColumn = 1;
  int cursorRow = 1;
  int colour = kDefault;
  std::vector<std::string> faults;

 private:
  struct Cell {
    std::string glyph = " ";
    int colour = kDefault;
  };

  void Clear() {
    for (auto& line : cells_) {
      for (Cell& cell : line) cell = Cell();
    }
  }

  std::size_t Step(const std::string& bytes, std::size_t k) {
    const auto byte = static_cast<unsigned char>(bytes[k]);
    if (byte == '\r') {
      cursorColumn = 1;
      return k + 1;
    }
    if (byte == '\n') {
      ++cursorRow;
      return k + 1;
    }
    if (byte == 0x1b) return Sequence(bytes, k);
    if (byte < 0x20 || byte == 0x7f) {
      faults.push_back("control byte " + std::to_string(byte));
      return k + 1;
    }
    const std::size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    // A line longer than the screen goes on at the start of the next row, as on a terminal.
    if (cursorColumn > 80) {
      cursorColumn = 1;
      ++cursorRow;
    }
    if (cursorRow >= 1 && cursorRow <= 24 && cursorColumn >= 1 && cursorColumn <= 80) {
      cells_[cursorRow - 1][cursorColumn - 1] = {bytes.substr(k, length), colour};
    } else {
      faults.push_back("write outside the screen");
    }
    ++cursorColumn;
    return k + length;
  }

  std::size_t Sequence(const std::string& bytes, std::size_t k) {
    std::size_t end = k + 1;
    // The cursor's place and colour, kept and put back.
    if (end < bytes.size() && bytes[end] == '7') {
      saved_ = {cursorColumn, cursorRow, colour};
      return end + 1;
    }
    if (end < bytes.size() && bytes[end] == '8') {
      cursorColumn = saved_.column;
      cursorRow = saved_.row;
      colour = saved_.colour;
      return end + 1;
    }
    if (end >= bytes.size() || bytes[end] != '[') {
      faults.push_back("escape without [");
      return end;
    }
    std::vector<int> numbers(1, -1);
    for (++end; end < bytes.size(); ++end) {
      const char c = bytes[end];
      if (c >= '0' && c <= '9') {
        numbers.back() = (numbers.back() < 0 ? 0 : numbers.back() * 10) + (c - '0');
      } else if (c == ';') {
        numbers.push_back(-1);
      } else {
        break;
      }
    }
    if (end == bytes.size()) {
      faults.push_back("unfinished sequence");
      return end;
    }
    const char final = bytes[end];
    if (final == 'J' && numbers.size() == 1 && numbers[0] == 2) {
      Clear();
    } else if (final == 'H' && numbers.size() <= 2) {
      cursorRow = numbers[0] < 0 ? 1 : numbers[0];
      cursorColumn = numbers.size() < 2 || numbers[1] < 0 ? 1 : numbers[1];
    } else if (final == 'm' && numbers.size() == 1 &&
               ((numbers[0] >= 30 && numbers[0] <= 37) || numbers[0] == kDefault ||
                (numbers[0] >= 90 && numbers[0] <= 97))) {
      colour = numbers[0];
    } else {
      faults.push_back("unexpected sequence " + bytes.substr(k, end + 1 - k));
    }
    return end + 1;
  }

  Cell cells_[24][80];
  // Where ESC 8 goes with no ESC 7 before it, as in xterm.
  struct Saved {
    int column = 1;
    int row = 1;
    int colour = kDefault;
  } saved_;
};

std::string Repeat(const std::string& text, int count) {
  std::string out;
  for (int k = 0; k < count; ++k) out += text;
  return out;
}

const std::string kTopLine = "╓  diz10ova -- Top 10 Cps Bulletin Generator  ╖";
const std::string kBottomLine = "╙" + Repeat("─", 45) + "╜";

// The middle row with `percentage` after the label.
std::string MiddleLine(const std::string& percentage) {
  return "│ Percentage Done : " + percentage + std::string(26 - percentage.size(), ' ') + "│";
}

// The numbers written at the percentage's place, in order.
std::vector<int> PercentagesShown(const std::string& terminal) {
  const std::string place = "\x1b[2;21H";
  std::vector<int> shown;
  for (std::size_t at = terminal.find(place); at != std::string::npos;
       at = terminal.find(place, at + 1)) {
    shown.push_back(std::atoi(terminal.c_str() + at + place.size()));
  }
  return shown;
}

std::string Log(int records) {
  std::string log;
  for (int k = 1; k <= records; ++k) {
    log += "A,User" + std::to_string(k) + ",01-02-24,10:0" + std::to_string(k % 10) +
           ",FILE.ZIP,Z,G," + std::to_string(900 + k) + "\r\n";
  }
  return log;
}

TEST(ProgressOnTerminal, DrawsTheBoxAndEveryPercentageAndLeavesThemBelowThePrompt) {
  struct Case {
    int records;
    std::vector<int> shown;
    std::string last;
    std::string below = {};  // the row under the box: an empty log's warning, two rows long
    int cursorRow = 4;
  };
  const Case cases[] = {
      {8, {12, 25, 38, 50, 62, 75, 88, 100}, "100"},
      {1, {100}, "100"},
      {0,
       {},
       "",
       "diz10ova: warning: the transfer log \"XFER.LOG\" holds no record at all; the bulle",
       6},
  };
  for (const Case& c : cases) {
    ToolSandbox box;
    box.WriteConfig("XFER.LOG", "TOP.BBS");
    box.WriteFile("XFER.LOG", Log(c.records));
    const TerminalRun run = RunOnTerminal(box, false);
    EXPECT_EQ(run.exitCode, 0) << c.records;
    EXPECT_EQ(PercentagesShown(run.terminal), c.shown) << c.records;

    const TerminalModel screen(run.terminal);
    EXPECT_EQ(screen.faults, std::vector<std::string>()) << c.records;
    EXPECT_EQ(screen.Row(1), kTopLine) << c.records;
    EXPECT_EQ(screen.Row(2), MiddleLine(c.last)) << c.records;
    EXPECT_EQ(screen.Row(3), kBottomLine) << c.records;
    EXPECT_EQ(screen.Row(4), c.below) << c.records;
    EXPECT_EQ(screen.cursorColumn, 1);
    EXPECT_EQ(screen.cursorRow, c.cursorRow);
    EXPECT_EQ(screen.colour, TerminalModel::kDefault);

    EXPECT_EQ(screen.ColourAt(1, 1), 34);   // the frame, blue
    EXPECT_EQ(screen.ColourAt(3, 1), 31);   // the title, red
    EXPECT_EQ(screen.ColourAt(2, 2), 37);   // the label, light grey
    EXPECT_EQ(screen.ColourAt(47, 2), 34);  // the frame again
    if (!c.last.empty()) {
      EXPECT_EQ(screen.ColourAt(21, 2), 36);  // the number, cyan
    }
    EXPECT_TRUE(box.Exists("TOP.BBS"));
  }
}

TEST(ProgressOnTerminal, EndsAt100WhenTheLogEndsBeforeItsLastRecord) {
  struct Case {
    const char* name;
    std::string log;
    std::vector<int> shown;
  };
  const Case cases[] = {
      // Three lines, one record: its fields take all three and meet the end.
      {"one record cut over three lines", "A,B,C\r\nD,E\r\nF\r\n", {100}},
      {"four records, then four lines without commas",
       Log(4) + "X\r\nY\r\nZ\r\nW\r\n",
       {12, 25, 38, 50, 100}},
      {"a last line without CR", Log(3) + "A,S,D,T,F,P,G,950", {25, 50, 75, 100}},
  };
  for (const Case& c : cases) {
    ToolSandbox box;
    box.WriteConfig("XFER.LOG", "TOP.BBS");
    box.WriteFile("XFER.LOG", c.log);
    const TerminalRun run = RunOnTerminal(box, false);
    EXPECT_EQ(run.exitCode, 0) << c.name;
    EXPECT_EQ(PercentagesShown(run.terminal), c.shown) << c.name;
    EXPECT_EQ(TerminalModel(run.terminal).Row(2), MiddleLine("100")) << c.name;
  }
}

TEST(ProgressOnTerminal, DrawsNothingWhenTermIsDumb) {
  ToolSandbox box;
  box.WriteConfig("XFER.LOG", "TOP.BBS");
  box.WriteFile("XFER.LOG", Log(8));
  const TerminalRun drawn = RunOnTerminal(box, false, "xterm");
  EXPECT_EQ(TerminalModel(drawn.terminal).Row(1), kTopLine);
  const std::string bulletin = box.ReadFile("TOP.BBS");

  const TerminalRun run = RunOnTerminal(box, false, "dumb");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.terminal, "");
  EXPECT_EQ(box.ReadFile("TOP.BBS"), bulletin);

  // A failure is still reported, and only that reaches the terminal.
  box.WriteConfig("XFER.LOG", "NO/TOP.BBS");
  const TerminalRun failed = RunOnTerminal(box, false, "dumb");
  EXPECT_EQ(failed.exitCode, 3);
  EXPECT_EQ(failed.terminal, "Runtime error 003 at create \"NO/TOP.BBS\".\r\n");
}

TEST(ProgressOnTerminal, LeavesTheBulletinOnStandardOutputUntouched) {
  ToolSandbox box;
  box.WriteConfig("XFER.LOG", "");
  box.WriteFile("XFER.LOG", Log(8));
  const ToolResult plain = box.Run();
  ASSERT_EQ(plain.exitCode, 0);
  ASSERT_NE(plain.standardOutput, "");

  const TerminalRun run = RunOnTerminal(box, true);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.standardOutput, plain.standardOutput);
  EXPECT_EQ(TerminalModel(run.terminal).Row(1), kTopLine);
}

// The box as a finished run leaves it, drawn without a fault, at 100.
void ExpectBoxAt100(const TerminalModel& screen) {
  EXPECT_EQ(screen.faults, std::vector<std::string>());
  EXPECT_EQ(screen.Row(1), kTopLine);
  EXPECT_EQ(screen.Row(2), MiddleLine("100"));
  EXPECT_EQ(screen.Row(3), kBottomLine);
}

TEST(ProgressOnTerminal, PrintsARuntimeErrorBelowTheBox) {
  ToolSandbox box;
  box.WriteConfig("XFER.LOG", "NO/TOP.BBS");
  box.WriteFile("XFER.LOG", Log(8));
  const TerminalRun run = RunOnTerminal(box, false);
  EXPECT_EQ(run.exitCode, 3);
  const TerminalModel screen(run.terminal);
  ExpectBoxAt100(screen);
  EXPECT_EQ(screen.Row(4).rfind("Runtime error 003 at ", 0), 0u) << screen.Row(4);
  EXPECT_EQ(screen.ColourAt(1, 4), TerminalModel::kDefault);
  EXPECT_EQ(screen.cursorRow, 5);
}

TEST(ProgressOnTerminal, SaysHowToEndALogTypedAtTheTerminalBeforeReadingIt) {
  const char kNote[] =
      "diz10ova: reading the transfer log from the terminal; end it with Ctrl-D.\r\n";
  ToolSandbox box;
  box.WriteConfig("", "TOP.BBS");
  // A line typed and ended with Enter, then Ctrl-D, once the note is there.
  const TerminalRun run =
      RunOnTerminal(box, false, "xterm", "A,Sam,01-02-24,10:00,SAM.ZIP,Z,G,950\r\x04", kNote);
  EXPECT_EQ(run.exitCode, 0);
  const std::size_t note = run.terminal.find(kNote);
  ASSERT_NE(note, std::string::npos) << run.terminal;
  EXPECT_EQ(run.terminal.find(kNote, note + 1), std::string::npos) << "said once";
  EXPECT_LT(note, run.terminal.find("A,Sam")) << "said before the keys were read";
  EXPECT_NE(box.ReadFile("TOP.BBS").find("@POS:8@Sam@"), std::string::npos);
}

TEST(ProgressOnTerminal, PutsAWarningBelowTheBox) {
  ToolSandbox box;
  box.WriteConfig("XFER.LOG", "TOP.BBS");
  box.WriteFile("XFER.LOG", "no speed here\r\nnor here\r\n");
  const TerminalRun run = RunOnTerminal(box, false);
  EXPECT_EQ(run.exitCode, 0);
  const TerminalModel screen(run.terminal);
  ExpectBoxAt100(screen);
  // One line, wrapped by the terminal at column 80, with the cursor below it.
  const std::string warning =
      "diz10ova: warning: the transfer log \"XFER.LOG\" has lines but no transfer with a speed; "
      "the bulletin's table is empty.";
  const std::string first = warning.substr(0, 80);
  EXPECT_EQ(screen.Row(4), first.substr(0, first.find_last_not_of(' ') + 1));
  EXPECT_EQ(screen.Row(5), warning.substr(80));
  EXPECT_EQ(screen.ColourAt(1, 4), TerminalModel::kDefault);
  EXPECT_EQ(screen.cursorColumn, 1);
  EXPECT_EQ(screen.cursorRow, 6);
}

TEST(ProgressOnTerminal, SaysLineOnesCutAgainBelowTheBoxThatClearedIt) {
  const std::string kept(79, 'L');
  ToolSandbox box;
  box.WriteConfig(kept + "-cut-off", "TOP.BBS");
  box.WriteFile(kept, Log(8));
  const TerminalRun run = RunOnTerminal(box, false);
  EXPECT_EQ(run.exitCode, 0);
  const TerminalModel screen(run.terminal);
  ExpectBoxAt100(screen);
  std::string below;
  for (int row = 4; row <= 8; ++row) below += screen.Row(row);
  EXPECT_NE(below.find("warning: line 1 of diz10ova.CNF is longer than 79 bytes"),
            std::string::npos)
      << below;
}

// A run held at its bulletin with the box up at 100: the test holds the lock that a run takes
// on the bulletin before it looks at it, so the tool, its log read, waits there.
class HeldAtTheBulletin {
 public:
  HeldAtTheBulletin(const ToolSandbox& box, bool hang_up_ignored)
      : lock_(LockBulletin(box)), session_(box, Options(hang_up_ignored)) {
    WaitFor(
        [&] {
          const std::vector<int> shown = PercentagesShown(session_.terminal());
          return !shown.empty() && shown.back() == 100;
        },
        "the box to show 100");
  }

  ~HeldAtTheBulletin() { Release(); }

  HeldAtTheBulletin(const HeldAtTheBulletin&) = delete;
  HeldAtTheBulletin& operator=(const HeldAtTheBulletin&) = delete;

  pid_t pid() const { return session_.pid(); }
  TerminalSession& session() { return session_; }
  // The run may take the bulletin.
  void Release() {
    if (lock_ >= 0) close(lock_);
    lock_ = -1;
  }
  TerminalRun Finish() { return session_.Finish(); }

  // Collects the terminal's bytes until `done` holds; the tool must not end meanwhile.
  template <typename Done>
  void WaitFor(Done done, const char* what) {
    while (!done()) {
      session_.Pump(5);
      if (session_.ended()) {
        throw std::runtime_error(std::string("the tool ended before ") + what + ": " +
                                 session_.terminal());
      }
    }
  }

 private:
  static TerminalOptions Options(bool hang_up_ignored) {
    TerminalOptions options;
    options.hangUpIgnored = hang_up_ignored;
    return options;
  }

  static int LockBulletin(const ToolSandbox& box) {
    const int fd = open(box.PathOf("TOP.BBS").c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 || flock(fd, LOCK_EX) != 0) throw std::runtime_error("cannot lock the bulletin");
    return fd;
  }

  int lock_;
  TerminalSession session_;
};

// What the terminal got, but for qemu-user's report of a signal that dumps core, which it
// writes on the terminal itself after the tool's last byte when it runs an arm64 build.
std::string WithoutLauncherReport(std::string terminal) {
  if (const auto report = terminal.rfind("qemu: uncaught target signal");
      ToolIsLaunched() && report != std::string::npos) {
    terminal.erase(report);
  }
  return terminal;
}

// An interruption while the box is up leaves the terminal's own colour and the cursor below
// the box, as the end of a run does, and then ends the tool by that signal, before anything
// of the bulletin is written. A terminal that takes no output (Ctrl-S) does not keep the
// signal from ending it: it ends by the signal, not by the session's kill at its deadline.
TEST(ProgressOnTerminal, AnInterruptionLeavesTheTerminalAsFoundAndEndsTheRunByIt) {
  if (ToolIsWindows()) GTEST_SKIP() << "POSIX signals, which the Windows build never gets";
  for (const bool held_output : {false, true}) {
    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      SCOPED_TRACE(std::string(strsignal(number)) + (held_output ? ", output held" : ""));
      // qemu-user reports a signal that dumps core on the terminal, which then holds it as it
      // holds the tool's output: the emulator, not the tool, waits there.
      if (held_output && number == SIGQUIT && ToolIsLaunched()) continue;
      ToolSandbox box;
      box.WriteConfig("XFER.LOG", "TOP.BBS");
      box.WriteFile("XFER.LOG", Log(8));
      ASSERT_EQ(box.Run().exitCode, 0);
      const std::string old_bulletin = box.ReadFile("TOP.BBS");

      HeldAtTheBulletin held(box, false);
      if (held_output) held.session().HoldOutput();
      ASSERT_EQ(kill(held.pid(), number), 0);
      const TerminalRun run = held.Finish();
      EXPECT_EQ(run.endingSignal, number);
      EXPECT_EQ(box.ReadFile("TOP.BBS"), old_bulletin);
      if (held_output) continue;
      const std::string terminal = WithoutLauncherReport(run.terminal);
      EXPECT_TRUE(terminal.ends_with("\x1b[2;21H100\0338\x1b[39m\0338"))
          << testing::PrintToString(terminal.substr(terminal.size() - 40));
      const TerminalModel screen(terminal);
      ExpectBoxAt100(screen);
      EXPECT_EQ(screen.ColourAt(21, 2), 36);
      EXPECT_EQ(screen.colour, TerminalModel::kDefault);
      EXPECT_EQ(screen.cursorColumn, 1);
      EXPECT_EQ(screen.cursorRow, 4);
    }
  }
}

// Ctrl-Z with the box up leaves the terminal in its own colour with the cursor below the box
// before the tool stops; the shell then writes its lines there. On fg the box is drawn again
// where it was, around the number the terminal shows, and the run goes on below the shell's
// lines, which stay as they are, to the bulletin a run without the stop writes.
TEST(ProgressOnTerminal, CtrlZPutsTheTerminalBackAndFgDrawsTheBoxAgainAboveTheShellsLines) {
  if (ToolIsWindows()) GTEST_SKIP() << "POSIX signals, which the Windows build never gets";
  ToolSandbox whole;
  whole.WriteConfig("XFER.LOG", "TOP.BBS");
  whole.WriteFile("XFER.LOG", Log(8));
  ASSERT_EQ(whole.Run().exitCode, 0);

  ToolSandbox box;
  box.WriteConfig("XFER.LOG", "TOP.BBS");
  box.WriteFile("XFER.LOG", Log(4));
  ASSERT_EQ(box.Run().exitCode, 0);
  box.WriteFile("XFER.LOG", Log(8));
  HeldAtTheBulletin held(box, false);
  TerminalSession& session = held.session();
  ASSERT_EQ(kill(held.pid(), SIGTSTP), 0);
  ASSERT_TRUE(session.WaitStopped()) << session.terminal();
  session.Pump(0);
  const TerminalModel stopped(session.terminal());
  EXPECT_EQ(stopped.faults, std::vector<std::string>());
  EXPECT_EQ(stopped.colour, TerminalModel::kDefault);
  EXPECT_EQ(stopped.cursorColumn, 1);
  EXPECT_EQ(stopped.cursorRow, 4);

  const std::vector<std::string> shell_lines = {"^Z", "[1]+  Stopped                 diz10ova",
                                                "$ fg", "diz10ova"};
  std::string shell;
  for (const std::string& line : shell_lines) shell += line + "\r\n";
  session.WriteAsShell(shell);
  held.WaitFor([&] { return session.terminal().ends_with(shell); }, "the shell's lines");
  const std::size_t before = session.terminal().size();
  ASSERT_EQ(kill(held.pid(), SIGCONT), 0);
  // What fg draws, on a screen of its own: the box, but for the number, left as it is.
  held.WaitFor(
      [&] {
        const TerminalModel drawn(session.terminal().substr(before));
        return drawn.Row(1) == kTopLine && drawn.Row(3) == kBottomLine;
      },
      "the box to be drawn again");
  const TerminalModel drawn(session.terminal().substr(before));
  EXPECT_EQ(drawn.faults, std::vector<std::string>());
  EXPECT_EQ(drawn.Row(2), MiddleLine(""));
  held.Release();
  const TerminalRun run = held.Finish();

  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(box.ReadFile("TOP.BBS"), whole.ReadFile("TOP.BBS"));
  EXPECT_EQ(PercentagesShown(run.terminal), std::vector<int>({12, 25, 38, 50, 62, 75, 88, 100}));
  const TerminalModel screen(run.terminal);
  ExpectBoxAt100(screen);
  EXPECT_EQ(screen.ColourAt(21, 2), 36);
  for (int row = 4; row < 8; ++row) {
    EXPECT_EQ(screen.Row(row), shell_lines[row - 4]);
    EXPECT_EQ(screen.ColourAt(1, row), TerminalModel::kDefault);
  }
  EXPECT_EQ(screen.colour, TerminalModel::kDefault);
  EXPECT_EQ(screen.cursorColumn, 1);
  EXPECT_EQ(screen.cursorRow, 8);
}

// Ctrl-Z on a terminal that takes no output (Ctrl-S) stops the tool at once all the same, and
// a signal then ends it.
TEST(ProgressOnTerminal, CtrlZStopsTheRunOnATerminalThatTakesNoOutput) {
  if (ToolIsWindows()) GTEST_SKIP() << "POSIX signals, which the Windows build never gets";
  ToolSandbox box;
  box.WriteConfig("XFER.LOG", "TOP.BBS");
  box.WriteFile("XFER.LOG", Log(8));
  ASSERT_EQ(box.Run().exitCode, 0);
  HeldAtTheBulletin held(box, false);
  held.session().HoldOutput();
  ASSERT_EQ(kill(held.pid(), SIGTSTP), 0);
  EXPECT_TRUE(held.session().WaitStopped());
  ASSERT_EQ(kill(held.pid(), SIGTERM), 0);
  ASSERT_EQ(kill(held.pid(), SIGCONT), 0);
  EXPECT_EQ(held.Finish().endingSignal, SIGTERM);
}

// Started with SIGHUP ignored (nohup), the run keeps ignoring it with the box up, and ends as
// any run does: at 100, with the bulletin of its log.
TEST(ProgressOnTerminal, AHangUpIgnoredFromTheStartStaysIgnored) {
  if (ToolIsWindows()) GTEST_SKIP() << "POSIX signals, which the Windows build never gets";
  ToolSandbox whole;
  whole.WriteConfig("XFER.LOG", "TOP.BBS");
  whole.WriteFile("XFER.LOG", Log(8));
  ASSERT_EQ(whole.Run().exitCode, 0);

  ToolSandbox box;
  box.WriteConfig("XFER.LOG", "TOP.BBS");
  box.WriteFile("XFER.LOG", Log(4));
  ASSERT_EQ(box.Run().exitCode, 0);
  box.WriteFile("XFER.LOG", Log(8));
  HeldAtTheBulletin held(box, true);
  ASSERT_EQ(kill(held.pid(), SIGHUP), 0);
  held.Release();
  const TerminalRun run = held.Finish();
  EXPECT_EQ(run.endingSignal, 0);
  EXPECT_EQ(run.exitCode, 0);
  const TerminalModel screen(run.terminal);
  ExpectBoxAt100(screen);
  EXPECT_EQ(screen.cursorRow, 4);
  EXPECT_EQ(box.ReadFile("TOP.BBS"), whole.ReadFile("TOP.BBS"));
}

TEST(ProgressOnTerminal, WritesNothingToStandardErrorWithoutATerminal) {
  struct Case {
    std::string bulletinPath;
    int exitCode;
  };
  const Case cases[] = {{"TOP.BBS", 0}, {"", 0}, {"NO/TOP.BBS", 3}};
  for (const Case& c : cases) {
    ToolSandbox box;
    box.WriteConfig("XFER.LOG", c.bulletinPath);
    box.WriteFile("XFER.LOG", Log(8));
    const ToolResult result = box.Run();
    EXPECT_EQ(result.exitCode, c.exitCode) << c.bulletinPath;
    EXPECT_EQ(result.standardError, "") << c.bulletinPath;
    EXPECT_EQ(result.standardOutput.find('\x1b'), std::string::npos) << c.bulletinPath;
  }
}

}  // namespace
}  // namespace diz
