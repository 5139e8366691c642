// The HTML page in a real browser and the --png picture, read back pixel by pixel: at chosen
// cells the colour on the screen is the PC colour of the glyph or background there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/env.h"
#include "screen_reference.h"
#include "tool_runner.h"
#include "view/ansilove_library.h"
#include "view/png_renderer.h"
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

bool FinishPng(png_image& image, Picture* picture) {
  image.format = PNG_FORMAT_RGB;
  picture->width = static_cast<int>(image.width);
  picture->height = static_cast<int>(image.height);
  picture->rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, picture->rgb.data(), 0, nullptr) != 0;
}

bool LoadPng(const std::string& path, Picture* picture) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  return FinishPng(image, picture);
}

bool DecodePng(const std::string& bytes, Picture* picture) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) return false;
  return FinishPng(image, picture);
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

// The HTML page of `file` as headless Chromium draws it.
void Screenshot(const std::string& file, Picture* shot) {
  ToolSandbox sandbox;
  const ToolResult html = RunViewerProgram(sandbox, {"--html", file});
  ASSERT_EQ(html.exitCode, 0);
  sandbox.WriteFile("page.html", html.standardOutput);
  // A profile of its own and nothing that reaches the network; the sandbox of the browser
  // cannot run as root.
  std::string command =
      "timeout 120 chromium --headless --disable-gpu --disable-quic --no-first-run "
      "--disable-background-networking --disable-component-update --disable-sync "
      "--hide-scrollbars --force-device-scale-factor=1 --window-size=1000,480 "
      "--user-data-dir='" +
      sandbox.PathOf("profile") + "' --screenshot='" + sandbox.PathOf("shot.png") + "'";
  if (geteuid() == 0) command += " --no-sandbox";
  command += " 'file://" + sandbox.PathOf("page.html") + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  ASSERT_TRUE(LoadPng(sandbox.PathOf("shot.png"), shot));
}

TEST(ViewerPicture, TheHtmlPageShowsThePcColoursInChromium) {
  if (!HasCommand("chromium")) GTEST_SKIP() << "chromium is not installed";
  Picture shot;
  ASSERT_NO_FATAL_FAILURE(Screenshot(ViewData("colours.BBS"), &shot));
  ExpectColours(shot, ColourScreen());
}

// Row 2 of the fixture is "gjpqy" in white on blue, row 3 blanks on red. Down the row's blue
// band, the lowest glyph pixel (a descender) must have blue below it before the red begins:
// were the row's height short of the glyphs, row 3's background would cover the descenders and
// the red would start right under what is left of them.
TEST(ViewerPicture, TheHtmlPageCutsNoDescender) {
  if (!HasCommand("chromium")) GTEST_SKIP() << "chromium is not installed";
  Picture shot;
  ASSERT_NO_FATAL_FAILURE(Screenshot(ViewData("descenders.BBS"), &shot));
  Grid grid;
  ASSERT_TRUE(FindGrid(shot, &grid)) << "no white first row";
  const int edge = static_cast<int>(grid.left);  // down column 1's left edge
  int y = static_cast<int>(grid.top);
  while (y < shot.height && !Near(shot.At(edge, y), kPcRgb[1])) ++y;
  const int band_top = y;
  while (y < shot.height && !Near(shot.At(edge, y), kPcRgb[4])) ++y;
  ASSERT_LT(y, shot.height) << "no red row 3";
  const int red_top = y;
  int lowest_glyph = -1;
  for (int row = band_top; row < red_top; ++row) {
    for (int x = edge; x < static_cast<int>(grid.left + 5 * grid.cellWidth); ++x) {
      if (!Near(shot.At(x, row), kPcRgb[1])) lowest_glyph = row;
    }
  }
  ASSERT_GE(lowest_glyph, band_top) << "no glyph drawn in row 2";
  EXPECT_GE(red_top - lowest_glyph, 2)
      << "the glyphs of row 2 reach the red of row 3, at " << red_top;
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

// The terminal output's cells: each row's UTF-8 glyphs, the colour sequences left out.
std::vector<std::vector<std::string>> TerminalCells(const std::string& out) {
  std::vector<std::vector<std::string>> rows(1);
  for (std::size_t k = 0; k < out.size();) {
    const auto lead = static_cast<unsigned char>(out[k]);
    if (lead == '\n') {
      rows.emplace_back();
      ++k;
    } else if (lead == 0x1b) {
      k = out.find('m', k) + 1;
    } else {
      const std::size_t length = lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      rows.back().push_back(out.substr(k, length));
      k += length;
    }
  }
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

// The cell's pixels as a bitmap of what differs from its bottom-right pixel, which no glyph
// of the font covers.
std::vector<bool> CellBitmap(const Picture& picture, int row, int column) {
  constexpr int kWidth = 8;
  constexpr int kHeight = 16;
  std::vector<bool> bits;
  const unsigned ground = picture.At(column * kWidth + kWidth - 1, row * kHeight + kHeight - 1);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      bits.push_back(picture.At(column * kWidth + x, row * kHeight + y) != ground);
    }
  }
  return bits;
}

// All 256 glyphs in light grey on black, glyph k in cell k, drawn by libansilove straight from
// a binary screen of the test's own.
bool DrawAtlas(Picture* atlas) {
#ifdef DIZ10OVA_WITH_ANSILOVE
  AnsiloveLibrary ansilove;
  if (LoadAnsilove(SystemEnv(), &ansilove) != nullptr) return false;
  std::string screen;
  for (int k = 0; k < 4 * kScreenColumns; ++k) {
    screen += static_cast<char>(k < 256 ? k : ' ');
    screen += '\x07';
  }
  ansilove_ctx context;
  ansilove_options options;
  if (ansilove.init(&context, &options) != 0) return false;
  context.buffer = reinterpret_cast<uint8_t*>(screen.data());
  context.length = screen.size();
  context.maplen = 0;
  options.columns = kScreenColumns;
  options.font = ANSILOVE_FONT_CP437;
  options.bits = 8;
  const bool drawn = ansilove.binary(&context, &options) == 0 && context.png.buffer != nullptr;
  const std::string png = drawn ? std::string(reinterpret_cast<const char*>(context.png.buffer),
                                              static_cast<std::size_t>(context.png.length))
                                : std::string();
  context.buffer = nullptr;
  ansilove.clean(&context);
  return drawn && DecodePng(png, atlas);
#else
  (void)atlas;
  return false;
#endif
}

// Every byte but the line ends and the end of file: the picture of its cells must show, cell
// for cell, the glyphs the terminal output shows, control bytes' faces and arrows included.
// Each glyph's look is taken from a picture of all 256 glyphs drawn from cells directly.
TEST(ViewerPicture, ThePngDrawsEveryGlyphAsTheTerminalShowsIt) {
  if (!PngRenderer::Available()) GTEST_SKIP() << "this viewer was built without libansilove";
  std::string bytes;
  int in_row = 0;
  for (int byte = 0; byte < 256; ++byte) {
    if (byte == '\r' || byte == '\n' || byte == 0x1A) continue;
    bytes += static_cast<char>(byte);
    if (++in_row == 64) {
      bytes += "\r\n";
      in_row = 0;
    }
  }
  ToolSandbox sandbox;
  sandbox.WriteFile("GLYPHS.BBS", bytes);
  const ToolResult terminal = RunViewerProgram(sandbox, {sandbox.PathOf("GLYPHS.BBS")});
  ASSERT_EQ(terminal.exitCode, 0);
  const ToolResult drawn =
      RunViewerProgram(sandbox, {"--png", sandbox.PathOf("g.png"), sandbox.PathOf("GLYPHS.BBS")});
  ASSERT_EQ(drawn.exitCode, 0) << drawn.standardError;
  Picture picture;
  ASSERT_TRUE(LoadPng(sandbox.PathOf("g.png"), &picture));

  Picture atlas;
  ASSERT_TRUE(DrawAtlas(&atlas));

  const std::vector<std::vector<std::string>> cells = TerminalCells(terminal.standardOutput);
  ASSERT_EQ(cells.size(), 4u);
  ASSERT_EQ(picture.height, 4 * 16);
  int compared = 0;
  for (int r = 0; r < 4; ++r) {
    ASSERT_EQ(cells[r].size(), std::size_t{kScreenColumns});
    for (int c = 0; c < kScreenColumns; ++c) {
      SCOPED_TRACE("row " + std::to_string(r + 1) + ", column " + std::to_string(c + 1) + ", " +
                   cells[r][c]);
      const std::vector<bool> shown = CellBitmap(picture, r, c);
      bool matched = false;
      for (int byte = 0; byte < 256 && !matched; ++byte) {
        char utf8[4] = {};
        const std::size_t length = EncodeUtf8(Cp437Glyph(static_cast<unsigned char>(byte)), utf8);
        if (std::string(utf8, length) != cells[r][c]) continue;
        matched = CellBitmap(atlas, byte / kScreenColumns, byte % kScreenColumns) == shown;
      }
      EXPECT_TRUE(matched) << "the picture's cell is not the terminal's glyph";
      ++compared;
    }
  }
  EXPECT_EQ(compared, 4 * kScreenColumns);
}

// libpng takes pictures up to 1,000,000 pixels high, 62,500 rows of the font: one row more is
// refused with the limit, exit 1, and the picture's file is neither made nor touched.
TEST(ViewerPicture, AScreenTooTallForAPictureIsAnError) {
  if (!PngRenderer::Available()) GTEST_SKIP() << "this viewer was built without libansilove";
  std::string rows;
  for (int k = 0; k < 62501; ++k) rows += "A\r\n";
  ToolSandbox sandbox;
  sandbox.WriteFile("TALL.BBS", rows);
  const ToolResult tall =
      RunViewerProgram(sandbox, {"--png", sandbox.PathOf("t.png"), sandbox.PathOf("TALL.BBS")});
  EXPECT_EQ(tall.exitCode, 1);
  EXPECT_EQ(tall.standardError, "diz10ova-view: " + sandbox.PathOf("t.png") +
                                    ": the screen has more rows than a picture can hold (62500 "
                                    "rows at most)\n");
  EXPECT_FALSE(sandbox.Exists("t.png"));
  const std::string older = std::string("\x89PNG\r\n\x1a\n", 8) + "an older picture";
  sandbox.WriteFile("old.png", older);
  const ToolResult kept =
      RunViewerProgram(sandbox, {"--png", sandbox.PathOf("old.png"), sandbox.PathOf("TALL.BBS")});
  EXPECT_EQ(kept.exitCode, 1);
  EXPECT_NE(kept.standardError.find("more rows than a picture can hold"), std::string::npos)
      << kept.standardError;
  EXPECT_EQ(sandbox.ReadFile("old.png"), older);
  // A clear after the tall screen leaves a short one to draw.
  sandbox.WriteFile("CLEARED.BBS", rows + "@CLS@short\r\n");
  const ToolResult cleared =
      RunViewerProgram(sandbox, {"--png", sandbox.PathOf("c.png"), sandbox.PathOf("CLEARED.BBS")});
  EXPECT_EQ(cleared.exitCode, 0) << cleared.standardError;
  Picture picture;
  ASSERT_TRUE(LoadPng(sandbox.PathOf("c.png"), &picture));
  EXPECT_EQ(picture.height, 16);
}

#else

TEST(ViewerPicture, NeedsLibpngToReadPictures) { GTEST_SKIP() << "built without libpng"; }

#endif

}  // namespace
}  // namespace diz
