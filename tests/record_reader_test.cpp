/*
 * Reads logs through ReadWholeRecord and compares the records it fills in, byte for byte, with
 * ones written out by hand. One test runs a table of logs, each under a range of read and buffer
 * sizes, since where a read happens to stop must not change the result. A single LogRecord is
 * carried through a log's records, so leftovers of the previous one would show. The other test
 * makes a read fail partway and checks the exit code and the message.
 */
#include "log/record_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fake_env.h"
#include "read_sweep.h"

namespace diz {
namespace {

// What one call of ReadWholeRecord must leave in the record, and what it must return.
struct Expected {
  std::string field1, alias, date, time, fileName, protocol, field7;
  std::string cpsText;  // all of it; the record keeps the first 100 bytes
  // 0 stands for a text that gives no speed: empty, with a byte that is not a digit, or above
  // 4799.
  Cps cps;
  // False when the log ends before the CR or LF of the CPS field. The speed can still count then:
  // a last line cut off after 951 gives cps 951 and complete false.
  bool complete;
};

// The records come from one open file, so what one call leaves unread starts the next: the LF
// after a CR turns up as the first byte of the next field 1. The list may stop short of the log's
// end, as with the example line, whose LF is never asked for.
struct RecordCase {
  const char* name;
  std::string log;
  std::vector<Expected> records;  // read one after another
};

std::string View(const BoundedString& s) { return std::string(s.view()); }

// Read sizes and buffer sizes that put boundaries inside fields, on commas and between CR and LF.
constexpr std::size_t kChunks[] = {1, 2, 3, 7, 100, kWholeRead};
// The log with the 300-byte fields is over 900 bytes long, so even the buffer of 512 must be
// refilled within a record.
constexpr std::size_t kBuffers[] = {1, 5, 512};

// Longer than a field can hold; k255 is what must be left of it.
const std::string k300(300, 'a');
const std::string k255(255, 'a');
// Longer than the 100 bytes of CPS text a record keeps, so the length counted and the bytes kept
// differ.
const std::string kDigits150(150, '1');

// Commas alone separate the first seven fields, and a line end counts only in the CPS field. So
// A,B,C CR LF D,E,F,G,H,I,J,K,100 is one record: its third field is C CR LF D, its seventh H, and
// its CPS text I,J,K,100, which gives speed 0.
TEST(ReadWholeRecord, SplitsRecordsIntoFieldsAndSpeed) {
  const RecordCase cases[] = {
      {"the example line",
       "A,Sam,D,T,F.ZIP,P,G,950\r\n",
       {{"A", "Sam", "D", "T", "F.ZIP", "P", "G", "950", 950, true}}},
      {"later records' field 1 starts with the LF",
       "D,Night Owl,12-11-95,04:25,WOLF3D14.ZIP,Zmodem,200244,233\r\n"
       "U,Al,1-1-96,1:00,A.ZIP,X,1,\r\n"
       "D,Bo,2,3,B.ARJ,Y,2,4799\r\n",
       {{"D", "Night Owl", "12-11-95", "04:25", "WOLF3D14.ZIP", "Zmodem", "200244", "233", 233,
         true},
        {"\nU", "Al", "1-1-96", "1:00", "A.ZIP", "X", "1", "", 0, true},
        {"\nD", "Bo", "2", "3", "B.ARJ", "Y", "2", "4799", 4799, true}}},
      {"fields are kept exactly as they stand",
       " a , \"Sam\" ,d\tD, T ,f.zip,\xE4\xFF,,0042\r\n",
       {{" a ", " \"Sam\" ", "d\tD", " T ", "f.zip", "\xE4\xFF", "", "0042", 42, true}}},
      {"empty fields", ",,,,,,,7\r\n", {{"", "", "", "", "", "", "", "7", 7, true}}},
      {"CR, LF and 0x1A in fields 1 to 7 are ordinary bytes",
       "A\r\nB,S\x1Am,D\r,T\n,F,P,G,12\r\n",
       {{"A\r\nB", "S\x1Am", "D\r", "T\n", "F", "P", "G", "12", 12, true}}},
      {"surplus commas go into the CPS text",
       "A,B,C,D,E,F,G,1,2\r\n"
       "A,B,C,D,E,F,G,H,12\r\n"
       "A,B,C,D,E,F,G,,\r\n",
       {{"A", "B", "C", "D", "E", "F", "G", "1,2", 0, true},
        {"\nA", "B", "C", "D", "E", "F", "G", "H,12", 0, true},
        {"\nA", "B", "C", "D", "E", "F", "G", ",", 0, true}}},
      {"a field over 255 bytes keeps 255; the next fields are unaffected",
       "A," + k300 + "," + k300 + "x,T,F,P," + k300 + ",100\r\n",
       {{"A", k255, k255, "T", "F", "P", k255, "100", 100, true}}},
      {"a CPS text over 100 bytes never qualifies",
       "A,B,C,D,E,F,G," + kDigits150 + "\r\nA,B,C,D,E,F,G,9\r\n",
       {{"A", "B", "C", "D", "E", "F", "G", kDigits150, 0, true},
        {"\nA", "B", "C", "D", "E", "F", "G", "9", 9, true}}},
      {"a lone LF ends the CPS field and goes with it",
       "A,B,C,D,E,F,G,12\nA,B,C,D,E,F,G,34\r\nA,B,C,D,E,F,G,56\n",
       {{"A", "B", "C", "D", "E", "F", "G", "12", 12, true},
        {"A", "B", "C", "D", "E", "F", "G", "34", 34, true},
        {"\nA", "B", "C", "D", "E", "F", "G", "56", 56, true}}},
      {"LF CR: the CR is the first byte of the next field 1",
       "A,B,C,D,E,F,G,12\n\rA,B,C,D,E,F,G,34\r\n",
       {{"A", "B", "C", "D", "E", "F", "G", "12", 12, true},
        {"\rA", "B", "C", "D", "E", "F", "G", "34", 34, true}}},
      {"a LF right after the seventh comma gives an empty CPS text",
       "A,B,C,D,E,F,G,\n12\r\n",
       {{"A", "B", "C", "D", "E", "F", "G", "", 0, true},
        {"12\r\n", "", "", "", "", "", "", "", 0, false}}},
      {"0x1A inside the CPS text",
       "A,B,C,D,E,F,G,1\x1A\r\n",
       {{"A", "B", "C", "D", "E", "F", "G", "1\x1A", 0, true}}},
      {"speeds above 4799 and five digits give 0",
       "A,B,C,D,E,F,G,4800\r\nA,B,C,D,E,F,G,12345\r\nA,B,C,D,E,F,G,4799 \r\n",
       {{"A", "B", "C", "D", "E", "F", "G", "4800", 0, true},
        {"\nA", "B", "C", "D", "E", "F", "G", "12345", 0, true},
        {"\nA", "B", "C", "D", "E", "F", "G", "4799 ", 0, true}}},
      {"a record is cleared before it is read",
       "Field,Alias,Date,Time,File,Prot,Seven,4000\r\n,,,,,,,\r\n",
       {{"Field", "Alias", "Date", "Time", "File", "Prot", "Seven", "4000", 4000, true},
        {"\n", "", "", "", "", "", "", "", 0, true}}},
      // The physical end of the log ends the record.
      {"end inside the CPS field: a last line without CR still counts",
       "A,B,C,D,E,F,G,950\r\nA,Sam,D,T,F.ZIP,P,G,951",
       {{"A", "B", "C", "D", "E", "F", "G", "950", 950, true},
        {"\nA", "Sam", "D", "T", "F.ZIP", "P", "G", "951", 951, false}}},
      {"end right after the seventh comma",
       "A,B,C,D,E,F,G,",
       {{"A", "B", "C", "D", "E", "F", "G", "", 0, false}}},
      {"end inside a CPS text over 100 bytes",
       "A,B,C,D,E,F,G," + kDigits150,
       {{"A", "B", "C", "D", "E", "F", "G", kDigits150, 0, false}}},
      {"end inside field 7",
       "A,B,C,D,E,F,G950",
       {{"A", "B", "C", "D", "E", "F", "G950", "", 0, false}}},
      {"end inside field 2", "A,Sam", {{"A", "Sam", "", "", "", "", "", "", 0, false}}},
      {"end inside field 1 after the last line",
       "A,B,C,D,E,F,G,1\r\n",
       {{"A", "B", "C", "D", "E", "F", "G", "1", 1, true},
        {"\n", "", "", "", "", "", "", "", 0, false}}},
      {"empty log", "", {{"", "", "", "", "", "", "", "", 0, false}}},
      {"a short line runs into the next",
       "A,B,C\r\nD,E,F,G,H,I,J,K,100\r\n",
       {{"A", "B", "C\r\nD", "E", "F", "G", "H", "I,J,K,100", 0, true},
        {"\n", "", "", "", "", "", "", "", 0, false}}},
  };
  for (const RecordCase& c : cases) {
    for (const ReadSplit& split : ReadSplits(kChunks, kBuffers)) {
      // Opened afresh for each split, so that every reading starts at the log's first byte.
      SplitFile log(split, c.log);
      // Declared outside the loop over the records on purpose: after the line with speed 4000, the
      // line of bare commas must come out empty in this same object.
      LogRecord record;
      for (std::size_t k = 0; k < c.records.size(); ++k) {
        const Expected& e = c.records[k];
        SCOPED_TRACE(std::string(c.name) + ", record " + std::to_string(k + 1) + ", " +
                     split.Name());
        // This call does the reading; the checks below look at what it left in the record, so it
        // must come first.
        EXPECT_EQ(ReadWholeRecord(log.file, record), e.complete);
        EXPECT_EQ(View(record.field1), e.field1);
        EXPECT_EQ(View(record.alias), e.alias);
        EXPECT_EQ(View(record.date), e.date);
        EXPECT_EQ(View(record.time), e.time);
        EXPECT_EQ(View(record.fileName), e.fileName);
        EXPECT_EQ(View(record.protocol), e.protocol);
        EXPECT_EQ(View(record.field7), e.field7);
        // The length counts the whole text, also the part that is not kept: 150 for the 150
        // digits.
        EXPECT_EQ(record.cpsLength, static_cast<std::int64_t>(e.cpsText.size()));
        // 150 bytes of text give 100 to compare, 3 give 3. Bytes of cpsText past the record's own
        // text are not compared, as nothing is promised about them.
        const std::size_t kept = e.cpsText.size() < 100 ? e.cpsText.size() : 100;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.cpsText), kept),
                  e.cpsText.substr(0, kept));
        EXPECT_EQ(record.cps, e.cps);
      }
    }
  }
}

TEST(ReadWholeRecord, AFailedReadEndsTheRunNamingTheLog) {
  FakeEnv env;
  env.readChunk = 3;
  env.files["XFER.LOG"] = "A,Sam,D,T,F.ZIP,P,G,950\r\n";
  env.FailOn("read", "XFER.LOG", 161, 2);
  // Smaller than the 25-byte record, so one filling of the buffer cannot complete it.
  unsigned char buffer[8];
  InputFile log(env, buffer, sizeof buffer);
  log.Open("XFER.LOG");
  LogRecord record;
  // In the fake environment the end of the run arrives as an exception, so the line after the call
  // is reached only if the failure went unnoticed.
  try {
    ReadWholeRecord(log, record);
    ADD_FAILURE() << "the failed read was not noticed";
  } catch (const ExitCalled& exit) {
    EXPECT_EQ(exit.code, 161);
  }
  // Stands after the catch, so the output is checked whether or not the run ended.
  EXPECT_EQ(env.standardOutput, "Runtime error 161 at read \"XFER.LOG\".\r\n");
}

}  // namespace
}  // namespace diz
