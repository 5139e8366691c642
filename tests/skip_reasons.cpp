// Keeps the reason of every skipped test where ctest shows it. ctest prints a test's output only
// when it fails, so each skip also leaves a file holding its name and reason in the folder
// DIZ10OVA_SKIP_DIR names (set by the test build for ctest's runs); after the run ctest prints
// those files (tests/print_skips.cmake). Without the variable nothing is written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace diz {
namespace {

class SkipRecorder : public testing::EmptyTestEventListener {
 public:
  explicit SkipRecorder(std::string dir) : dir_(std::move(dir)) {}

  void OnTestEnd(const testing::TestInfo& info) override {
    const testing::TestResult& result = *info.result();
    if (!result.Skipped()) return;
    std::string reason;
    for (int k = 0; k < result.total_part_count(); ++k) {
      const testing::TestPartResult& part = result.GetTestPartResult(k);
      if (part.skipped() && part.message() != nullptr) reason += part.message();
    }
    if (reason.empty()) reason = "(no reason given)";
    const std::string name = std::string(info.test_suite_name()) + "." + info.name();
    // One file per test, as ctest runs them in parallel; a file name holds no "/".
    std::string file = name;
    for (char& c : file) {
      if (c == '/') c = '_';
    }
    std::ofstream out(dir_ + "/" + file + ".txt", std::ios::trunc);
    out << name << ": " << reason << "\n";
  }

 private:
  std::string dir_;
};

class SkipRecording : public testing::Environment {
 public:
  void SetUp() override {
    const char* dir = std::getenv("DIZ10OVA_SKIP_DIR");
    if (dir == nullptr || *dir == '\0') return;
    testing::UnitTest::GetInstance()->listeners().Append(new SkipRecorder(dir));
  }
};

[[maybe_unused]] testing::Environment* const kSkipRecording =
    testing::AddGlobalTestEnvironment(new SkipRecording);

}  // namespace
}  // namespace diz
