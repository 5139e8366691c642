// The fixture log of tests/data/top10 and the bulletins written by hand for it.
#ifndef DIZ10OVA_TESTS_TOP10_FIXTURE_H_
#define DIZ10OVA_TESTS_TOP10_FIXTURE_H_

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace diz {

inline std::string Top10FixturePath(const std::string& name) {
  return std::string(DIZ10OVA_TEST_DATA) + "/top10/" + name;
}

// XFER.LOG: sixteen records, eleven with a valid speed. TOP10.BBS: its bulletin. EMPTY.BBS: the
// bulletin of an empty log.
inline std::string ReadTop10Fixture(const std::string& name) {
  std::ifstream in(Top10FixturePath(name), std::ios::binary);
  if (!in) throw std::runtime_error("missing fixture " + name);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace diz

#endif  // DIZ10OVA_TESTS_TOP10_FIXTURE_H_
