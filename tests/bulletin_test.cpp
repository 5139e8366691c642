/*
 * Checks the exact bytes WriteBulletin puts into a file, apart from how they look on a screen.
 * WriteWithBuffer runs open, write and close on a FakeEnv with a chosen buffer size and returns
 * the file's content. An 8192-byte run serves as the reference for runs with smaller buffers and
 * for one whose write fails midway.
 */
#include "output/bulletin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_env.h"
#include "platform/output_file.h"
#include "rank/top_table.h"

namespace diz {
namespace {

// Speeds rise from 1000 in steps of 731 to 3924, so the records are offered slowest first.
TopTable SampleTable() {
  TopTable table;
  LogRecord record;
  const char* aliases[] = {"Night Owl", "Doc Ock", "Acid Burn", "ZeroCool", "Lady Byte"};
  for (int k = 0; k < 5; ++k) {
    record.alias.Assign(aliases[k]);
    record.date.Assign("12-0" + std::to_string(k + 1) + "-95");
    record.time.Assign("0" + std::to_string(k) + ":3" + std::to_string(k));
    record.fileName.Assign("FILE" + std::to_string(k) + ".ZIP");
    record.protocol.Assign("Zmodem");
    record.cps = static_cast<Cps>(1000 + 731 * k);
    table.Offer(record);
  }
  return table;
}

// The buffer is declared before the OutputFile that uses it and so outlives it. Close comes before
// the file is read back, so that the comparison covers the finished file.
std::string WriteWithBuffer(FakeEnv& env, const TopTable& table, std::size_t capacity) {
  std::vector<unsigned char> buffer(capacity);
  OutputFile out(env, buffer.data(), buffer.size());
  out.Open("TOP.BBS");
  WriteBulletin(out, table);
  out.Close();
  return env.files["TOP.BBS"];
}

TEST(BulletinWriter, GivesTheSameBytesWhateverTheBufferSize) {
  const TopTable table = SampleTable();
  FakeEnv reference_env;
  const std::string reference = WriteWithBuffer(reference_env, table, 8192);
  // With more than 1000 bytes, even the largest capacity below cannot hold the whole bulletin at
  // once.
  ASSERT_GT(reference.size(), 1000u);
  for (const std::size_t capacity : {1, 2, 7, 13, 64, 256, 1000}) {
    SCOPED_TRACE("buffer of " + std::to_string(capacity));
    FakeEnv env;
    EXPECT_EQ(WriteWithBuffer(env, table, capacity), reference);
  }
}

TEST(BulletinWriter, FlushesNothingMoreAfterAFailedWrite) {
  const TopTable table = SampleTable();
  FakeEnv reference_env;
  const std::string reference = WriteWithBuffer(reference_env, table, 8192);

  FakeEnv env;
  // Three writes go through and the fourth fails with 101, which leaves 3 * 64 = 192 bytes in the
  // file.
  env.FailOn("write", "TOP.BBS", 101, 3);
  int code = -1;
  try {
    WriteWithBuffer(env, table, 64);
  } catch (const ExitCalled& exit) {
    code = exit.code;
  }
  EXPECT_EQ(code, 101);
  EXPECT_EQ(env.files["TOP.BBS"], reference.substr(0, 3 * 64));
  // The run ends at the failed write, before a close takes place.
  EXPECT_EQ(env.closedHandles, 0);
}

TEST(BulletinWriter, WritesValuesByteForByte) {
  // @-codes, a line break and bytes outside ASCII go in as they stand, unpadded and uncut.
  const std::string alias("@X0F@CLS@\r\nA\0\xFF", 14);
  // From column 51, 40 characters would reach column 90, past the screen's edge, and are still
  // written whole.
  const std::string file_name(40, 'F');
  TopTable table;
  LogRecord record;
  record.alias.Assign(alias);
  record.date.Assign(" d ");
  record.time.Assign("");
  record.fileName.Assign(file_name);
  record.protocol.Assign("@POS:1@");
  record.cps = 4799;
  table.Offer(record);

  FakeEnv env;
  const std::string bulletin = WriteWithBuffer(env, table, 8192);
  const std::string row1 = "@X01 |@X07@POS:5@1@X06@POS:8@" + alias + "@POS:34@@X04 d @POS:45@" +
                           "@POS:51@@X03" + file_name + "@POS:67@@X05@POS:1@@POS:73@@X024799" +
                           "@POS:78@@X01|\r\n";
  // Only one record was offered, so rank 2 has empty texts and a speed of 0, yet its colour and
  // position codes are written in full.
  const std::string row2 =
      "@X01 |@X07@POS:5@2@X06@POS:8@@POS:34@@X04@POS:45@@POS:51@@X03@POS:67@@X05@POS:73@@X020"
      "@POS:78@@X01|\r\n";
  EXPECT_NE(bulletin.find(row1 + row2), std::string::npos);
}

}  // namespace
}  // namespace diz
