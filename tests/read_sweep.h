// The sweep of a reader's tests over how the bytes arrive: every read size with every buffer
// size, so that the end of a read or of the buffer falls between any two bytes of a short input
// (between CR and LF, before a 0x1A, inside a field). Each pair gets a fresh in-memory file.
#ifndef DIZ10OVA_TESTS_READ_SWEEP_H_
#define DIZ10OVA_TESTS_READ_SWEEP_H_

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "fake_env.h"
#include "platform/input_file.h"

namespace diz {

// All of what is left in one read.
constexpr std::size_t kWholeRead = static_cast<std::size_t>(-1);

struct ReadSplit {
  std::size_t chunk;   // at most this many bytes per read (FakeEnv::readChunk)
  std::size_t buffer;  // the reader's buffer, in bytes
  // "chunk 3, buffer 4", for a failure's message.
  std::string Name() const;
};

// Every chunk with every buffer.
std::vector<ReadSplit> ReadSplits(std::span<const std::size_t> chunks,
                                  std::span<const std::size_t> buffers);

// `bytes` as the file `path` of a FakeEnv that reads split.chunk bytes at a time, open in an
// InputFile over a buffer of split.buffer bytes.
struct SplitFile {
  SplitFile(const ReadSplit& split, const std::string& bytes, const char* path = "XFER.LOG");
  SplitFile(const SplitFile&) = delete;
  SplitFile& operator=(const SplitFile&) = delete;

  FakeEnv env;
  std::vector<unsigned char> buffer;
  InputFile file;
};

}  // namespace diz

#endif  // DIZ10OVA_TESTS_READ_SWEEP_H_
