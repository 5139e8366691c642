#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/cp437.h"
#include "tool_runner.h"
#include "view/interpreter.h"
#include "viewer_runner.h"

namespace diz {
namespace {

std::string Command(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char chunk[4096];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
    out.append(chunk, got);
  pclose(pipe);
  return out;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// A pane as capture-pane -e shows it: per row, each cell's UTF-8 glyph and its colours as PC
// colour numbers, read from the SGR sequences tmux writes (which carry on across rows).
struct PaneCell {
  std::string glyph;
  int foreground = -1;
  int background = -1;
};

int PcOfAnsi(int ansi) {
  constexpr int kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kPcOfAnsi[ansi];
}

std::vector<std::vector<PaneCell>> ParseCapture(const std::string& capture) {
  std::vector<std::vector<PaneCell>> rows(1);
  int foreground = -1;
  int background = -1;
  for (std::size_t k = 0; k < capture.size();) {
    const char c = capture[k];
    if (c == '\n') {
      rows.emplace_back();
      ++k;
    } else if (c == '\x1b' && k + 1 < capture.size() && capture[k + 1] == '[') {
      std::size_t end = capture.find('m', k);
      std::istringstream parameters(capture.substr(k + 2, end - k - 2));
      std::string item;
      if (end == k + 2) foreground = background = -1;
      while (std::getline(parameters, item, ';')) {
        const int p = item.empty() ? 0 : std::stoi(item);
        if (p == 0) foreground = background = -1;
        if (p >= 30 && p <= 37) foreground = PcOfAnsi(p - 30);
        if (p >= 90 && p <= 97) foreground = 8 + PcOfAnsi(p - 90);
        if (p >= 40 && p <= 47) background = PcOfAnsi(p - 40);
        if (p >= 100 && p <= 107) background = 8 + PcOfAnsi(p - 100);
        if (p == 39) foreground = -1;
        if (p == 49) background = -1;
      }
      k = end + 1;
    } else {
      std::size_t length = 1;
      const auto lead = static_cast<unsigned char>(c);
      if (lead >= 0xE0) {
        length = 3;
      } else if (lead >= 0xC0) {
        length = 2;
      }
      rows.back().push_back({capture.substr(k, length), foreground, background});
      k += length;
    }
  }
  return rows;
}

// The default output on a real terminal emulator: tmux reads the viewer's bytes in a pane,
// and the text and colours it shows are the screen's, cell by cell.
TEST(ViewerTerminal, ShowsTheScreenInTmux) {
  if (Command("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  if (ToolIsLaunched()) GTEST_SKIP() << "runs the native viewer only";
  ToolSandbox sandbox;
  const std::string file = ViewData("every_rule.BBS");
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // The screen as the interpreter hands it on, with the rule that sets off a cleared screen.
  class Collector final : public Renderer {
   public:
    std::vector<ScreenRow> rows;
    std::vector<bool> rules;
    void Row(const ScreenRow& row) override {
      rows.push_back(row);
      rules.push_back(false);
    }
    void Clear(bool after_rows) override {
      if (!after_rows) return;
      rows.push_back({});
      rules.push_back(true);
    }
    const char* Finish() override { return nullptr; }
  } collector;
  Interpreter interpreter(collector);
  interpreter.Feed(reinterpret_cast<const unsigned char*>(bytes.str().data()), bytes.str().size());
  interpreter.Finish();
  const std::vector<ScreenRow>& screen = collector.rows;
  ASSERT_NE(std::find(collector.rules.begin(), collector.rules.end(), true), collector.rules.end())
      << "the file clears the screen after rows";

  const std::string tmux = "tmux -u -S " + Quoted(sandbox.PathOf("socket"));
  const std::string shown = "LC_ALL=C.UTF-8 " + Quoted(ViewerUnderTest()) + " " + Quoted(file) +
                            "; touch " + Quoted(sandbox.PathOf("done")) + "; sleep 60";
  Command(tmux + " -f /dev/null new-session -d -x 100 -y 40 " + Quoted(shown));
  for (int k = 0; k < 100 && !sandbox.Exists("done"); ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // for tmux to draw the end
  const std::string capture = Command(tmux + " capture-pane -p -e -t 0");
  Command(tmux + " kill-server 2>/dev/null");
  ASSERT_TRUE(sandbox.Exists("done")) << "the viewer did not finish in the pane";

  const std::vector<std::vector<PaneCell>> pane = ParseCapture(capture);
  ASSERT_GE(pane.size(), screen.size()) << capture;
  for (std::size_t r = 0; r < screen.size(); ++r) {
    for (int c = 0; c < kScreenColumns; ++c) {
      SCOPED_TRACE("row " + std::to_string(r + 1) + ", column " + std::to_string(c + 1));
      if (collector.rules[r]) {
        // A dim rule in the terminal's own colours.
        ASSERT_LT(static_cast<std::size_t>(c), pane[r].size());
        EXPECT_EQ(pane[r][c].glyph, "\u2500");
        EXPECT_EQ(pane[r][c].foreground, -1);
        EXPECT_EQ(pane[r][c].background, -1);
        continue;
      }
      const Cell& cell = screen[r][c];
      if (static_cast<std::size_t>(c) >= pane[r].size()) {
        // tmux leaves out the blanks at the end of a row.
        EXPECT_TRUE(IsBlank(cell));
        continue;
      }
      char expected[4] = {};
      const std::size_t length = EncodeUtf8(Cp437Glyph(cell.glyph), expected);
      EXPECT_EQ(pane[r][c].glyph, std::string(expected, length));
      EXPECT_EQ(pane[r][c].foreground, cell.foreground);
      EXPECT_EQ(pane[r][c].background, cell.background);
    }
  }
  // Past the screen the pane is empty.
  for (std::size_t r = screen.size(); r < pane.size(); ++r) EXPECT_TRUE(pane[r].empty()) << r;
}

}  // namespace
}  // namespace diz
