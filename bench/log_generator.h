// Transfer logs of the kind a busy BBS collects, for the benchmark and CI's hostile logs: one
// line per transfer, ended by CR LF, by LF as on a Unix board, or by either; speeds mostly
// between those of a 2400 and a 28800 baud modem, a fifth of them five digits long or not
// digits at all, now and then an overlong field. The same count and seed give the same bytes on
// every machine.
#ifndef DIZ10OVA_BENCH_LOG_GENERATOR_H_
#define DIZ10OVA_BENCH_LOG_GENERATOR_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace diz::bench {

// splitmix64: tiny, fast and fully specified, unlike the standard distributions, so the same
// seed gives the same numbers everywhere.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  unsigned Below(unsigned bound) { return static_cast<unsigned>(Next() % bound); }

 private:
  std::uint64_t state_;
};

// How the generated lines end.
enum class LineEnds { kCrLf, kLf, kMixed };

class LogGenerator {
 public:
  explicit LogGenerator(std::uint64_t seed, LineEnds ends = LineEnds::kCrLf)
      : random_(seed), ends_(ends) {}

  void AppendRecord(std::string& out);

 private:
  unsigned Below(unsigned bound) { return random_.Below(bound); }
  bool Chance(unsigned per_thousand) { return Below(1000) < per_thousand; }

  void AppendField(std::string& out, const char* value);
  void AppendCps(std::string& out);

  SplitMix64 random_;
  LineEnds ends_;
};

}  // namespace diz::bench

#endif  // DIZ10OVA_BENCH_LOG_GENERATOR_H_
