// Writes the transfer logs that .ci/same-bulletin.sh feeds to every build of the tool: garbage
// of the kinds a BBS's disk collects, each aimed at a place where two machines could part ways
// (char signedness, buffer edges, overlong fields and speeds, early end of text, line ends).
//
//   hostile_logs DIR
//
// The same bytes on every machine: a fixed seed and a generator of our own.
#include <cstdint>
#include <cstdio>
#include <string>

#include "log_generator.h"

namespace {

using Bytes = diz::bench::SplitMix64;

std::string Record(const std::string& alias, const std::string& file, const std::string& cps) {
  return "D," + alias + ",12-24-26,23:59," + file + ",Z,4096," + cps + "\r\n";
}

// Uniform bytes: 0x1A among them ends the log somewhere in the first few hundred bytes.
std::string RandomBytes(Bytes& random, std::size_t size) {
  std::string out;
  for (std::size_t k = 0; k < size; ++k) out += static_cast<char>(random.Below(256));
  return out;
}

// Bytes drawn mostly from those the reader looks at, so that records form and break, with no
// 0x1A so the whole of it is read, across several buffers.
std::string RecordLikeBytes(Bytes& random, std::size_t size) {
  const std::string alphabet =
      std::string(",,,,,,\r\r\r\n\n0123456789012345678901234567894799 a") + '\0' + "\xff\x80\x7f\t";
  std::string out;
  const auto letters = static_cast<unsigned>(alphabet.size());
  for (std::size_t k = 0; k < size; ++k) out += alphabet[random.Below(letters)];
  return out;
}

std::string NulAndFf() {
  std::string out;
  const std::string nul(1, '\0');
  out += Record(nul + "Null" + nul, "NUL.ZIP", "4700");
  out += Record("\xff\xff\xff", "\xff.ZIP", "4711");
  out += Record("Ff In Cps", "A.ZIP",
                "47\xff"
                "0");
  out += Record("Nul In Cps", "B.ZIP", "4" + nul + "00");
  out += Record("High Bytes \x80\xfe", "C\x81.ZIP",
                "\xff"
                "4000");
  out += Record(std::string(255, '\xff'), std::string(300, '\0'), "4600");
  out += Record("After", "D.ZIP", "1200");
  out += std::string(40, '\0') + "\r\n" + std::string(40, '\xff') + "\r\n";
  out += Record("Last", "E.ZIP", "4799");
  return out;
}

// Fields past 255 bytes and a line longer than the reader's buffer, with valid records around
// and after them; the records are shifted so that some straddle a buffer's edge.
std::string LongLines() {
  std::string out;
  for (int k = 0; k < 3000; ++k) {
    out += Record("Alias" + std::to_string(k), "F" + std::to_string(k) + ".ZIP",
                  std::to_string(1000 + (k * 37) % 3799));
  }
  out += Record(std::string(256, 'A'), std::string(400, 'F'), "4790");
  out += Record(std::string(70000, 'B'), "LONG.ZIP", "4791");
  out += std::string(600 * 1024, 'x') + "\r\n";
  out += Record("Long Cps Field", "G.ZIP", std::string(300000, '7'));
  for (int k = 0; k < 3000; ++k) {
    out += Record(std::string(static_cast<std::size_t>(k % 300), 'a'), "H.ZIP",
                  std::to_string(4000 + k % 800));
  }
  return out;
}

std::string LongCps() {
  std::string out;
  out += Record("Zeros 101", "A.ZIP", std::string(97, '0') + "4799");
  out += Record("Zeros 255", "B.ZIP", std::string(251, '0') + "4798");
  out += Record("Zeros 256", "C.ZIP", std::string(252, '0') + "4797");
  out += Record("Digits 150", "D.ZIP", std::string(150, '4'));
  out += Record("Nines 120", "E.ZIP", std::string(120, '9'));
  out += Record("Spaces 200", "F.ZIP", std::string(196, ' ') + "4500");
  out += Record("Tail 300", "G.ZIP", "4400" + std::string(296, '0'));
  out += Record("Plain", "H.ZIP", "3000");
  return out;
}

std::string EarlyEndOfText() {
  std::string out = Record("Before", "A.ZIP", "2000") + Record("Half", "B.ZIP", "3") +
                    "\x1a"
                    "000\r\n";
  for (int k = 0; k < 20; ++k) out += Record("After " + std::to_string(k), "C.ZIP", "4799");
  return out;
}

std::string LineFeedsOnly() {
  std::string out;
  for (int k = 0; k < 50; ++k) {
    out += "U,Unix" + std::to_string(k) + ",01-01-27,00:00,U.ZIP,Z,1," + std::to_string(3000 + k) +
           "\n";
  }
  return out;
}

// Every way a line can end, next to each other and across buffer edges: CR LF, a lone LF, a lone
// CR, LF CR, and LF CR LF.
std::string EveryLineEnd(Bytes& random) {
  const char* const ends[] = {"\r\n", "\n", "\r", "\n\r", "\n\r\n"};
  std::string out;
  for (int k = 0; k < 20000; ++k) {
    out += "U,Mix" + std::to_string(k) + ",01-01-27,00:00,M.ZIP,Z,1," +
           std::to_string(random.Below(5000)) + ends[random.Below(5)];
  }
  return out;
}

std::string NoFinalLineEnd() {
  std::string out = Record("One", "A.ZIP", "1000") + Record("Two", "B.ZIP", "2000");
  out += "D,Three,12-24-26,23:59,C.ZIP,Z,4096,3000";
  return out;
}

std::string Realistic(std::uint64_t records,
                      diz::bench::LineEnds ends = diz::bench::LineEnds::kCrLf) {
  diz::bench::LogGenerator generator(1, ends);
  std::string out;
  for (std::uint64_t k = 0; k < records; ++k) generator.AppendRecord(out);
  return out;
}

bool Write(const std::string& dir, const char* name, const std::string& bytes) {
  const std::string path = dir + "/" + name;
  std::FILE* out = std::fopen(path.c_str(), "wb");
  const bool written = out != nullptr &&
                       std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() &&
                       std::fclose(out) == 0;
  if (!written) std::fprintf(stderr, "hostile_logs: cannot write %s\n", path.c_str());
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  Bytes random(0x1A1A2026);
  const bool written =
      Write(dir, "random-bytes", RandomBytes(random, 300000)) &&
      Write(dir, "record-like-bytes", RecordLikeBytes(random, 700000)) &&
      Write(dir, "nul-and-ff", NulAndFf()) && Write(dir, "long-lines", LongLines()) &&
      Write(dir, "long-cps", LongCps()) && Write(dir, "only-crs", std::string(100000, '\r')) &&
      Write(dir, "early-end-of-text", EarlyEndOfText()) &&
      Write(dir, "line-feeds-only", LineFeedsOnly()) &&
      Write(dir, "only-lfs", std::string(100000, '\n')) &&
      Write(dir, "every-line-end", EveryLineEnd(random)) &&
      Write(dir, "realistic-unix-40000", Realistic(40000, diz::bench::LineEnds::kLf)) &&
      Write(dir, "realistic-mixed-40000", Realistic(40000, diz::bench::LineEnds::kMixed)) &&
      Write(dir, "no-final-line-end", NoFinalLineEnd()) && Write(dir, "empty", "") &&
      Write(dir, "realistic-40000", Realistic(40000));
  return written ? 0 : 1;
}
