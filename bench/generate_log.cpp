// Writes a generated transfer log for the benchmark.
//
//   diz10ova_generate_log RECORDS SEED [FILE [crlf|lf|mixed]]
//
// Standard output without FILE; lines end in CR LF unless the last argument says otherwise.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "log_generator.h"

namespace {

// Accepts a decimal number only if it fills the whole text: "12x" fails on *end, an empty text on
// end == text.
bool ParseCount(const char* text, std::uint64_t* value) {
  char* end = nullptr;
  // strtoull reports overflow through errno and does not reset it on success, so an older error
  // would otherwise reject a good number.
  errno = 0;
  *value = std::strtoull(text, &end, 10);
  return errno == 0 && end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t records = 0;
  std::uint64_t seed = 0;
  diz::bench::LineEnds ends = diz::bench::LineEnds::kCrLf;
  const char* const ends_name = argc == 5 ? argv[4] : "crlf";
  if (std::strcmp(ends_name, "lf") == 0) {
    ends = diz::bench::LineEnds::kLf;
  } else if (std::strcmp(ends_name, "mixed") == 0) {
    ends = diz::bench::LineEnds::kMixed;
  } else if (std::strcmp(ends_name, "crlf") != 0) {
    // An unknown line-end name takes the usage path below, because 0 fails the argc < 3 test.
    argc = 0;
  }
  // The argc tests come first, so argv[1] and argv[2] are parsed only when present.
  if (argc < 3 || argc > 5 || !ParseCount(argv[1], &records) || !ParseCount(argv[2], &seed)) {
    std::fprintf(stderr, "usage: %s RECORDS SEED [FILE [crlf|lf|mixed]]\n", argv[0]);
    return 2;
  }
  std::FILE* out = argc >= 4 ? std::fopen(argv[3], "wb") : stdout;
  if (out == nullptr) {
    std::fprintf(stderr, "%s: cannot create \"%s\": %s\n", argv[0], argv[3], std::strerror(errno));
    return 1;
  }
  diz::bench::LogGenerator generator(seed, ends);
  std::string chunk;
  bool written = true;
  for (std::uint64_t k = 0; k < records && written; ++k) {
    generator.AppendRecord(chunk);
    // Gathers about 1 MiB a write, so memory stays bounded however many records are asked for.
    if (chunk.size() >= (1 << 20)) {
      written = std::fwrite(chunk.data(), 1, chunk.size(), out) == chunk.size();
      chunk.clear();
    }
  }
  // Writes the remainder; with 0 records, fwrite returns 0, which equals the size and counts as
  // success.
  written = written && std::fwrite(chunk.data(), 1, chunk.size(), out) == chunk.size();
  // Buffered bytes may fail only at the flush or close, so both are checked.
  if (!written || std::fflush(out) != 0 || (out != stdout && std::fclose(out) != 0)) {
    std::fprintf(stderr, "%s: write failed: %s\n", argv[0], std::strerror(errno));
    return 1;
  }
  return 0;
}
