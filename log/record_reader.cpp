#include "log/record_reader.h"

#include <cstring>

namespace diz {
namespace {

using record_reader::kFieldCount;

// Appends the bytes up to the next `delimiter` to `field` and consumes the delimiter. False
// when the log ends first.
bool ReadField(InputFile& log, unsigned char delimiter, BoundedString& field) {
  while (log.Refill()) {
    const unsigned char* begin = log.begin();
    const unsigned char* end = log.end();
    const auto* found =
        static_cast<const unsigned char*>(std::memchr(begin, delimiter, end - begin));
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

void KeepCpsText(LogRecord& record, const unsigned char* bytes, std::int64_t size) {
  if (record.cpsLength < LogRecord::kCpsTextCapacity) {
    const std::int64_t room = LogRecord::kCpsTextCapacity - record.cpsLength;
    std::memcpy(record.cpsText + record.cpsLength, bytes,
                static_cast<std::size_t>(size < room ? size : room));
  }
  record.cpsLength += size;
}

bool ReadCpsText(InputFile& log, LogRecord& record) {
  while (log.Refill()) {
    const unsigned char* begin = log.begin();
    const unsigned char* end = log.end();
    const auto* found = static_cast<const unsigned char*>(std::memchr(begin, '\r', end - begin));
    const unsigned char* stop = found != nullptr ? found : end;
    KeepCpsText(record, begin, stop - begin);
    if (found != nullptr) {
      log.Consume(found + 1);
      return true;
    }
    log.Consume(end);
  }
  return false;
}

// Where the record that starts at `begin` has its seventh comma and its CR, found a 64-byte
// block at a time: the seventh comma is the seventh set bit of the comma masks, the CR the first
// set bit of the CR masks after it. False when the record runs to within a block of `end`.
template <class Scan>
bool Locate(const unsigned char* begin, const unsigned char* end, const unsigned char** seventh,
            const unsigned char** cr) {
  const unsigned char* block = begin;
  int commas_left = kFieldCount;
  std::uint64_t commas;
  for (;; block += kScanBlock) {
    if (static_cast<std::size_t>(end - block) < kScanBlock) return false;
    commas = Scan::Commas(block);
    while (commas != 0 && commas_left > 1) {
      commas &= commas - 1;
      --commas_left;
    }
    if (commas != 0) break;
  }
  *seventh = block + std::countr_zero(commas);
  for (block = *seventh + 1;; block += kScanBlock) {
    if (static_cast<std::size_t>(end - block) < kScanBlock) return false;
    const std::uint64_t crs = Scan::Crs(block);
    if (crs != 0) {
      *cr = block + std::countr_zero(crs);
      return true;
    }
  }
}

}  // namespace

namespace record_reader {

bool Keep(const unsigned char* begin, const unsigned char* seventh, LogRecord& record) {
  BoundedString* const fields[kFieldCount] = {&record.field1, &record.alias,    &record.date,
                                              &record.time,   &record.fileName, &record.protocol,
                                              &record.field7};
  for (BoundedString* field : fields) {
    const auto* comma =
        static_cast<const unsigned char*>(std::memchr(begin, ',', seventh + 1 - begin));
    field->Clear();
    field->Append(begin, static_cast<std::size_t>(comma - begin));
    begin = comma + 1;
  }
  const std::int64_t kept = record.cpsLength < LogRecord::kCpsTextCapacity
                                ? record.cpsLength
                                : LogRecord::kCpsTextCapacity;
  std::memcpy(record.cpsText, seventh + 1, static_cast<std::size_t>(kept));
  return true;
}

// The byte reader takes a record that comes within a block of the buffer's end, as it refills
// the buffer as it goes and handles the physical end of the log.
template <class Scan>
bool ReadLongRecord(InputFile& log, LogRecord& record, std::int16_t threshold) {
  const unsigned char* const begin = log.begin();
  const unsigned char* seventh;
  const unsigned char* cr;
  if (!Locate<Scan>(begin, log.end(), &seventh, &cr)) return ReadRecord(log, record);
  record.cpsLength = cr - (seventh + 1);
  record.cps = ConvertCps(seventh + 1, record.cpsLength);
  log.Consume(cr + 1);
  return record.cps > threshold ? Keep(begin, seventh, record) : true;
}

template bool ReadLongRecord<VectorScan>(InputFile&, LogRecord&, std::int16_t);
template bool ReadLongRecord<PortableScan>(InputFile&, LogRecord&, std::int16_t);

}  // namespace record_reader

bool ReadRecord(InputFile& log, LogRecord& record) {
  BoundedString* const fields[kFieldCount] = {&record.field1, &record.alias,    &record.date,
                                              &record.time,   &record.fileName, &record.protocol,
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

bool ReadRecordPortable(InputFile& log, LogRecord& record, std::int16_t threshold) {
  return record_reader::ReadRecordFast<PortableScan>(log, record, threshold);
}

}  // namespace diz
