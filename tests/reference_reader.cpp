#include "reference_reader.h"

namespace diz {
namespace {

constexpr unsigned char kCrByte = 0x0D;
constexpr unsigned char kLfByte = 0x0A;
constexpr unsigned char kEof = 0x1A;

}  // namespace

std::int64_t ReferenceLog::CountLines() const {
  std::int64_t n = 0;
  std::size_t at = 0;
  for (;;) {
    if (at == bytes_.size() || static_cast<unsigned char>(bytes_[at]) == kEof) return n;
    // One line: up to a CR, which goes with one LF right after it, or up to a lone LF; 0x1A or
    // the physical end also ends it, and the 0x1A stays unread.
    for (;;) {
      if (at == bytes_.size()) break;
      const auto byte = static_cast<unsigned char>(bytes_[at]);
      if (byte == kEof) break;
      ++at;
      if (byte == kLfByte) break;
      if (byte == kCrByte) {
        if (at < bytes_.size() && static_cast<unsigned char>(bytes_[at]) == kLfByte) ++at;
        break;
      }
    }
    ++n;
  }
}

bool ReferenceLog::ReadRecord(LogRecord& record) {
  BoundedString* const fields[] = {&record.field1,   &record.alias,    &record.date,  &record.time,
                                   &record.fileName, &record.protocol, &record.field7};
  for (BoundedString* field : fields) field->Clear();
  record.cpsLength = 0;
  record.cps = 0;
  for (BoundedString* field : fields) {
    for (;;) {
      const int byte = Get();
      if (byte < 0) return false;
      if (byte == ',') break;
      field->Append(static_cast<unsigned char>(byte));
    }
  }
  // The CPS field ends at the first CR or LF, which is read; a LF after a CR is left for the
  // next record.
  for (;;) {
    const int byte = Get();
    if (byte < 0) {
      record.cps = ReferenceCps(record.cpsText, record.cpsLength);
      return false;
    }
    if (byte == kCrByte || byte == kLfByte) break;
    ++record.cpsLength;
    if (record.cpsLength <= 100) {
      record.cpsText[record.cpsLength - 1] = static_cast<unsigned char>(byte);
    }
  }
  record.cps = ReferenceCps(record.cpsText, record.cpsLength);
  return true;
}

Cps ReferenceCps(const unsigned char* text, std::int64_t length) {
  if (length < 1 || length > kMostCpsDigits) return 0;
  std::int64_t weight = 1;
  for (std::int64_t k = 1; k < length; ++k) weight *= 10;
  std::int64_t cps = 0;
  for (std::int64_t k = 0; k < length; ++k, weight /= 10) {
    const int digit = text[k] - '0';
    if (digit < 0 || digit > 9) return 0;
    cps += weight * digit;
  }
  return static_cast<Cps>(cps > kHighestCps ? 0 : cps);
}

}  // namespace diz
