/*
 * Checks the text of a runtime error and the way the program ends with it. FormatRuntimeError
 * fills the caller's buffer and returns a length, so its tests compare just that many bytes, for
 * plain names, escaped bytes and names too long for the buffer. RuntimeError runs on a FakeEnv,
 * whose Exit throws ExitCalled, which lets a test look at the output afterwards. The exit hook is
 * kept outside the env, so a test that sets one must clear it before its env goes.
 */
#include "platform/failure.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_env.h"
#include "platform/program_exit.h"

namespace diz {
namespace {

using namespace std::string_literals;

struct MessageCase {
  int number;
  const char* operation;
  FileLabel file;
  std::string message;
};

TEST(FormatRuntimeError, ShowsNumberOperationAndFile) {
  // Path puts the name in quotes, Named gives bare words, and a label made of both puts the words
  // before the quoted path. The number is padded to three digits: 5 shows as 005.
  const MessageCase cases[] = {
      {2, "open", FileLabel::Path("C:/BBS/XFER.LOG"),
       "Runtime error 002 at open \"C:/BBS/XFER.LOG\".\r\n"},
      {3, "create", FileLabel::Path("nodir/TOP.BBS"),
       "Runtime error 003 at create \"nodir/TOP.BBS\".\r\n"},
      {101, "write", FileLabel::Named("standard output"),
       "Runtime error 101 at write standard output.\r\n"},
      {150, "write", FileLabel{"temporary file in", "/tmp"},
       "Runtime error 150 at write temporary file in \"/tmp\".\r\n"},
      {5, "open", FileLabel::Path(""), "Runtime error 005 at open \"\".\r\n"},
      {40, "read", FileLabel::Path("X"), "Runtime error 040 at read \"X\".\r\n"},
      // Control bytes are shown escaped, so a stray CR or ESC in the configuration shows.
      {2, "open", FileLabel::Path("XFER.LOG\r"),
       "Runtime error 002 at open \"XFER.LOG\\x0D\".\r\n"},
      {2, "open", FileLabel::Path("\x1B[2J\x01\x1F\x7F"),
       "Runtime error 002 at open \"\\x1B[2J\\x01\\x1F\\x7F\".\r\n"},
      // Spaces, quotes and backslashes are shown as they are, 8-bit bytes escaped: a path read
      // from a UTF-16 file sends the terminal no stray bytes.
      {2, "open", FileLabel::Path(" C:\\BBS\\\xE4\"x "),
       "Runtime error 002 at open \" C:\\BBS\\\\xE4\"x \".\r\n"},
      {2, "open", FileLabel::Path("\xFF\xFEX\x80"),
       "Runtime error 002 at open \"\\xFF\\xFEX\\x80\".\r\n"},
      // A remark after the file, with a second path of its own.
      {2, "open",
       WithRemark(FileLabel::Path("diz10ova.CNF"), " in",
                  "/home/b\xE4"
                  "bs"),
       "Runtime error 002 at open \"diz10ova.CNF\" in \"/home/b\\xE4"
       "bs\".\r\n"},
      {5, "create",
       WithRemark(FileLabel::Named("standard output"), ", the same file as the transfer log"),
       "Runtime error 005 at create standard output, the same file as the transfer log.\r\n"},
  };
  for (const MessageCase& c : cases) {
    char out[256];
    // The string is built from the returned length, so nothing here relies on a closing zero byte.
    const std::size_t length = FormatRuntimeError(out, sizeof out, c.number, c.operation, c.file);
    EXPECT_EQ(std::string(out, length), c.message);
  }
}

TEST(FormatRuntimeError, CutsAFileNameTooLongForTheBufferButKeepsTheEnd) {
  // Each 0x01 byte takes four characters once escaped, so this path would need 20000 of them in a
  // buffer of 2048: the cut has to reckon with the escaped length.
  const std::string path(5000, '\x01');
  const FileLabel label{"temporary file in", path.c_str()};
  std::string out(2048, '?');
  const std::size_t length = FormatRuntimeError(out.data(), out.size(), 3, "create", label);
  // This one stops the test on failure, because the lines below take the message out by this
  // length.
  ASSERT_LE(length, out.size());
  const std::string message = out.substr(0, length);
  EXPECT_EQ(message.rfind("Runtime error 003 at create temporary file in \"\\x01\\x01", 0), 0u)
      << message;
  // Eleven characters: four of a whole escape, three dots, the closing quote, the full stop, CR
  // and LF. An escape cut in half would show here.
  EXPECT_EQ(message.substr(message.size() - 11), "\\x01...\".\r\n") << message;

  // A folder named after the file is cut the same way, the file's name kept whole.
  const std::string folder = "/" + std::string(3000, 'f');
  const std::size_t in_folder =
      FormatRuntimeError(out.data(), out.size(), 2, "open",
                         WithRemark(FileLabel::Path("diz10ova.CNF"), " in", folder.c_str()));
  ASSERT_LE(in_folder, out.size());
  // These 48 characters run through the whole file name and the remark to the first letters of the
  // folder, so the cut must fall in the folder alone.
  EXPECT_EQ(out.substr(0, 48), "Runtime error 002 at open \"diz10ova.CNF\" in \"/ff");
  EXPECT_EQ(out.substr(in_folder - 8, 8), "f...\".\r\n");

  // Even a buffer too small for the fixed text keeps the end.
  char small[20];
  // The words up to "at" alone fill all 20 bytes, so even fixed text has to give way to the line's
  // end.
  const std::size_t cut = FormatRuntimeError(small, sizeof small, 3, "create", label);
  ASSERT_LE(cut, sizeof small);
  EXPECT_EQ(std::string(small, cut).substr(cut - 3), ".\r\n");
}

TEST(RuntimeError, WritesTheMessageToStandardOutputAndExitsWithTheNumber) {
  // Each number gets an env of its own, so the output compared below holds one message only.
  for (const int number : {2, 3, 5, 101, 152}) {
    FakeEnv env;
    try {
      RuntimeError(env, number, "open", FileLabel::Path("XFER.LOG"));
      // Reached only if RuntimeError comes back to its caller; the normal way out is the exception
      // caught below.
      ADD_FAILURE() << "RuntimeError returned";
    } catch (const ExitCalled& exit) {
      EXPECT_EQ(exit.code, number);
    }
    char expected[64];
    // The wording has its own tests above; here the formatter supplies the expected text, so this
    // checks only where it goes.
    const std::size_t length =
        FormatRuntimeError(expected, sizeof expected, number, "open", FileLabel::Path("XFER.LOG"));
    EXPECT_EQ(env.standardOutput, std::string(expected, length));
    EXPECT_EQ(env.standardError, "");
  }
}

// Writes into the same string as the message, so that the order of the two can be read from it.
void NoteHook(void* context) { static_cast<FakeEnv*>(context)->standardOutput += "[restored]"; }

TEST(RuntimeError, PutsTheConsoleBackBeforeTheMessage) {
  FakeEnv env;
  SetExitHook(NoteHook, &env);
  EXPECT_THROW(RuntimeError(env, 2, "open", FileLabel::Path("X")), ExitCalled);
  // The hook holds a pointer to this test's env, which would dangle for later tests if it stayed
  // set.
  SetExitHook(nullptr, nullptr);
  EXPECT_EQ(env.standardOutput, "[restored]Runtime error 002 at open \"X\".\r\n");
}

int failing_hook_calls = 0;

// Fails in the middle of an exit already under way. If RuntimeError ran the hook again for this
// inner failure, the two would call each other without end; the counter shows that it ran once.
void FailingHook(void* context) {
  ++failing_hook_calls;
  RuntimeError(*static_cast<FakeEnv*>(context), 152, "write", FileLabel::Named("console"));
}

TEST(RuntimeError, AHookThatFailsIsNotRunAgain) {
  FakeEnv env;
  SetExitHook(FailingHook, &env);
  // Either number would satisfy this, since the code carried by the exception isn't looked at.
  EXPECT_THROW(RuntimeError(env, 2, "open", FileLabel::Path("X")), ExitCalled);
  SetExitHook(nullptr, nullptr);
  EXPECT_EQ(failing_hook_calls, 1);
}

}  // namespace
}  // namespace diz
