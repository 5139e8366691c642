// Fuzzed bytes as diz10ova.CNF, read with several read sizes: both paths must come out NUL-
// terminated within their 79 bytes and equal to a plain reading of the rules, and the file must
// be closed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/config.h"
#include "fake_env.h"

namespace diz {
namespace {

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz_config: %s\n", what);
  std::abort();
}

// The bytes the configuration's paths are read from: its bytes, after a UTF-8 byte-order mark
// at the very start if there is one; or, in UTF-16 (after its byte-order mark, or without one
// when the first four bytes are X 00 . 00 or 00 X 00 ., X not 00), its characters in UTF-8 up to
// a last byte without its pair, a surrogate without its pair left out.
std::string Decode(const std::string& bytes) {
  const auto at = [&bytes](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  std::size_t start = 2;
  bool little = bytes.compare(0, 2, "\xFF\xFE") == 0;
  bool big = bytes.compare(0, 2, "\xFE\xFF") == 0;
  if (!little && !big && bytes.size() >= 4) {
    start = 0;
    little = at(0) != 0 && at(1) == 0 && at(3) == 0;
    big = at(0) == 0 && at(1) != 0 && at(2) == 0;
  }
  if (!little && !big) return bytes.substr(bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0);
  std::vector<unsigned> units;
  for (std::size_t k = start; k + 1 < bytes.size(); k += 2) {
    units.push_back(little ? at(k) | at(k + 1) << 8 : at(k) << 8 | at(k + 1));
  }
  std::string text;
  for (std::size_t k = 0; k < units.size(); ++k) {
    unsigned code = units[k];
    const bool high = code >= 0xD800 && code < 0xDC00;
    if (high && k + 1 < units.size() && units[k + 1] >= 0xDC00 && units[k + 1] < 0xE000) {
      code = 0x10000 + ((code - 0xD800) << 10) + (units[++k] - 0xDC00);
    } else if (code >= 0xD800 && code < 0xE000) {
      continue;
    }
    if (code < 0x80) {
      text += static_cast<char>(code);
    } else if (code < 0x800) {
      text += {static_cast<char>(0xC0 | code >> 6), static_cast<char>(0x80 | (code & 0x3F))};
    } else if (code < 0x10000) {
      text += {static_cast<char>(0xE0 | code >> 12), static_cast<char>(0x80 | (code >> 6 & 0x3F)),
               static_cast<char>(0x80 | (code & 0x3F))};
    } else {
      text +=
          {static_cast<char>(0xF0 | code >> 18), static_cast<char>(0x80 | (code >> 12 & 0x3F)),
           static_cast<char>(0x80 | (code >> 6 & 0x3F)), static_cast<char>(0x80 | (code & 0x3F))};
    }
  }
  return text;
}

// One line, from `at`: it ends at CR (with one LF right after it) or at a lone LF; 0x1A or the end
// of the file ends it and the file. Of its first 255 bytes the path is the first 79, up to a 0x00.
std::string PlainPath(const std::string& text, std::size_t& at) {
  std::string line;
  while (at < text.size() && text[at] != '\x1A') {
    const char byte = text[at++];
    if (byte == '\n') break;
    if (byte == '\r') {
      if (at < text.size() && text[at] == '\n') ++at;
      break;
    }
    line += byte;
  }
  line = line.substr(0, 255).substr(0, kPathCapacity);
  return line.substr(0, line.find('\0'));
}

void CheckPath(const char (&path)[kPathCapacity + 1], const std::string& want) {
  const void* end = std::memchr(path, '\0', sizeof path);
  Check(end != nullptr, "a path runs past its 79 bytes");
  Check(path == want, "a path differs from the plain reading");
}

}  // namespace
}  // namespace diz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace diz;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = Decode(bytes);
  std::size_t at = 0;
  const std::string log_path = PlainPath(text, at);
  const std::string bulletin_path = PlainPath(text, at);

  // Read sizes that put a buffer end anywhere: in a path, between CR and LF, nowhere.
  constexpr std::size_t kChunks[] = {static_cast<std::size_t>(-1), 1, 2, 7, 64, 255, 256, 257};
  for (const std::size_t chunk : kChunks) {
    FakeEnv env;
    env.readChunk = chunk;
    env.files[kConfigFileName] = bytes;
    Config config;
    LoadConfig(env, config);
    CheckPath(config.logPath, log_path);
    CheckPath(config.bulletinPath, bulletin_path);
    Check(env.closedHandles == 1, "the configuration file was not closed");
  }
  return 0;
}
