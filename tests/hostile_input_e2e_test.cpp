#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "expected_bulletin.h"
#include "tool_runner.h"

namespace diz {
namespace {

using namespace e2e;

constexpr std::size_t kTenMegabytes = 10 * 1024 * 1024;

struct LogCase {
  const char* name;
  std::string log;
  std::vector<Entry> ranks;
  // Also on standard input, where the log reaches the record pass through a copy: for logs
  // longer than a buffer and one whose line count stops before its physical end.
  bool alsoPiped = false;
};

std::vector<LogCase> HostileLogs() {
  using namespace std::string_literals;
  std::vector<LogCase> cases;

  Entry odd{"S\0m\xFF"s, "\xFF\xFF", "\0"s, "\xFF\0.ZIP"s, "Z\xFF\0"s, 950};
  cases.push_back({"NUL and 0xFF bytes in the fields are kept as they are",
                   Line(odd, "950", "\0\xFF"s, "\xFF\0"s) + "\r\n" + Line("Bob", "900") + "\r\n",
                   {odd, Caller("Bob", 900)}});

  // Only the digits 0 to 9 make a speed; a text holding any other byte gives 0. Read as a C
  // string, "95\0" would pass for 95, and 0xFF minus "0" is 207.
  cases.push_back({"NUL and 0xFF bytes in the CPS text give 0",
                   Line("Nul", "95\0"s) + "\r\n" + Line("Lead", "\0"s + "42") + "\r\n" +
                       Line("Ff", "\xFF") + "\r\n" +
                       Line("Mid",
                            "4\xFF"
                            "0") +
                       "\r\n" + Line("Ok", "300") + "\r\n",
                   {Caller("Ok", 300)}});

  // The alias keeps its first 255 bytes; the rest of the line is read past, in many buffers.
  const std::string huge_alias = Letters(kTenMegabytes);
  Entry huge = Caller(huge_alias.substr(0, 255), 950);
  huge.fileName = "BIG.ZIP";
  Entry huge_in_log = huge;
  huge_in_log.alias = huge_alias;
  cases.push_back({"a 10 MB line whose alias is 10 MB, with CR LF",
                   Line(huge_in_log, "950") + "\r\n",
                   {huge},
                   true});
  cases.push_back(
      {"a 10 MB line whose alias is 10 MB, without CR LF", Line(huge_in_log, "950"), {huge}});
  cases.push_back({"a 10 MB line without commas, with CR LF", Letters(kTenMegabytes) + "\r\n", {}});
  cases.push_back({"a 10 MB line without commas, without CR LF", Letters(kTenMegabytes), {}});
  // 160 times 65536 bytes and 3 more: a 16-bit length would wrap to 3 and read "950".
  const std::string huge_cps = "950" + std::string(160 * 65536, '0');
  cases.push_back({"a 10 MB CPS text, with CR LF", Line("Huge", huge_cps) + "\r\n", {}});
  cases.push_back({"a 10 MB CPS text, without CR LF", Line("Huge", huge_cps), {}, true});

  // Each of these is one record that never completes before the physical end.
  cases.push_back({"only commas", std::string(300000, ','), {}});
  cases.push_back({"only CRs", std::string(300000, '\r'), {}, true});
  cases.push_back({"only LFs", std::string(300000, '\n'), {}});

  cases.push_back({"0x1A as first byte: the log has no lines",
                   "\x1A" + Line("Sam", "950") + "\r\n" + Line("Bob", "900") + "\r\n",
                   {},
                   true});

  cases.push_back({"CR alone ends a line",
                   Line("Al", "100") + "\r" + Line("Bo", "4000") + "\r" + Line("Cy", "300") + "\r",
                   {Caller("Bo", 4000), Caller("Cy", 300), Caller("Al", 100)}});

  cases.push_back({"LF alone ends a line",
                   Line("Al", "100") + "\n" + Line("Bo", "4000") + "\n" + Line("Cy", "300") + "\n",
                   {Caller("Bo", 4000), Caller("Cy", 300), Caller("Al", 100)}});
  cases.push_back(
      {"LF-ended lines and CR LF-ended ones mixed",
       Line("Al", "100") + "\n" + Line("Bo", "4000") + "\r\n" + Line("Cy", "300") + "\n",
       {Caller("Bo", 4000), Caller("Cy", 300), Caller("Al", 100)}});
  // LF CR is a lone LF and then a lone CR: an empty line between, which the next record's
  // field 1 takes in, so the line count is one more than the records it completes.
  cases.push_back(
      {"LF CR line ends",
       Line("Al", "100") + "\n\r" + Line("Bo", "4000") + "\n\r" + Line("Cy", "300") + "\n\r",
       {Caller("Bo", 4000), Caller("Cy", 300), Caller("Al", 100)}});

  // A length counted in 8 or 16 bits would wrap to 3 at 259 or 65539 bytes, and one that goes
  // negative at 32768 must not count as short either. The reader takes a record in one way at
  // the start and the end of its buffer and in another in between, so the texts stand in both.
  const std::size_t lengths[] = {5, 100, 101, 259, 32771, 65539};
  std::string long_cps = Line("Ok", "300") + "\r\n";
  for (auto length = std::rbegin(lengths); length != std::rend(lengths); ++length) {
    long_cps +=
        Line("Len" + std::to_string(*length), "950" + std::string(*length - 3, '0')) + "\r\n";
  }
  for (const std::size_t length : lengths) {
    long_cps += Line("Len" + std::to_string(length), "950" + std::string(length - 3, '0')) + "\r\n";
  }
  cases.push_back({"CPS texts longer than four bytes give 0, whatever their length",
                   long_cps,
                   {Caller("Ok", 300)}});
  cases.push_back({"the bytes after the 100th place of a CPS text are no record of their own",
                   Line("Long", std::string(100, '0') + "X," + Line("Evil", "4000")) + "\r\n" +
                       Line("Bob", "900") + "\r\n",
                   {Caller("Bob", 900)}});

  // 65,540 lines: a count kept in 16 bits, signed or not, would stop at the fourth line.
  std::string many;
  for (int k = 1; k < 65540; ++k) many += Line("Slow", "100") + "\r\n";
  many += Line("Last", "4000") + "\r\n";
  std::vector<Entry> many_ranks = {Caller("Last", 4000)};
  for (int k = 0; k < 9; ++k) many_ranks.push_back(Caller("Slow", 100));
  cases.push_back({"more than 65,536 lines", many, many_ranks, true});
  return cases;
}

TEST(HostileInput, EveryLogEndsWithItsBulletin) {
  for (const LogCase& c : HostileLogs()) {
    SCOPED_TRACE(c.name);
    const std::string expected = Bulletin(c.ranks);
    ToolSandbox box;
    box.WriteFile("XFER.LOG", c.log);
    struct Way {
      const char* name;
      std::string logPath;
      ToolOptions options;
    };
    std::vector<Way> ways = {{"by path", "XFER.LOG", ToolOptions()}};
    if (c.alsoPiped) {
      ToolOptions piped;
      piped.inputPipe = c.log;
      ways.push_back({"piped", "", piped});
    }
    for (const Way& way : ways) {
      SCOPED_TRACE(way.name);
      box.WriteConfig(way.logPath, "TOP.BBS");
      const ToolResult result = box.Run(way.options);
      EXPECT_FALSE(result.timedOut);
      EXPECT_EQ(result.exitCode, 0) << result.standardOutput;
      EXPECT_EQ(result.standardOutput, "");
      EXPECT_EQ(box.ReadFile("TOP.BBS"), expected);
    }
  }
}

// Junk that holds no byte that ends a line or the file, no 0x00 and no separator of folders or
// drives, so all of it up to the 255th byte is one line that names a file in the current folder.
std::string Junk(std::size_t size) {
  std::string junk;
  std::uint32_t state = 12345;
  while (junk.size() < size) {
    state = state * 1103515245u + 12345u;
    const auto byte = static_cast<unsigned char>(state >> 16);
    if (byte == 0 || byte == '\r' || byte == '\n' || byte == 0x1A || byte == '/' || byte == '\\' ||
        byte == ':') {
      continue;
    }
    junk += static_cast<char>(byte);
  }
  return junk;
}

// How the failure message shows a path: bytes that are not printable ASCII as \xHH, every other
// byte as it is.
std::string Shown(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) {
      shown += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 0x0F];
    } else {
      shown += c;
    }
  }
  return shown;
}

TEST(HostileInput, AJunkConfigurationEndsAsItsFirstTwoLinesSay) {
  using namespace std::string_literals;
  const std::string junk = Junk(300);
  const std::string log = Line("Sam", "950") + "\r\n";
  const std::string piped = Line("Pip", "700") + "\r\n";
  const std::string bulletin_of_log = Bulletin({Caller("Sam", 950)});
  const std::string bulletin_of_pipe = Bulletin({Caller("Pip", 700)});
  struct Case {
    const char* name;
    std::string config;
    std::optional<std::string> input;
    int exitCode;
    std::string standardOutput;
    std::string bulletin;  // what TOP.BBS holds afterwards, empty when it must not exist
  };
  const Case cases[] = {
      {"junk without a line end names a log of its first 79 bytes", junk, std::nullopt, 2,
       "Runtime error 002 at open \"" + Shown(junk.substr(0, 79)) + "\".\r\n", ""},
      {"a junk first line stops the run before a valid second line",
       junk.substr(100, 40) + "\r\nTOP.BBS\r\n", std::nullopt, 2,
       "Runtime error 002 at open \"" + Shown(junk.substr(100, 40)) + "\".\r\n", ""},
      {"a line is skipped to its end past 255 bytes, a 0x00 ends each path",
       "XFER.LOG\0"s + junk + "\r\nTOP.BBS\0"s + junk + "\r\n", std::nullopt, 0, "",
       bulletin_of_log},
      {"0x00 first reads the log from standard input, the bulletin goes to standard output",
       "\0"s + junk, piped, 0, bulletin_of_pipe, ""},
      {"0x1A first ends the file: both paths are empty", "\x1AXFER.LOG\r\nTOP.BBS\r\n", piped, 0,
       bulletin_of_pipe, ""},
      {"0x1A in the first line leaves the second empty", "XFER.LOG\x1A\xFF\xFE\r\nTOP.BBS\r\n",
       std::nullopt, 0, bulletin_of_log, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolSandbox box;
    box.WriteFile("diz10ova.CNF", c.config);
    box.WriteFile("XFER.LOG", log);
    ToolOptions options;
    options.inputPipe = c.input;
    const ToolResult result = box.Run(options);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.standardOutput, c.standardOutput);
    if (c.bulletin.empty()) {
      EXPECT_FALSE(box.Exists("TOP.BBS"));
    } else {
      ASSERT_TRUE(box.Exists("TOP.BBS"));
      EXPECT_EQ(box.ReadFile("TOP.BBS"), c.bulletin);
    }
  }
}

}  // namespace
}  // namespace diz
