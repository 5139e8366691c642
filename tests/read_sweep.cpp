/*
 * Crosses read sizes with buffer sizes and opens an in-memory file under one such pair.
 */
#include "read_sweep.h"

namespace diz {

std::string ReadSplit::Name() const {
  const auto text = [](std::size_t size) {
    return size == kWholeRead ? std::string("whole") : std::to_string(size);
  };
  return "chunk " + text(chunk) + ", buffer " + text(buffer);
}

std::vector<ReadSplit> ReadSplits(std::span<const std::size_t> chunks,
                                  std::span<const std::size_t> buffers) {
  std::vector<ReadSplit> splits;
  for (const std::size_t chunk : chunks) {
    // Buffers vary fastest: chunks 1, 2 with buffers 4, 8 give 1/4, 1/8, 2/4, 2/8.
    for (const std::size_t buffer : buffers) splits.push_back({chunk, buffer});
  }
  return splits;
}

// The header declares env and buffer before file, so both exist when file takes them.
SplitFile::SplitFile(const ReadSplit& split, const std::string& bytes, const char* path)
    : buffer(split.buffer), file(env, buffer.data(), buffer.size()) {
  env.readChunk = split.chunk;
  env.files[path] = bytes;
  file.Open(path);
}

}  // namespace diz
