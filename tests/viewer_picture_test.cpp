// The HTML page in a real browser and the --png picture, read back pixel by pixel: at chosen
// cells the colour on the screen is the PC colour of the glyph or background there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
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

// The folder of the font files of `family`, or "" where fontconfig knows none.
std::string FontFolder(const std::string& family) {
  FILE* list = popen(("fc-list -f '%{file}\\n' ':family=" + family + "' 2>/dev/null").c_str(), "r");
  if (list == nullptr) return "";
  char line[4096] = {};
  const bool found = std::fgets(line, sizeof line, list) != nullptr;
  (void)pclose(list);
  const std::string path = found ? line : "";
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

// The HTML page of `file` as headless Chromium draws it, with the fonts of the folder `fonts`
// alone, or those installed for "".
void Screenshot(const std::string& file, Picture* shot, const std::string& fonts = "") {
  ToolSandbox sandbox;
  const ToolResult html = RunViewerProgram(sandbox, {"--html", file});
  ASSERT_EQ(html.exitCode, 0);
  sandbox.WriteFile("page.html", html.standardOutput);
  std::string command;
  if (!fonts.empty()) {
    sandbox.WriteFile("fonts.conf",
                      "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                      "<fontconfig><dir>" +
                          fonts + "</dir><cachedir>" + sandbox.PathOf("cache") +
                          "</cachedir></fontconfig>\n");
    command = "FONTCONFIG_FILE='" + sandbox.PathOf("fonts.conf") + "' ";
  }
  // A profile of its own and nothing that reaches the network; the sandbox of the browser
  // cannot run as root.
  command +=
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

// Whether each channel of `got` has at least three quarters of the colour `want`'s.
bool Lit(unsigned got, unsigned want) {
  for (int shift : {0, 8, 16}) {
    if (((got >> shift) & 0xFF) * 4 < ((want >> shift) & 0xFF) * 3) return false;
  }
  return true;
}

// The page in Chromium with each font it names, and with the fonts installed: its rows tile.
// Down a column of full blocks (yellow) and of single and double box lines (light cyan), rows 2
// to 7, no pixel from the top of row 2 to the bottom of row 7 is the background's. And no glyph
// reaches below its row, where the next row's background would cut it: under a last row of
// "gjpqy", descenders and all, the page's black is untouched.
TEST(ViewerPicture, TheHtmlRowsTileWithEachFontThePageNames) {
  if (!HasCommand("chromium")) GTEST_SKIP() << "chromium is not installed";
  if (!HasCommand("fc-list")) GTEST_SKIP() << "fontconfig's fc-list is not installed";
  ToolSandbox sandbox;
  const std::string white_row = "@XF0" + std::string(kScreenColumns, ' ') + "\r\n";
  std::string tiles = white_row;
  for (int row = 2; row <= 7; ++row) tiles += "@X0E\xdb @X0B\xb3 \xba\r\n";
  sandbox.WriteFile("TILES.BBS", tiles);
  std::string descenders = white_row + "@X1F";
  for (int k = 0; k < 16; ++k) descenders += "gjpqy";
  sandbox.WriteFile("DESCENDERS.BBS", descenders);
  int fonts_tried = 0;
  for (const char* family : {"", "DejaVu Sans Mono", "Liberation Mono"}) {
    SCOPED_TRACE(*family != '\0' ? family : "the fonts installed");
    const std::string fonts = *family != '\0' ? FontFolder(family) : "";
    if (*family != '\0' && fonts.empty()) continue;
    ++fonts_tried;
    Picture shot;
    ASSERT_NO_FATAL_FAILURE(Screenshot(sandbox.PathOf("TILES.BBS"), &shot, fonts));
    Grid grid;
    ASSERT_TRUE(FindGrid(shot, &grid)) << "no white first row";
    const int top = static_cast<int>(grid.top + grid.cellHeight);
    const int bottom = static_cast<int>(grid.top + 7 * grid.cellHeight);
    for (const int column : {1, 3, 5}) {
      const unsigned colour = kPcRgb[column == 1 ? 14 : 11];
      // The stroke: the first lit pixel across the cell, halfway down row 2.
      const int y = top + static_cast<int>(grid.cellHeight / 2);
      int x = static_cast<int>(grid.left + (column - 1) * grid.cellWidth);
      while (x < static_cast<int>(grid.left + column * grid.cellWidth) &&
             !Lit(shot.At(x, y), colour)) {
        ++x;
      }
      int gaps = 0;
      for (int row = top; row < bottom; ++row) {
        if (!Lit(shot.At(x, row), colour)) ++gaps;
      }
      EXPECT_EQ(gaps, 0) << "column " << column << " at x " << x << ", rows 2 to 7 from y " << top;
    }

    ASSERT_NO_FATAL_FAILURE(Screenshot(sandbox.PathOf("DESCENDERS.BBS"), &shot, fonts));
    ASSERT_TRUE(FindGrid(shot, &grid)) << "no white first row";
    const int below = static_cast<int>(grid.top + 2 * grid.cellHeight);
    int spilt = 0;
    for (int row = below; row < below + 6; ++row) {
      for (int k = static_cast<int>(grid.left);
           k < static_cast<int>(grid.left + kScreenColumns * grid.cellWidth); ++k) {
        if (!Near(shot.At(k, row), 0x000000)) ++spilt;
      }
    }
    EXPECT_EQ(spilt, 0) << "pixels of row 2's glyphs below it, from y " << below;
  }
  EXPECT_GT(fonts_tried, 1) << "neither font the page names is installed";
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
