// Fuzzed bytes as diz10ova.CNF, read with several read sizes: both paths must come out NUL-
// terminated within their 79 bytes and equal to a plain reading of the rules, and the file must
// be closed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/config.h"
#include "fake_env.h"

namespace diz {
namespace {

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz_config: %s\n", what);
  std::abort();
}

// One line, from `at`: it ends at CR (with one LF right after it) or at a lone LF; 0x1A or the end
// of the file ends it and the file. Of its first 255 bytes the path is the first 79, up to a 0x00.
std::string PlainPath(const std::string& bytes, std::size_t& at) {
  std::string line;
  while (at < bytes.size() && bytes[at] != '\x1A') {
    const char byte = bytes[at++];
    if (byte == '\n') break;
    if (byte == '\r') {
      if (at < bytes.size() && bytes[at] == '\n') ++at;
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
  // A UTF-8 byte-order mark at the very start is skipped.
  std::size_t at = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  const std::string log_path = PlainPath(bytes, at);
  const std::string bulletin_path = PlainPath(bytes, at);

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
