#include "output/bulletin.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "log/log_format.h"
#include "platform/error_number.h"
#include "platform/failure.h"
#include "platform/program_exit.h"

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

// What CheckHolds reads of a file: as much as a bulletin's first line with its CR LF.
constexpr std::size_t kBulletinStartSize = kTop.size() + kLineEnd.size();
// A row's speed stands from column 73 to the frame at 78.
static_assert(kMostCpsDigits <= 78 - 73, "a longer speed needs a wider column in the rows");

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

// Reads the first bytes of the regular file at `handle` and ends the run unless they look like
// a bulletin: none at all, the bulletin's first line with its CR LF, or a start of that line cut
// short, as a full disk leaves it.
void CheckHolds(Env& env, Handle handle, const FileLabel& label) {
  unsigned char start[kBulletinStartSize] = {};
  std::size_t held = 0;
  while (held < sizeof start) {
    std::size_t count = 0;
    if (const int error = env.Read(handle, start + held, sizeof start - held, &count); error != 0) {
      RuntimeError(env, error, "read", label);
    }
    if (count == 0) break;
    held += count;
  }
  char bulletin_start[kBulletinStartSize];
  std::memcpy(bulletin_start, kTop.data(), kTop.size());
  std::memcpy(bulletin_start + kTop.size(), kLineEnd.data(), kLineEnd.size());
  if (std::memcmp(start, bulletin_start, held) != 0) {
    RuntimeError(env, kAccessDenied, "create", WithRemark(label, kNotBulletin));
  }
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

void CheckStreamsAreNotLog(Env& env, const char* log_path) {
  FileIdentity log;
  const bool named = log_path[0] != '\0';
  if (!(named ? env.IdentifyFile(log_path, &log)
              : env.IdentifyFile(env.StandardStream(Stream::kInput), &log))) {
    return;
  }
  const auto is_log = [&env, &log](Stream stream) {
    FileIdentity identity;
    return env.IdentifyFile(env.StandardStream(stream), &identity) && IsSameIdentity(identity, log);
  };
  const bool output_is_log = is_log(Stream::kOutput);
  const bool error_is_log = is_log(Stream::kError);
  if (!output_is_log && !error_is_log) return;
  if (!error_is_log) {
    RuntimeError(env, kAccessDenied, "write",
                 WithRemark(FileLabel::Named("standard output"), kSameAsLog), Stream::kError);
  }
  if (!output_is_log) {
    // Not RuntimeError, which would try standard error where standard output fails.
    char message[256];
    const std::size_t length =
        FormatRuntimeError(message, sizeof message, kAccessDenied, "write",
                           WithRemark(FileLabel::Named("standard error"), kSameAsLog));
    (void)env.Write(env.StandardStream(Stream::kOutput), message, length);
  }
  ExitProgram(env, kAccessDenied);
}

// Done as soon as the log is open, before a byte of it is read: the sysop learns of the slip at
// once rather than after a long log has been read, and the log's file is left exactly as it
// was. The same file cannot turn up later under the bulletin's name but by a rename during the
// run, which no slip in the configuration makes. Standard output was told apart from the log
// before, with the other standard streams.
void CheckBulletinIsNotLog(Env& env, const char* bulletin_path, Handle log) {
  FileIdentity log_file;
  FileIdentity bulletin;
  if (bulletin_path[0] != '\0' && env.IdentifyFile(log, &log_file) &&
      env.IdentifyFile(bulletin_path, &bulletin) && IsSameIdentity(bulletin, log_file)) {
    RuntimeError(env, kAccessDenied, "create",
                 WithRemark(FileLabel::Path(bulletin_path), kSameAsLog));
  }
}

// Done under the lock, so that what is looked at is what the run then replaces.
void CheckBulletinMayBeReplaced(Env& env, const OutputFile& out) {
  FileIdentity identity;
  // Opening a FIFO to read it would wait for a writer, and a device's bytes are not its own.
  if (out.label().path == nullptr || !env.IdentifyFile(out.handle(), &identity)) return;
  CheckHolds(env, out.handle(), out.label());
}

void CheckPathMayBeReplaced(Env& env, const char* path) {
  FileIdentity identity;
  Handle handle = -1;
  // A file that cannot be opened here is left to the bulletin point, whose open says why.
  if (path[0] == '\0' || !env.IdentifyFile(path, &identity) ||
      env.OpenForReading(path, &handle) != 0) {
    return;
  }
  CheckHolds(env, handle, FileLabel::Path(path));
  if (const int error = env.Close(handle); error != 0) {
    RuntimeError(env, error, "close", FileLabel::Path(path));
  }
}

}  // namespace diz
