// Transfer logs of the kind a busy BBS collects, for the benchmark: one CR LF line per
// transfer, speeds mostly between those of a 2400 and a 28800 baud modem, some above 4799 or of
// the wrong length, now and then an overlong field. The same count and seed give the same bytes
// on every machine.
#ifndef DIZ10OVA_BENCH_LOG_GENERATOR_H_
#define DIZ10OVA_BENCH_LOG_GENERATOR_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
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

class LogGenerator {
 public:
  explicit LogGenerator(std::uint64_t seed) : random_(seed) {}

  void AppendRecord(std::string& out) {
    out += Chance(700) ? 'D' : 'U';
    out += ',';
    AppendField(out, Pick(kAliases));
    out += ',';
    char date[32];
    std::snprintf(date, sizeof date, "%02u-%02u-%02u,%02u:%02u,", 1 + Below(12), 1 + Below(28),
                  90 + Below(10), Below(24), Below(60));
    out += date;
    AppendField(out, Pick(kFiles));
    out += ',';
    out += Pick(kProtocols);
    out += ',';
    char size[32];
    std::snprintf(size, sizeof size, "%u,", 1000 + Below(3000000));
    out += size;
    AppendCps(out);
    out += "\r\n";
  }

 private:
  static constexpr const char* kAliases[] = {
      "Night Owl", "Dr. Modem", "Mr. Hayes", "Doc Ock",     "Ice Man",  "Acid Burn", "Gr8 Scott",
      "Zero Cool", "Phantom",   "Lord Baud", "The Sysop",   "Crash",    "Cereal",    "Nikon",
      "Joey",      "Razor",     "Blade",     "Modem Queen", "Bit Flip", "Carrier",   "Lost Node",
      "ANSI Andy", "Ratsnest",  "Wildcat!",  "Blue Wave",   "QWK Kid",  "FidoFan",   "Echo Mail",
      "Dialtone",  "Xmodemer",  "Sector 7",  "Raven",       "Sk8ter",   "Fuzzy",     "Pixel",
  };
  static constexpr const char* kFiles[] = {
      "DOOM19S.ZIP",  "KEEN4.ZIP",    "ARJ241A.EXE",  "COMMO65.ZIP",  "RAR250.EXE",  "QMODEM50.ZIP",
      "FD204.ZIP",    "ANSIPACK.ZIP", "TELIX322.ZIP", "WOLF3D14.ZIP", "PKZ204G.EXE", "TDRAW463.ZIP",
      "SCORCH12.ZIP", "LHA213.EXE",   "BWAVE210.ZIP", "TG408.ZIP",    "NU8.ZIP",     "4DOS55.ZIP",
      "DESQVIEW.ZIP", "LORD350.ZIP",  "TW2002.ZIP",   "SPEED.TXT",    "FILES.BBS",   "NEWS1295.TXT",
  };
  static constexpr const char* kProtocols[] = {"Zmodem",   "Ymodem", "Xmodem",  "Xmodem-1k",
                                               "Ymodem-G", "Kermit", "HS/Link", "Zmodem/8k"};

  unsigned Below(unsigned bound) { return random_.Below(bound); }
  bool Chance(unsigned per_thousand) { return Below(1000) < per_thousand; }
  template <std::size_t N>
  const char* Pick(const char* const (&list)[N]) {
    return list[Below(N)];
  }

  // Now and then a field runs past 255 bytes: a mangled alias, a path instead of a name.
  void AppendField(std::string& out, const char* value) {
    out += value;
    if (Chance(2)) out.append(250 + Below(400), static_cast<char>('A' + Below(26)));
  }

  // The speed: mostly a plausible one, sometimes one the table must throw out.
  void AppendCps(std::string& out) {
    char text[32];
    const unsigned kind = Below(1000);
    if (kind < 930) {
      std::snprintf(text, sizeof text, "%u", 120 + Below(4680));  // up to 4799
    } else if (kind < 965) {
      std::snprintf(text, sizeof text, "%u", 4800 + Below(5200));  // four digits, too high
    } else if (kind < 980) {
      std::snprintf(text, sizeof text, "%u", 10000 + Below(90000));  // five digits
    } else if (kind < 988) {
      std::snprintf(text, sizeof text, "%04u", Below(1000));  // leading zeros
    } else if (kind < 994) {
      text[0] = '\0';  // empty: the transfer was aborted
    } else {
      std::snprintf(text, sizeof text, "%u cps", 300 + Below(3000));  // not digits alone
    }
    out += text;
  }

  SplitMix64 random_;
};

}  // namespace diz::bench

#endif  // DIZ10OVA_BENCH_LOG_GENERATOR_H_
