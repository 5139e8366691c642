#include "log_generator.h"

#include <cstdio>

namespace diz::bench {
namespace {

constexpr const char* kAliases[] = {
    "Night Owl", "Dr. Modem", "Mr. Hayes", "Doc Ock",     "Ice Man",  "Acid Burn", "Gr8 Scott",
    "Zero Cool", "Phantom",   "Lord Baud", "The Sysop",   "Crash",    "Cereal",    "Nikon",
    "Joey",      "Razor",     "Blade",     "Modem Queen", "Bit Flip", "Carrier",   "Lost Node",
    "ANSI Andy", "Ratsnest",  "Wildcat!",  "Blue Wave",   "QWK Kid",  "FidoFan",   "Echo Mail",
    "Dialtone",  "Xmodemer",  "Sector 7",  "Raven",       "Sk8ter",   "Fuzzy",     "Pixel",
};
constexpr const char* kFiles[] = {
    "DOOM19S.ZIP",  "KEEN4.ZIP",    "ARJ241A.EXE",  "COMMO65.ZIP",  "RAR250.EXE",  "QMODEM50.ZIP",
    "FD204.ZIP",    "ANSIPACK.ZIP", "TELIX322.ZIP", "WOLF3D14.ZIP", "PKZ204G.EXE", "TDRAW463.ZIP",
    "SCORCH12.ZIP", "LHA213.EXE",   "BWAVE210.ZIP", "TG408.ZIP",    "NU8.ZIP",     "4DOS55.ZIP",
    "DESQVIEW.ZIP", "LORD350.ZIP",  "TW2002.ZIP",   "SPEED.TXT",    "FILES.BBS",   "NEWS1295.TXT",
};
constexpr const char* kProtocols[] = {"Zmodem",   "Ymodem", "Xmodem",  "Xmodem-1k",
                                      "Ymodem-G", "Kermit", "HS/Link", "Zmodem/8k"};

template <std::size_t N>
const char* Pick(SplitMix64& random, const char* const (&list)[N]) {
  return list[random.Below(N)];
}

}  // namespace

void LogGenerator::AppendRecord(std::string& out) {
  out += Chance(700) ? 'D' : 'U';
  out += ',';
  AppendField(out, Pick(random_, kAliases));
  out += ',';
  char date[32];
  std::snprintf(date, sizeof date, "%02u-%02u-%02u,%02u:%02u,", 1 + Below(12), 1 + Below(28),
                90 + Below(10), Below(24), Below(60));
  out += date;
  AppendField(out, Pick(random_, kFiles));
  out += ',';
  out += Pick(random_, kProtocols);
  out += ',';
  char size[32];
  std::snprintf(size, sizeof size, "%u,", 1000 + Below(3000000));
  out += size;
  AppendCps(out);
  const bool lf = ends_ == LineEnds::kLf || (ends_ == LineEnds::kMixed && Chance(500));
  out += lf ? "\n" : "\r\n";
}

// Now and then a field runs past 255 bytes: a mangled alias, a path instead of a name.
void LogGenerator::AppendField(std::string& out, const char* value) {
  out += value;
  if (Chance(2)) out.append(250 + Below(400), static_cast<char>('A' + Below(26)));
}

// The speed: mostly a plausible one; a fifth of them five digits or not digits alone, which the
// table must throw out by their text, and a few more it throws out by their value.
void LogGenerator::AppendCps(std::string& out) {
  char text[32];
  const unsigned kind = Below(1000);
  if (kind < 750) {
    std::snprintf(text, sizeof text, "%u", 120 + Below(4680));  // up to 4799
  } else if (kind < 775) {
    std::snprintf(text, sizeof text, "%u", 4800 + Below(5200));  // four digits, too high
  } else if (kind < 790) {
    std::snprintf(text, sizeof text, "%04u", Below(1000));  // leading zeros
  } else if (kind < 800) {
    text[0] = '\0';  // empty: the transfer was aborted
  } else if (kind < 900) {
    std::snprintf(text, sizeof text, "%u", 10000 + Below(90000));  // five digits
  } else if (kind < 950) {
    std::snprintf(text, sizeof text, "%u cps", 300 + Below(3000));  // not digits alone
  } else {
    std::snprintf(text, sizeof text, "%uK", 1 + Below(999));  // a digit and a unit
  }
  out += text;
}

}  // namespace diz::bench
