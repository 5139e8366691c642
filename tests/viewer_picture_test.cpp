// The HTML page in a real browser and the --png picture, read back pixel by pixel: at chosen
// cells the colour on the screen is the PC colour of the glyph or background there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "screen_reference.h"
#include "tool_runner.h"
#include "viewer_runner.h"

#ifdef DIZ10OVA_TESTS_PNG
#include <png.h>
#endif

namespace diz {
namespace {

#ifdef DIZ10OVA_TESTS_PNG

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;

  unsigned At(int x, int y) const {
    const std::size_t k = (static_cast<std::size_t>(y) * width + x) * 3;
    return (unsigned{rgb[k]} << 16) | (unsigned{rgb[k + 1]} << 8) | rgb[k + 2];
  }
};

bool LoadPng(const std::string& path, Picture* picture) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  image.format = PNG_FORMAT_RGB;
  picture->width = static_cast<int>(image.width);
  picture->height = static_cast<int>(image.height);
  picture->rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, picture->rgb.data(), 0, nullptr) != 0;
}

bool Near(unsigned got, unsigned want) {
  for (int shift : {0, 8, 16}) {
    const int a = static_cast<int>((got >> shift) & 0xFF);
    const int b = static_cast<int>((want >> shift) & 0xFF);
    if (std::abs(a - b) > 3) return false;
  }
  return true;
}

std::string Hex(unsigned rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "%06X", rgb);
  return text;
}

// Where the screen lies in a picture: its top left corner and the size of a cell.
struct Grid {
  double left, top, cellWidth, cellHeight;
};

// The fixture's first row is 80 blanks on bright white, the only white that starts a row of
// the picture on its left; its extent gives the grid.
bool FindGrid(const Picture& picture, Grid* grid) {
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (picture.At(x, y) != 0xFFFFFF) continue;
      int right = x;
      while (right < picture.width && picture.At(right, y) == 0xFFFFFF) ++right;
      int bottom = y;
      while (bottom < picture.height && picture.At(x, bottom) == 0xFFFFFF) ++bottom;
      *grid = {double(x), double(y), (right - x) / double(kScreenColumns), double(bottom - y)};
      return true;
    }
  }
  return false;
}

// The fixture's rows 2 to 17: for colour c, ten full blocks in foreground c at columns 1 to
// 10, then ten blanks on background c.
void ExpectColours(const Picture& picture, const std::vector<ScreenRow>& screen) {
  Grid grid;
  ASSERT_TRUE(FindGrid(picture, &grid)) << "no white first row";
  ASSERT_GT(grid.cellWidth, 4);
  ASSERT_EQ(screen.size(), 17u);
  for (int row = 2; row <= 17; ++row) {
    for (int column : {5, 15}) {
      const Cell& cell = screen[row - 1][column - 1];
      const unsigned want = kPcRgb[cell.glyph == 0xDB ? cell.foreground : cell.background];
      const int x = static_cast<int>(grid.left + (column - 0.5) * grid.cellWidth);
      const int y = static_cast<int>(grid.top + (row - 0.5) * grid.cellHeight);
      EXPECT_TRUE(Near(picture.At(x, y), want)) << "row " << row << ", column " << column << ": "
                                                << Hex(picture.At(x, y)) << " for " << Hex(want);
    }
  }
}

std::vector<ScreenRow> ColourScreen() {
  FILE* in = std::fopen(ViewData("colours.BBS").c_str(), "rb");
  std::string bytes;
  char chunk[4096];
  for (std::size_t got; in != nullptr && (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;) {
    bytes.append(chunk, got);
  }
  if (in != nullptr) std::fclose(in);
  return ReferenceScreen(bytes);
}

bool HasCommand(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(ViewerPicture, TheHtmlPageShowsThePcColoursInChromium) {
  if (!HasCommand("chromium")) GTEST_SKIP() << "chromium is not installed";
  ToolSandbox sandbox;
  const ToolResult html = RunViewerProgram(sandbox, {"--html", ViewData("colours.BBS")});
  ASSERT_EQ(html.exitCode, 0);
  sandbox.WriteFile("colours.html", html.standardOutput);
  // A profile of its own and nothing that reaches the network; the sandbox of the browser
  // cannot run as root.
  std::string command =
      "timeout 120 chromium --headless --disable-gpu --disable-quic --no-first-run "
      "--disable-background-networking --disable-component-update --disable-sync "
      "--hide-scrollbars --force-device-scale-factor=1 --window-size=1000,400 "
      "--user-data-dir='" +
      sandbox.PathOf("profile") + "' --screenshot='" + sandbox.PathOf("shot.png") + "'";
  if (geteuid() == 0) command += " --no-sandbox";
  command += " 'file://" + sandbox.PathOf("colours.html") + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  Picture shot;
  ASSERT_TRUE(LoadPng(sandbox.PathOf("shot.png"), &shot));
  ExpectColours(shot, ColourScreen());
}

TEST(ViewerPicture, ThePngShowsThePcColours) {
  ToolSandbox sandbox;
  const ToolResult result =
      RunViewerProgram(sandbox, {"--png", sandbox.PathOf("colours.png"), ViewData("colours.BBS")});
  if (result.standardError.find("without libansilove") != std::string::npos) {
    GTEST_SKIP() << "this viewer was built without libansilove";
  }
  ASSERT_EQ(result.exitCode, 0) << result.standardError;
  EXPECT_EQ(result.standardOutput, "");
  Picture picture;
  ASSERT_TRUE(LoadPng(sandbox.PathOf("colours.png"), &picture));
  EXPECT_EQ(picture.height % 17, 0) << "17 rows of whole cells";
  ExpectColours(picture, ColourScreen());
}

#else

TEST(ViewerPicture, NeedsLibpngToReadPictures) { GTEST_SKIP() << "built without libpng"; }

#endif

}  // namespace
}  // namespace diz
