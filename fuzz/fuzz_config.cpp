// Fuzzed bytes as diz10ova.CNF, read with several read sizes: both paths must come out NUL-
// terminated within their 79 bytes and equal to a plain reading of the rules, and the file must
// be closed; a file the plain reading refuses (UTF-16 beyond plain ASCII) must end the run with
// 13.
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

// The characters the configuration is read as: its bytes, after a UTF-8 byte-order mark at the
// very start if there is one; or, after a UTF-16 byte-order mark, its UTF-16 characters up to
// the first that is not plain ASCII (0x01 to 0x7F) or a last byte without its pair, where
// `refusal` then stands.
struct Characters {
  std::string text;
  bool refusal = false;
};

Characters Decode(const std::string& bytes) {
  Characters characters;
  const bool little = bytes.compare(0, 2, "\xFF\xFE") == 0;
  if (!little && bytes.compare(0, 2, "\xFE\xFF") != 0) {
    characters.text = bytes.substr(bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0);
    return characters;
  }
  for (std::size_t at = 2; at < bytes.size(); at += 2) {
    if (at + 1 == bytes.size()) {
      characters.refusal = true;
      break;
    }
    const unsigned first = static_cast<unsigned char>(bytes[at]);
    const unsigned second = static_cast<unsigned char>(bytes[at + 1]);
    const unsigned character = little ? first | second << 8 : first << 8 | second;
    if (character < 0x01 || character > 0x7F) {
      characters.refusal = true;
      break;
    }
    characters.text += static_cast<char>(character);
  }
  return characters;
}

// Whether a character stands at `at`; looking at a refusal refuses the file.
bool More(const Characters& characters, std::size_t at, bool& refused) {
  if (at < characters.text.size()) return true;
  refused = refused || characters.refusal;
  return false;
}

// One line, from `at`: it ends at CR (with one LF right after it) or at a lone LF; 0x1A or the end
// of the file ends it and the file. Of its first 255 bytes the path is the first 79, up to a 0x00.
std::string PlainPath(const Characters& characters, std::size_t& at, bool& refused) {
  const std::string& text = characters.text;
  std::string line;
  while (!refused && More(characters, at, refused) && text[at] != '\x1A') {
    const char byte = text[at++];
    if (byte == '\n') break;
    if (byte == '\r') {
      if (More(characters, at, refused) && text[at] == '\n') ++at;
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
  const Characters characters = Decode(bytes);
  std::size_t at = 0;
  bool refused = false;
  const std::string log_path = PlainPath(characters, at, refused);
  const std::string bulletin_path = PlainPath(characters, at, refused);

  // Read sizes that put a buffer end anywhere: in a path, between CR and LF, nowhere.
  constexpr std::size_t kChunks[] = {static_cast<std::size_t>(-1), 1, 2, 7, 64, 255, 256, 257};
  for (const std::size_t chunk : kChunks) {
    FakeEnv env;
    env.readChunk = chunk;
    env.files[kConfigFileName] = bytes;
    Config config;
    try {
      LoadConfig(env, config);
    } catch (const ExitCalled& exit) {
      // UTF-16 beyond plain ASCII: refused, and the file is left to the end of the run.
      Check(refused, "a configuration was refused that the plain reading reads");
      Check(exit.code == 13, "a refused configuration did not end with 13");
      continue;
    }
    Check(!refused, "a configuration was read that the plain reading refuses");
    CheckPath(config.logPath, log_path);
    CheckPath(config.bulletinPath, bulletin_path);
    Check(env.closedHandles == 1, "the configuration file was not closed");
  }
  return 0;
}
