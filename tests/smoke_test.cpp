/*
 * Runs the tool as a child process on a one-record log and checks what it leaves behind.
 */
#include <gtest/gtest.h>

#include "tool_runner.h"

namespace diz {
namespace {

TEST(Tool, WritesTheBulletinForAOneRecordLog) {
  ToolSandbox box;
  box.WriteConfig("XFER.LOG", "TOP.BBS");
  box.WriteFile("XFER.LOG", "A,Sam,D,T,F.ZIP,P,G,950\r\n");
  const ToolResult result = box.Run();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.standardOutput, "");
  // ReadFile throws when the bulletin is missing, which fails the test too.
  EXPECT_NE(box.ReadFile("TOP.BBS").find("@X06@POS:8@Sam@POS:34@"), std::string::npos);
}

}  // namespace
}  // namespace diz
