// Log lines and the bulletin the tool must write for them, built from the table's rows, for
// the end-to-end tests that work out the expected ranking case by case.
#ifndef DIZ10OVA_TESTS_EXPECTED_BULLETIN_H_
#define DIZ10OVA_TESTS_EXPECTED_BULLETIN_H_

#include <cstddef>
#include <string>
#include <vector>

#include "top10_fixture.h"

// A namespace of their own keeps these short names apart from those of other tests.
namespace diz::e2e {

struct Entry {
  std::string alias;
  std::string date;
  std::string time;
  std::string fileName;
  std::string protocol;
  int cps;
};

inline Entry Caller(const std::string& alias, int cps) {
  return {alias, "01-02-96", "12:34", alias + ".ZIP", "Zmodem", cps};
}

// One log line without its line end.
inline std::string Line(const Entry& e, const std::string& cps_text,
                        const std::string& field1 = "D", const std::string& field7 = "1024") {
  return field1 + "," + e.alias + "," + e.date + "," + e.time + "," + e.fileName + "," +
         e.protocol + "," + field7 + "," + cps_text;
}

inline std::string Line(const std::string& alias, const std::string& cps_text) {
  return Line(Caller(alias, 0), cps_text);
}

// A log of at least `size` bytes, CR LF lines of speeds from 1 to 4799 in no order, so that
// the table keeps changing all through it: large enough to be read on threads.
inline std::string SpreadLog(std::size_t size) {
  std::string log;
  for (int k = 0; log.size() < size; ++k) {
    log +=
        Line("Caller" + std::to_string(k % 1000), std::to_string((k * 7919LL) % 4799 + 1)) + "\r\n";
  }
  return log;
}

// The whole bulletin for a table whose filled ranks are `ranks`, the rest empty.
inline std::string Bulletin(const std::vector<Entry>& ranks) {
  const std::string empty = ReadTop10Fixture("EMPTY.BBS");
  std::string bulletin = empty.substr(0, empty.find("@X01 |@X07@POS:5@1@"));
  for (std::size_t r = 0; r < 10; ++r) {
    const Entry e = r < ranks.size() ? ranks[r] : Entry{"", "", "", "", "", 0};
    bulletin += "@X01 |@X07@POS:5@" + std::to_string(r + 1) + "@X06@POS:8@" + e.alias +
                "@POS:34@@X04" + e.date + "@POS:45@" + e.time + "@POS:51@@X03" + e.fileName +
                "@POS:67@@X05" + e.protocol + "@POS:73@@X02" + std::to_string(e.cps) +
                "@POS:78@@X01|\r\n";
  }
  return bulletin + empty.substr(empty.rfind("@X01 |---"));
}

// Letters that never repeat within 26 bytes, so a kept part shows where it was cut.
inline std::string Letters(std::size_t size) {
  std::string text(size, 'A');
  for (std::size_t k = 0; k < size; ++k) text[k] = static_cast<char>('A' + k % 26);
  return text;
}

}  // namespace diz::e2e

#endif  // DIZ10OVA_TESTS_EXPECTED_BULLETIN_H_
