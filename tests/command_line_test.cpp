/*
 * Pins down which command lines are answered at once and which are left to the normal run. Answer
 * calls AnswerCommandLine with a FakeEnv and turns the ExitCalled exception into an exit code, so
 * a test can tell an answer from a plain return. The tests then compare the captured streams with
 * the expected text.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_env.h"

namespace diz {
namespace {

// What AnswerCommandLine did: -1 when it returned, so that the run would go on; otherwise the
// exit code.
int Answer(FakeEnv& env, std::vector<const char*> arguments) {
  // The program name takes index 0, as in main, so the arguments under test start at index 1.
  arguments.insert(arguments.begin(), "diz10ova");
  try {
    AnswerCommandLine(env, static_cast<int>(arguments.size()), arguments.data());
  } catch (const ExitCalled& exit) {
    return exit.code;
  }
  return -1;
}

TEST(CommandLine, AnswersHelpAndVersionAndLeavesEverythingElseToTheRun) {
  struct Case {
    std::vector<const char*> arguments;
    const char* answer;  // the start of standard output; nullptr when the run goes on
  };
  // The first argument alone decides: --version before --help gives the version, and /N1 before
  // --help gives no answer. The match is exact in case and length, which rules out -H, --HELP and
  // --versions.
  const Case cases[] = {
      {{"--help"}, "Usage: diz10ova [--help | -h | /? | --version]\n"},
      {{"-h"}, "Usage: diz10ova"},
      {{"/?"}, "Usage: diz10ova"},
      {{"--version"}, "diz10ova " DIZ10OVA_VERSION "\n"},
      {{"--help", "--version", "OTHER.CNF"}, "Usage: diz10ova"},
      {{"--version", "--help"}, "diz10ova " DIZ10OVA_VERSION "\n"},
      {{}, nullptr},
      {{"-v"}, nullptr},
      {{"-H"}, nullptr},
      {{"/h"}, nullptr},
      {{"help"}, nullptr},
      {{"--HELP"}, nullptr},
      {{"--help=all"}, nullptr},
      {{"--versions"}, nullptr},
      {{""}, nullptr},
      {{"/N1", "--help"}, nullptr},  // a BBS event's own argument comes first
  };
  for (const Case& c : cases) {
    const std::string shown = c.arguments.empty() ? "(none)" : c.arguments[0];
    FakeEnv env;
    const int code = Answer(env, c.arguments);
    if (c.answer == nullptr) {
      EXPECT_EQ(code, -1) << shown;
      EXPECT_EQ(env.standardOutput, "") << shown;
    } else {
      EXPECT_EQ(code, 0) << shown;
      // With position 0, rfind can match only at the very start, so this is a prefix test and a
      // case need give only the first words of the answer.
      EXPECT_EQ(env.standardOutput.rfind(c.answer, 0), 0u) << shown << ": " << env.standardOutput;
    }
    EXPECT_EQ(env.standardError, "") << shown;
    EXPECT_TRUE(env.files.empty()) << shown;
  }
}

TEST(CommandLine, TheVersionIsTheVersionLineAlone) {
  FakeEnv env;
  ASSERT_EQ(Answer(env, {"--version"}), 0);
  EXPECT_EQ(env.standardOutput, std::string("diz10ova ") + DIZ10OVA_VERSION + "\n");
}

TEST(CommandLine, TheUsageSaysWhatItReadsWritesAndWhereToReadMore) {
  FakeEnv env;
  ASSERT_EQ(Answer(env, {"--help"}), 0);
  for (const char* part : {"diz10ova.CNF", "line 1", "line 2", "standard input", "standard output",
                           "man diz10ova", "README"}) {
    EXPECT_NE(env.standardOutput.find(part), std::string::npos) << part;
  }
}

TEST(CommandLine, AFailedAnswerIsAFailedRun) {
  for (const char* argument : {"--help", "--version"}) {
    FakeEnv env;
    // The empty name makes the write to standard output fail, so the exit code must be 101 and not
    // the 0 of a delivered answer.
    env.FailOn("write", "", 101);
    EXPECT_EQ(Answer(env, {argument}), 101) << argument;
  }
}

}  // namespace
}  // namespace diz
