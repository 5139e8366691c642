#include "output/bulletin.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/error_number.h"
#include "platform/failure.h"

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

static_assert(kBulletinStartSize == kTop.size() + kLineEnd.size());

constexpr char kSameAsLog[] = ", the same file as the transfer log";
constexpr char kNotBulletin[] = ", a file that is not a bulletin";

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

bool LooksLikeBulletin(const unsigned char* bytes, std::size_t count) {
  char start[kBulletinStartSize];
  std::memcpy(start, kTop.data(), kTop.size());
  std::memcpy(start + kTop.size(), kLineEnd.data(), kLineEnd.size());
  return count <= kBulletinStartSize && std::memcmp(bytes, start, count) == 0;
}

// Done as soon as the log is open, before a byte of it is read: the sysop learns of the slip at
// once rather than after a long log has been read, and the log's file is left exactly as it
// was. The same file cannot turn up later under the bulletin's name but by a rename during the
// run, which no slip in the configuration makes.
void CheckBulletinIsNotLog(Env& env, const char* bulletin_path, Handle log) {
  FileIdentity log_file;
  if (!env.IdentifyFile(log, &log_file)) return;
  FileIdentity output;
  const bool output_is_log = env.IdentifyFile(env.StandardStream(Stream::kOutput), &output) &&
                             IsSameIdentity(output, log_file);
  // A message on standard output would be written into the log too.
  const Stream message = output_is_log ? Stream::kError : Stream::kOutput;
  if (bulletin_path[0] == '\0') {
    if (output_is_log) {
      RuntimeError(env, kAccessDenied, "create",
                   WithRemark(FileLabel::Named("standard output"), kSameAsLog), message);
    }
    return;
  }
  FileIdentity bulletin;
  if (env.IdentifyFile(bulletin_path, &bulletin) && IsSameIdentity(bulletin, log_file)) {
    RuntimeError(env, kAccessDenied, "create",
                 WithRemark(FileLabel::Path(bulletin_path), kSameAsLog), message);
  }
}

void CheckBulletinMayBeReplaced(Env& env, const char* bulletin_path) {
  FileIdentity identity;
  // Opening a FIFO to read it would wait for a writer, and a device's bytes are not its own.
  if (bulletin_path[0] == '\0' || !env.IdentifyFile(bulletin_path, &identity)) return;
  const FileLabel label = FileLabel::Path(bulletin_path);
  Handle file = -1;
  if (const int error = env.OpenForReading(bulletin_path, &file); error != 0) {
    RuntimeError(env, error, "open", label);
  }
  unsigned char start[kBulletinStartSize];
  std::size_t held = 0;
  while (held < sizeof start) {
    std::size_t count = 0;
    if (const int error = env.Read(file, start + held, sizeof start - held, &count); error != 0) {
      RuntimeError(env, error, "read", label);
    }
    if (count == 0) break;
    held += count;
  }
  if (const int error = env.Close(file); error != 0) RuntimeError(env, error, "close", label);
  if (!LooksLikeBulletin(start, held)) {
    RuntimeError(env, kAccessDenied, "create", WithRemark(label, kNotBulletin));
  }
}

}  // namespace diz
