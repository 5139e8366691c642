/*
 * Renders a written bulletin onto 80-column screen lines and checks the column in which frames,
 * titles and values land. TableOf turns rows into a TopTable; RenderBulletin writes that table
 * through an OutputFile over a FakeEnv, cuts the bytes at CR LF and lets Render interpret the
 * @-codes line by line. The same bytes also go through ReferenceScreen, and both pictures must
 * agree. The test then reads the value columns off the rendered header and builds the expected
 * rank lines from the table's own entries.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "fake_env.h"
#include "output/bulletin.h"
#include "platform/output_file.h"
#include "rank/top_table.h"
#include "screen_reference.h"

namespace diz {
namespace {

constexpr int kScreenWidth = 80;

// One bulletin line as the BBS shows it: the @-codes take no room, @POS:nn@ moves to column nn,
// everything else is a character at the cursor. Columns are 1-based; `overflow` is set when
// something would land past the screen's last column.
struct ScreenLine {
  std::string cells = std::string(kScreenWidth, ' ');
  bool overflow = false;

  // Columns 1 to 80 map to indexes 0 to 79, so column 0 must not be passed.
  char at(int column) const { return cells[column - 1]; }
  std::string from(int column, std::size_t length) const {
    return cells.substr(column - 1, length);
  }
};

// The cast keeps bytes above 0x7F from reaching isxdigit as negative values, for which its
// behaviour is undefined.
bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Tries the codes in turn at position k; an '@' that begins none of them falls through to the
// bottom of the loop and is drawn like other characters.
ScreenLine Render(const std::string& line) {
  ScreenLine screen;
  int column = 1;
  std::size_t k = 0;
  while (k < line.size()) {
    const std::string_view rest = std::string_view(line).substr(k);
    if (rest.size() >= 4 && rest[0] == '@' && rest[1] == 'X' && IsHex(rest[2]) && IsHex(rest[3])) {
      k += 4;
      continue;
    }
    bool control = false;
    for (const std::string_view code : {"@CLS@", "@POFF@", "@PON@"}) {
      // substr shortens itself near the end of the line, so a code cut off there compares unequal
      // and is drawn as text.
      if (rest.substr(0, code.size()) == code) {
        k += code.size();
        control = true;
        break;
      }
    }
    if (control) continue;
    if (rest.substr(0, 5) == "@POS:") {
      std::size_t end = 5;
      int target = 0;
      while (end < rest.size() && std::isdigit(static_cast<unsigned char>(rest[end]))) {
        target = target * 10 + (rest[end] - '0');
        ++end;
      }
      // At least one digit and the closing '@' are required, otherwise the text is drawn as it
      // stands. For "@POS:34@" the digits end at index 7, target is 34 and k moves on by 8.
      if (end > 5 && end < rest.size() && rest[end] == '@') {
        column = target;
        k += end + 1;
        continue;
      }
    }
    // @POS can set a column outside 1 to 80, so both ends are checked before the cell is indexed.
    // The cursor still advances, as it would for a drawn character.
    if (column < 1 || column > kScreenWidth) {
      screen.overflow = true;
    } else {
      screen.cells[column - 1] = line[k];
    }
    ++column;
    ++k;
  }
  return screen;
}

std::vector<ScreenLine> RenderBulletin(const TopTable& table) {
  FakeEnv env;
  unsigned char buffer[4096];
  OutputFile out(env, buffer, sizeof buffer);
  out.Open("TOP.BBS");
  WriteBulletin(out, table);
  out.Close();
  const std::string bytes = env.files["TOP.BBS"];
  std::vector<ScreenLine> lines;
  std::size_t start = 0;
  // After each line start stands just behind its CR LF, so it equals the size of the bytes only
  // when nothing follows the last line end.
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(Render(bytes.substr(start, end - start)));
  }
  EXPECT_EQ(start, bytes.size()) << "bytes after the last CR LF";
  // A second opinion: the viewer's interpreter, written apart from the bulletin, must see the
  // same screen.
  const std::vector<ScreenRow> screen = ReferenceScreen(bytes);
  EXPECT_EQ(screen.size(), lines.size());
  // The size check above does not stop the test on a mismatch, so the loop is bounded by the
  // shorter of the two.
  for (std::size_t k = 0; k < screen.size() && k < lines.size(); ++k) {
    std::string glyphs;
    for (const Cell& cell : screen[k]) glyphs += static_cast<char>(cell.glyph);
    EXPECT_EQ(glyphs, lines[k].cells) << "line " << k + 1;
  }
  return lines;
}

struct Row {
  std::string alias, date, time, fileName, protocol;
  Cps cps;
};

// One record serves for all rows; this works because each of its six fields is set again before
// every Offer.
TopTable TableOf(const std::vector<Row>& rows) {
  TopTable table;
  LogRecord record;
  for (const Row& row : rows) {
    record.alias.Assign(row.alias);
    record.date.Assign(row.date);
    record.time.Assign(row.time);
    record.fileName.Assign(row.fileName);
    record.protocol.Assign(row.protocol);
    record.cps = row.cps;
    table.Offer(record);
  }
  return table;
}

// Where each value of a row starts, read off the header line as a caller sees it.
struct Columns {
  int rank, alias, date, time, fileName, protocol, cps;
};

// find counts from 0 and screen columns from 1, hence the added 1. The first match counts, so a
// title must not occur earlier in the line as part of something else.
Columns HeaderColumns(const ScreenLine& header) {
  const auto at = [&](const char* title) {
    const std::size_t found = header.cells.find(title);
    EXPECT_NE(found, std::string::npos) << title;
    return static_cast<int>(found) + 1;
  };
  // The protocol goes one column right of its title.
  return {at("#"),        at("Alias/Handle"), at("Date"), at("Time"),
          at("Filename"), at("Prot") + 1,     at("Cps")};
}

// Overwrites as many cells as the value has characters, so the line keeps its 80 cells as long as
// the value fits.
void Put(std::string& cells, int column, const std::string& value) {
  cells.replace(column - 1, value.size(), value);
}

TEST(BulletinLayout, FramesCloseInColumn78AndValuesStartUnderTheirTitles) {
  // The first row fills its text fields to the last column: 26 alias characters from column 8 end
  // at 33, right before the date at 34. Likewise the date ends at 44, the time at 50, the file
  // name at 66 and the protocol at 72.
  const std::vector<Row> widest = {
      {"Abcdefghijklmnopqrstuvwxyz", "31 Dec 1995", "11:59p", "ABCDEFGHIJKL.ZIP", "Ymdm-G", 4799},
      {"Doc Ock", "12-07-95", "15:56", "RAR250.EXE", "1K-Xmd", 3316},
      {"A", "1", "2", "F", "Z", 9},
  };
  std::vector<Row> ten;
  for (int k = 0; k < TopTable::kRanks; ++k) {
    ten.push_back({"Caller " + std::to_string(k), "12-1" + std::to_string(k) + "-95",
                   "10:0" + std::to_string(k), "F" + std::to_string(k) + ".ZIP", "Zmodem",
                   static_cast<Cps>(4000 - 100 * k)});
  }
  struct LayoutCase {
    const char* name;
    std::vector<Row> rows;
  };
  const LayoutCase cases[] = {
      {"empty table", {}}, {"widest values that fit", widest}, {"ten ranks", ten}};

  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TopTable table = TableOf(c.rows);
    const std::vector<ScreenLine> lines = RenderBulletin(table);
    // Must stop the test on a mismatch, because the checks below index lines[1], lines[3] and the
    // rank lines directly.
    ASSERT_EQ(lines.size(), 17u);

    for (std::size_t k = 0; k < lines.size(); ++k) {
      SCOPED_TRACE("line " + std::to_string(k + 1));
      const ScreenLine& line = lines[k];
      EXPECT_FALSE(line.overflow);
      EXPECT_EQ(line.at(1), ' ');
      // The left edge may close with a backquote and the right edge with an apostrophe; dots and
      // bars are allowed on both sides.
      EXPECT_NE(std::string(".|`").find(line.at(2)), std::string::npos) << line.cells;
      EXPECT_NE(std::string(".|'").find(line.at(78)), std::string::npos) << line.cells;
      EXPECT_EQ(line.from(79, 2), "  ");
    }
    // 2 + 32 + 10 + 33 + 3 characters make 80, which puts the title in columns 35 to 44.
    EXPECT_EQ(lines[1].cells,
              " |" + std::string(32, ' ') + "Top 10 Cps" + std::string(33, ' ') + "|  ");

    const Columns columns = HeaderColumns(lines[3]);
    // The header's own columns, as the bulletin's callers have always seen them.
    EXPECT_EQ(columns.rank, 5);
    EXPECT_EQ(columns.alias, 8);
    EXPECT_EQ(columns.date, 34);
    EXPECT_EQ(columns.time, 45);
    EXPECT_EQ(columns.fileName, 51);
    EXPECT_EQ(columns.protocol, 67);
    EXPECT_EQ(columns.cps, 73);

    for (int r = 1; r <= TopTable::kRanks; ++r) {
      SCOPED_TRACE("rank " + std::to_string(r));
      // The expected values come from the table, not from c.rows, so the check does not depend on
      // how Offer ranks them and also covers ranks that no row filled.
      const TopEntry& entry = table.rank(r);
      std::string expected(kScreenWidth, ' ');
      Put(expected, 2, "|");
      Put(expected, columns.rank, std::to_string(r));
      Put(expected, columns.alias, std::string(entry.alias.view()));
      Put(expected, columns.date, std::string(entry.date.view()));
      Put(expected, columns.time, std::string(entry.time.view()));
      Put(expected, columns.fileName, std::string(entry.fileName.view()));
      Put(expected, columns.protocol, std::string(entry.protocol.view()));
      Put(expected, columns.cps, std::to_string(entry.cps));
      Put(expected, 78, "|");
      // Rank 1 is lines[5]: the header is lines[3], and one more line lies between them.
      EXPECT_EQ(lines[4 + r].cells, expected);
    }
  }
}

}  // namespace
}  // namespace diz
