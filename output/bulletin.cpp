#include "output/bulletin.h"

#include <charconv>
#include <cstdint>
#include <string_view>

namespace diz {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kTop =
    "@X01@CLS@@POFF@ .---------------------------------------------------------------------------.";
constexpr std::string_view kTitle =
    "@X01 |@X0F                                Top 10 Cps                                 @X01|";
constexpr std::string_view kRule =
    "@X01 |---------------------------------------------------------------------------|";
constexpr std::string_view kHeader =
    "@X01 |@X07  #  Alias/Handle              Date       Time  Filename       Prot   Cps  @X01|";
constexpr std::string_view kHeaderRule =
    "@X01 |-===-=========================-==========-=====-============-========-====-|";
constexpr std::string_view kBottom =
    "@X01 `---------------------------------------------------------------------------'@PON@";

void WriteLine(OutputFile& out, std::string_view line) {
  out.Write(line);
  out.Write(kLineEnd);
}

void WriteNumber(OutputFile& out, std::int64_t value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.Write(digits, static_cast<std::size_t>(result.ptr - digits));
}

void WriteRow(OutputFile& out, int rank, const TopEntry& entry) {
  out.Write("@X01 |@X07@POS:5@");
  WriteNumber(out, rank);
  out.Write("@X06@POS:8@");
  out.Write(entry.alias.view());
  out.Write("@POS:34@@X04");
  out.Write(entry.date.view());
  out.Write("@POS:45@");
  out.Write(entry.time.view());
  out.Write("@POS:51@@X03");
  out.Write(entry.fileName.view());
  out.Write("@POS:67@@X05");
  out.Write(entry.protocol.view());
  out.Write("@POS:73@@X02");
  WriteNumber(out, entry.cps);
  out.Write("@POS:78@@X01|");
  out.Write(kLineEnd);
}

}  // namespace

void WriteBulletin(OutputFile& out, const TopTable& table) {
  WriteLine(out, kTop);
  WriteLine(out, kTitle);
  WriteLine(out, kRule);
  WriteLine(out, kHeader);
  WriteLine(out, kHeaderRule);
  for (int r = 1; r <= TopTable::kRanks; ++r) WriteRow(out, r, table.rank(r));
  WriteLine(out, kRule);
  WriteLine(out, kBottom);
}

}  // namespace diz
