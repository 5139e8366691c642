/*
 * Feeds display files to the Interpreter and checks the rows it hands to a Renderer. Draw does the
 * whole run: it cuts the input into chunks, feeds them in order, calls Finish and returns a
 * RecordingRenderer holding what arrived. One test compares the text of the rows for many inputs,
 * each at several chunk sizes, and the other compares the colours of single cells.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "view/interpreter.h"

namespace diz {
namespace {

// Keeps every row the interpreter hands on, and "<clear>" where it passes on a clear after rows,
// "<clear first>" where no row came since the start or the last clear.
class RecordingRenderer final : public Renderer {
 public:
  // Runs in step with lines: a clear adds an entry to both, so one index means the same event in
  // each.
  std::vector<ScreenRow> rows;
  std::vector<std::string> lines;  // each row's glyphs, trailing spaces cut

  void Row(const ScreenRow& row) override {
    rows.push_back(row);
    std::string line;
    for (const Cell& cell : row) line += static_cast<char>(cell.glyph);
    // For a blank row the search gives npos, and npos + 1 wraps to 0, so the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  void Clear(bool after_rows) override {
    rows.push_back({});
    lines.push_back(after_rows ? "<clear>" : "<clear first>");
  }
  const char* Finish() override { return nullptr; }
};

RecordingRenderer Draw(const std::string& bytes, std::size_t chunk = std::string::npos) {
  RecordingRenderer renderer;
  Interpreter interpreter(renderer);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  // With the default chunk the whole input goes in one call and at then lands on npos, which ends
  // the loop. Empty input makes no Feed call at all.
  for (std::size_t at = 0; at < bytes.size(); at += chunk) {
    const std::size_t size = bytes.size() - at < chunk ? bytes.size() - at : chunk;
    interpreter.Feed(data + at, size);
  }
  // The last row may have no line end, and a code such as "@POS:1" may still be open; until this
  // call the interpreter cannot know that nothing follows.
  interpreter.Finish();
  return renderer;
}

using Lines = std::vector<std::string>;

TEST(ViewInterpreter, DrawsTheScreenAsABoardDoes) {
  struct Case {
    const char* name;
    std::string input;
    Lines expected;
  };
  const std::string eighty(80, 'x');
  // Columns count from 1 and are clamped to 80, so @POS:99999@ puts Y in column 80 after "Xbc" and
  // 76 blanks. A full row waits for what follows: a line end closes it without adding a blank row,
  // while another character wraps. Blank rows appear once something is drawn below them. Literals
  // are split after \x1a because the hex escape would swallow the letters that follow, and the
  // control bytes need an explicit length because of the zero among them.
  const Case cases[] = {
      {"empty file", "", {}},
      {"colour codes take no room", "a@X1Fb@x1Fc@X0ad", {"ab@x1Fcd"}},
      {"a bad @X is text", "@XZ9 @X1 @X", {"@XZ9 @X1 @X"}},
      {"page codes take no room", "a@POFF@b@PON@c", {"abc"}},
      {"unknown codes are text",
       "@FOO@ @POS:@ @POS:12 @CLS @pon@",
       {"@FOO@ @POS:@ @POS:12 @CLS @pon@"}},
      {"an @ before a code", "@@X07x@", {"@x@"}},
      {"backward @POS overwrites", "abcdef@POS:3@XY", {"abXYef"}},
      {"forward @POS leaves blanks", "a@POS:5@b", {"a   b"}},
      {"@POS is clamped", "abc@POS:0@X@POS:99999@Y", {"Xbc" + std::string(76, ' ') + "Y"}},
      {"@POS of more than ten digits is text", "@POS:12345678901@", {"@POS:12345678901@"}},
      {"CR goes to column 1", "12345\rab", {"ab345"}},
      {"a lone LF ends the line", "ab\ncd\n", {"ab", "cd"}},
      {"LF after @POS goes to column 1",
       "ab@POS:30@c\nd",
       {"ab" + std::string(27, ' ') + "c", "d"}},
      {"a lone CR stays on the row", "abc\rX\n\rY", {"Xbc", "Y"}},
      {"LF CR", "ab\n\rcd", {"ab", "cd"}},
      {"column 80 then LF is one row", eighty + "\nyz", {eighty, "yz"}},
      {"column 80 then LF LF leaves a blank row", eighty + "\n\nyz", {eighty, "", "yz"}},
      {"CR LF", "ab\r\ncd\r\n", {"ab", "cd"}},
      {"blank rows between rows stay", "a\r\n\r\n\r\nb", {"a", "", "", "b"}},
      {"blank rows at the end do not", "a\r\n\r\n\r\n", {"a"}},
      {"past column 80 wraps", eighty + "yz", {eighty, "yz"}},
      {"column 80 then CR LF is one row", eighty + "\r\nyz", {eighty, "yz"}},
      {"0x1A ends the file",
       "ab\x1a"
       "cd\r\nef",
       {"ab"}},
      {"0x1A ends a code too",
       "ab@PO\x1a"
       "FF@",
       {"ab@PO"}},
      {"a clear with nothing before", "@CLS@ab", {"<clear first>", "ab"}},
      {"a clear wipes its own row", "a\r\nwiped@CLS@b", {"a", "<clear>", "b"}},
      {"a clear right after a clear", "a\r\n@CLS@@CLS@b", {"a", "<clear>", "<clear first>", "b"}},
      {"a code cut off by the end", "ab@POS:1", {"ab@POS:1"}},
      {"a code cut off by a line end", "a@POS:4\nb@CL\r\nc", {"a@POS:4", "b@CL", "c"}},
      {"a code cut off by another", "@X1@X07a@PO@CLS@b", {"<clear first>", "b"}},
      {"control bytes are glyphs",
       std::string("\x1b[1\x07\x00\x08", 6),
       {std::string("\x1b[1\x07\x00\x08", 6)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Draw(c.input).lines, c.expected);
    // Codes cut in two by the ends of the file's chunks are read the same.
    EXPECT_EQ(Draw(c.input, 1).lines, c.expected);
    // Three bytes cut the codes at other places than single bytes do, and let a chunk hold the end
    // of one code and the start of the next.
    EXPECT_EQ(Draw(c.input, 3).lines, c.expected);
  }
}

TEST(ViewInterpreter, GivesEachCellTheColoursInForceWhenItWasWritten) {
  // The first hex digit is the background and the second the foreground, in either case of letter:
  // @X1F gives 15 on 1, @Xe9 gives 9 on 14.
  const RecordingRenderer screen = Draw("a@X1Fb@XC0c@Xe9d\r\n@X07e\ny@POS:1@z");
  // Stops the test here if a row is missing, since the lines below index all three.
  ASSERT_EQ(screen.rows.size(), 3u);
  const ScreenRow& row = screen.rows[0];
  EXPECT_EQ(row[0], (Cell{'a', 7, 0}));  // light grey on black to start with
  EXPECT_EQ(row[1], (Cell{'b', 15, 1}));
  EXPECT_EQ(row[2], (Cell{'c', 0, 12}));  // a background of 8 or more stays as it is
  EXPECT_EQ(row[3], (Cell{'d', 9, 14}));
  EXPECT_EQ(row[4], (Cell{' ', 7, 0}));  // unwritten cells are blank
  EXPECT_EQ(screen.rows[1][0], (Cell{'e', 7, 0}));
  // @POS:1@ moved back over the y, so z replaces it in the first cell.
  EXPECT_EQ(screen.rows[2][0], (Cell{'z', 7, 0}));
}

}  // namespace
}  // namespace diz
