#include "log/record_reader.h"

#include <cstring>

#include "log/cps.h"

namespace diz {
namespace {

// Appends the bytes up to the next `delimiter` to `field` and consumes the delimiter. False
// when the log ends first.
bool ReadField(InputFile& log, unsigned char delimiter, BoundedString& field) {
  while (log.Refill()) {
    const unsigned char* begin = log.begin();
    const unsigned char* end = log.end();
    const auto* found = static_cast<const unsigned char*>(std::memchr(begin, delimiter, end - begin));
    const unsigned char* stop = found != nullptr ? found : end;
    if (!field.full()) field.Append(begin, static_cast<std::size_t>(stop - begin));
    if (found != nullptr) {
      log.Consume(found + 1);
      return true;
    }
    log.Consume(end);
  }
  return false;
}

bool ReadCpsText(InputFile& log, LogRecord& record) {
  while (log.Refill()) {
    const unsigned char* begin = log.begin();
    const unsigned char* end = log.end();
    const auto* found = static_cast<const unsigned char*>(std::memchr(begin, '\r', end - begin));
    const unsigned char* stop = found != nullptr ? found : end;
    const auto size = static_cast<std::int64_t>(stop - begin);
    if (record.cpsLength < LogRecord::kCpsTextCapacity) {
      const std::int64_t room = LogRecord::kCpsTextCapacity - record.cpsLength;
      std::memcpy(record.cpsText + record.cpsLength, begin,
                  static_cast<std::size_t>(size < room ? size : room));
    }
    record.cpsLength += size;
    if (found != nullptr) {
      log.Consume(found + 1);
      return true;
    }
    log.Consume(end);
  }
  return false;
}

}  // namespace

bool ReadRecord(InputFile& log, LogRecord& record) {
  BoundedString* const fields[] = {&record.field1,    &record.alias,    &record.date,
                                   &record.time,      &record.fileName, &record.protocol,
                                   &record.field7};
  for (BoundedString* field : fields) field->Clear();
  record.cpsLength = 0;
  record.cps = 0;
  for (BoundedString* field : fields) {
    if (!ReadField(log, ',', *field)) return false;
  }
  const bool complete = ReadCpsText(log, record);
  record.cps = ConvertCps(record.cpsText, record.cpsLength);
  return complete;
}

}  // namespace diz
