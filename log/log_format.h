// The transfer log's format in one place: the bytes that end its fields, lines and text, how
// many fields come before the CPS text, how much of that text a record keeps, and the highest
// speed the table takes.
//
//   field 1 "," alias "," date "," time "," fileName "," protocol "," field 7 "," CPS line-end
//
// Fields 1 to 7 end only at a comma: CR, LF and 0x1A are ordinary bytes in them. The CPS field
// ends at the first CR or LF. A LF that ends it is consumed with it; after a CR, a LF that
// follows stays the first byte of the next record's field 1. For the line count a line ends at
// CR (with one LF directly after it), at a lone LF, at 0x1A or at the physical end; 0x1A also
// ends the log there. A record's speed is its CPS text when that is 1 to kMostCpsDigits decimal
// digits and at most kHighestCps, else 0. Those two are the whole speed rule: what depends on
// them follows from them, or stops the build at a rule it cannot serve.
//
// The fast paths build on these facts, each where it is named, and the byte reader
// (ReadWholeRecord) is the plain reference the tests hold them to:
//   - the bytes a record's fields and lines end at are found as the masks of BlockMasks
//     (byte_scan.h): commas, CRs, LFs and 0x1A, 64 bytes at a time; EndsOf names the bytes that
//     end a CPS text, FindCpsEnd the byte reader's, and LineEndsOf the line ends of a block;
//   - a record is found from its block's masks alone because it ends at the first line end
//     with exactly kFieldCount commas in front of it (RecordWalk in record_reader.cpp);
//   - a CPS text of at most kMostCpsDigits digits fits one word, which WordCps converts and
//     SpeedFilter compares without a branch (cps.h).
#ifndef DIZ10OVA_LOG_LOG_FORMAT_H_
#define DIZ10OVA_LOG_LOG_FORMAT_H_

#include <cstdint>
#include <type_traits>
#include <utility>

#include "platform/pc_text.h"

namespace diz {

constexpr unsigned char kComma = ',';
constexpr unsigned char kCr = '\r';
constexpr unsigned char kLf = '\n';

constexpr int kFieldCount = 7;              // the comma-ended fields before the CPS text
constexpr int kMostCpsDigits = 4;           // the longest CPS text that is a speed
constexpr int kCpsTextCapacity = 100;       // the bytes of the CPS text a record keeps
constexpr std::int32_t kHighestCps = 4799;  // a higher text is taken as no speed

// A speed: 16 bits while the highest fits them, so that the table's rows stay small.
using Cps =
    std::conditional_t<std::in_range<std::int16_t>(kHighestCps), std::int16_t, std::int32_t>;

}  // namespace diz

#endif  // DIZ10OVA_LOG_LOG_FORMAT_H_
