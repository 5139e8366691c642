#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "tool_runner.h"
#include "viewer_runner.h"

namespace diz {
namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Each output of the bulletin, of a display file that uses every rule, and of files with Unix
// line ends alone and mixed with CR LF, byte for byte as checked in; the files in
// tests/data/view/ were read cell by cell when they were made.
TEST(ViewerOutputs, MatchTheGoldenFiles) {
  const std::string sources[] = {std::string(DIZ10OVA_TEST_DATA) + "/top10/TOP10.BBS",
                                 ViewData("every_rule.BBS"), ViewData("lf_only.BBS"),
                                 ViewData("mixed_ends.BBS")};
  struct Output {
    const char* option;
    const char* extension;
  };
  const Output outputs[] = {
      {"", "terminal"}, {"--plain", "plain"}, {"--ansi", "ans"}, {"--html", "html"}};
  ToolSandbox sandbox;
  for (const std::string& source : sources) {
    const std::string stem =
        source.substr(source.rfind('/') + 1, source.rfind('.') - source.rfind('/') - 1);
    for (const Output& output : outputs) {
      const std::string golden = stem + "." + output.extension;
      SCOPED_TRACE(golden);
      std::vector<std::string> arguments;
      if (*output.option != '\0') arguments.push_back(output.option);
      arguments.push_back(source);
      const ToolResult result = RunViewerProgram(sandbox, arguments);
      EXPECT_EQ(result.exitCode, 0);
      EXPECT_EQ(result.standardError, "");
      EXPECT_EQ(result.standardOutput, Slurp(ViewData(golden)));
    }
  }
}

TEST(ViewerOutputs, ReadStandardInputWithoutAFileOrForADash) {
  ToolSandbox sandbox;
  const std::string expected = Slurp(ViewData("every_rule.plain"));
  for (const char* argument : {"", "-"}) {
    ToolOptions options;
    options.inputPipe = Slurp(ViewData("every_rule.BBS"));
    std::vector<std::string> arguments = {"--plain"};
    if (*argument != '\0') arguments.push_back(argument);
    const ToolResult result = RunViewerProgram(sandbox, arguments, options);
    EXPECT_EQ(result.exitCode, 0) << argument;
    EXPECT_EQ(result.standardOutput, expected) << argument;
  }
}

TEST(ViewerErrors, NameTheProgramTheFileAndTheReason) {
  ToolSandbox sandbox;
  sandbox.MakeDirectory("folder");
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string errorStart;  // what standard error must begin with
  };
  const Case cases[] = {
      {{sandbox.PathOf("missing.BBS")},
       1,
       "diz10ova-view: " + sandbox.PathOf("missing.BBS") + ": No such file or directory\n"},
      {{sandbox.PathOf("folder")},
       1,
       "diz10ova-view: " + sandbox.PathOf("folder") + ": Is a directory\n"},
      {{"--colour"}, 2, "diz10ova-view: unknown option '--colour'\nUsage: diz10ova-view"},
      {{"--ansi", "--html"}, 2, "diz10ova-view: only one output option can be given\nUsage:"},
      {{"a", "b"}, 2, "diz10ova-view: only one FILE can be shown at a time\nUsage:"},
      {{"--png"}, 2, "diz10ova-view: --png needs the picture's file name\nUsage:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    const ToolResult result = RunViewerProgram(sandbox, c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.standardError.substr(0, c.errorStart.size()), c.errorStart);
    EXPECT_EQ(result.standardOutput, "");
  }
}

TEST(ViewerOptions, DashHIsHelp) {
  ToolSandbox sandbox;
  const ToolResult help = RunViewerProgram(sandbox, {"--help"});
  ASSERT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.standardOutput.rfind("Usage: diz10ova-view", 0), 0u);
  const ToolResult h = RunViewerProgram(sandbox, {"-h"});
  EXPECT_EQ(h.exitCode, 0);
  EXPECT_EQ(h.standardOutput, help.standardOutput);
  EXPECT_EQ(h.standardError, "");
}

TEST(ViewerErrors, NeverWriteIntoTheFileBeingShown) {
  ToolSandbox sandbox;
  const std::string bytes = "@X1Fhello\r\n";
  sandbox.WriteFile("SHOW.BBS", bytes);
  ToolOptions appended;
  appended.outputFile = sandbox.PathOf("SHOW.BBS");
  const ToolResult to_itself =
      RunViewerProgram(sandbox, {"--ansi", sandbox.PathOf("SHOW.BBS")}, appended);
  EXPECT_EQ(to_itself.exitCode, 1);
  EXPECT_NE(to_itself.standardError.find("is also standard output"), std::string::npos);
  // The sandbox truncated it as a shell's > does; what matters is what the viewer writes.
  sandbox.WriteFile("SHOW.BBS", bytes);
  const ToolResult picture =
      RunViewerProgram(sandbox, {"--png", sandbox.PathOf("SHOW.BBS"), sandbox.PathOf("SHOW.BBS")});
  EXPECT_EQ(picture.exitCode, 1);
  // A viewer built without libansilove refuses every picture, and says so first.
  const bool without_pictures = picture.standardError ==
                                "diz10ova-view: --png: this diz10ova-view was built without "
                                "libansilove (Debian's libansilove-dev)\n";
  EXPECT_TRUE(without_pictures ||
              picture.standardError.find("never written into") != std::string::npos)
      << picture.standardError;
  EXPECT_EQ(sandbox.ReadFile("SHOW.BBS"), bytes);
}

// --png writes over an existing file only when it is empty or starts as a PNG does: a log or a
// bulletin named in the picture's place (the two names swapped, or the picture's name given as
// the file to show) is refused with its name and kept byte for byte. A device is written as
// ever.
TEST(ViewerErrors, APictureReplacesOnlyAPictureOrAnEmptyFile) {
  const std::string signature("\x89PNG\r\n\x1a\n", 8);
  struct Case {
    const char* name;
    std::string target;                 // the file --png names
    std::optional<std::string> before;  // its bytes before the run; none for a device
    bool fromNothing;                   // the file shown is standard input, /dev/null
    bool replaced;
  };
  ToolSandbox sandbox;
  const Case cases[] = {
      {"a transfer log", sandbox.PathOf("XFER.LOG"),
       "12/24/26,23:59:59,ZMODEM,GAME.ZIP,1048576,14400\r\n", false, false},
      {"the bulletin, nothing on standard input", sandbox.PathOf("TOP10.BBS"),
       "@X01@CLS@@POFF@ .--.\r\n", true, false},
      {"a PNG signature cut short", sandbox.PathOf("cut.png"), signature.substr(0, 7), false,
       false},
      {"an empty file", sandbox.PathOf("empty.png"), "", false, true},
      {"an older picture", sandbox.PathOf("old.png"), signature + "older", false, true},
      {"a device", "/dev/null", std::nullopt, false, true},
  };
  sandbox.WriteFile("SHOW.BBS", "@X1Fhello\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.target.substr(c.target.rfind('/') + 1);
    if (c.before) sandbox.WriteFile(name, *c.before);
    ToolOptions options;
    std::vector<std::string> arguments = {"--png", c.target};
    if (c.fromNothing) {
      options.inputFile = "/dev/null";
    } else {
      arguments.push_back(sandbox.PathOf("SHOW.BBS"));
    }
    const ToolResult result = RunViewerProgram(sandbox, arguments, options);
    if (result.standardError.find("without libansilove") != std::string::npos) {
      GTEST_SKIP() << "this viewer was built without libansilove";
    }
    EXPECT_EQ(result.standardOutput, "");
    if (!c.replaced) {
      EXPECT_EQ(result.exitCode, 1);
      EXPECT_EQ(result.standardError,
                "diz10ova-view: " + c.target +
                    ": is not a PNG picture; --png replaces only a picture or an empty file\n");
      EXPECT_EQ(sandbox.ReadFile(name), *c.before);
      continue;
    }
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
    if (!c.before) continue;
    const std::string after = sandbox.ReadFile(name);
    EXPECT_EQ(after.substr(0, 8), signature);
    EXPECT_NE(after.find("IEND"), std::string::npos) << "not a whole picture";
    EXPECT_EQ(after.find("older"), std::string::npos) << "the older picture is still there";
  }
}

TEST(ViewerInputs, AnEmptyFileIsAnEmptyScreen) {
  ToolSandbox sandbox;
  sandbox.WriteFile("EMPTY.BBS", "");
  struct Case {
    const char* option;
    std::string expected;
  };
  const Case cases[] = {{"--plain", ""}, {"--ansi", ""}, {"", "\x1b[0m"}};
  for (const Case& c : cases) {
    std::vector<std::string> arguments;
    if (*c.option != '\0') arguments.push_back(c.option);
    arguments.push_back(sandbox.PathOf("EMPTY.BBS"));
    const ToolResult result = RunViewerProgram(sandbox, arguments);
    EXPECT_EQ(result.exitCode, 0) << c.option;
    EXPECT_EQ(result.standardOutput, c.expected) << c.option;
  }
  const ToolResult html = RunViewerProgram(sandbox, {"--html", sandbox.PathOf("EMPTY.BBS")});
  EXPECT_NE(html.standardOutput.find("<pre class=\"screen\"></pre>"), std::string::npos);
}

// Random bytes of every value: every output ends well and the text outputs hold no control
// byte (DEL included) that could drive a terminal, only the line ends and their own colour
// sequences.
TEST(ViewerInputs, RandomBytesNeverReachTheTerminalAsControls) {
  std::string bytes;
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  for (int k = 0; k < 200000; ++k) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    bytes += static_cast<char>(state >> 56);
    if (k % 97 == 0) bytes += "@X";  // codes and near-codes among the noise
    if (k % 89 == 0) bytes += "@POS:";
  }
  for (char& byte : bytes) {
    if (byte == '\x1a') byte = 'Z';  // an end of file would leave most of it unread
  }
  ToolSandbox sandbox;
  sandbox.WriteFile("NOISE.BBS", bytes);
  for (const char* option : {"--plain", "--ansi", "--html", "--terminal"}) {
    SCOPED_TRACE(option);
    std::vector<std::string> arguments;
    if (std::string(option) != "--terminal") arguments.push_back(option);
    arguments.push_back(sandbox.PathOf("NOISE.BBS"));
    const ToolResult result = RunViewerProgram(sandbox, arguments);
    ASSERT_EQ(result.exitCode, 0);
    const std::string& out = result.standardOutput;
    for (std::size_t k = 0; k < out.size(); ++k) {
      const auto byte = static_cast<unsigned char>(out[k]);
      if (byte == '\n' || byte == '\r') continue;
      if (byte == 0x1b) {
        // Only colour sequences: ESC [ digits and semicolons m, or the clear ESC [2J ESC [1;1H.
        std::size_t end = k + 1;
        ASSERT_LT(end, out.size());
        ASSERT_EQ(out[end], '[');
        ++end;
        while (end < out.size() &&
               (std::isdigit(static_cast<unsigned char>(out[end])) || out[end] == ';'))
          ++end;
        ASSERT_LT(end, out.size());
        ASSERT_NE(std::string("mJH").find(out[end]), std::string::npos)
            << out.substr(k, end - k + 1);
        k = end;
        continue;
      }
      ASSERT_FALSE(byte < 0x20 || byte == 0x7F) << "control byte " << int(byte) << " at " << k;
    }
  }
}

}  // namespace
}  // namespace diz
