// The transfer log read the plainest way there is, one byte at a time straight from the rules,
// for the differential test to hold the buffered readers against. Not fast, and not meant to be.
#ifndef DIZ10OVA_TESTS_REFERENCE_READER_H_
#define DIZ10OVA_TESTS_REFERENCE_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "log/log_record.h"

namespace diz {

class ReferenceLog {
 public:
  explicit ReferenceLog(std::string bytes) : bytes_(std::move(bytes)) {}

  // The line-count pass over the whole log.
  std::int64_t CountLines() const;

  // The next record from where the last one stopped; false when the physical end cut it off.
  bool ReadRecord(LogRecord& record);

  // The bytes read so far.
  std::size_t position() const { return position_; }

 private:
  // The next byte of the record pass, or -1 once the physical end is passed.
  int Get() {
    return position_ < bytes_.size() ? static_cast<unsigned char>(bytes_[position_++]) : -1;
  }

  std::string bytes_;
  std::size_t position_ = 0;
};

// A table for the record reader that takes every record offered to it, against a threshold
// the test sets, so that a test sees each record the reader found faster.
struct OfferedRecords {
  Cps threshold() const { return speed; }
  void Offer(const LogRecord& record) { records.push_back(record); }

  Cps speed = -1;
  std::vector<LogRecord> records;
};

// The CPS text's speed by the rules: 1 to kMostCpsDigits digits, at most kHighestCps; anything
// else 0.
Cps ReferenceCps(const unsigned char* text, std::int64_t length);

}  // namespace diz

#endif  // DIZ10OVA_TESTS_REFERENCE_READER_H_
