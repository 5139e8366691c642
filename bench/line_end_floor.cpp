// The least a reading of a log on disk can take on THREADS threads: the file mapped once and
// cut into that many slices, each counted for its CR bytes on a thread of its own with the
// widest vector instructions the processor has, and nothing else done. Prints the count.
//
//   diz10ova_line_end_floor LOG THREADS
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#endif
std::size_t
CountCr(const unsigned char* begin, std::size_t size) {
  std::size_t count = 0;
  for (std::size_t k = 0; k < size; ++k) count += begin[k] == '\r' ? 1 : 0;
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s LOG THREADS\n", argv[0]);
    return 2;
  }
  const int threads = std::atoi(argv[2]) > 0 ? std::atoi(argv[2]) : 1;
  const int fd = open(argv[1], O_RDONLY);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  if (size == 0) {
    std::printf("0\n");
    return 0;
  }
  void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (mapped == MAP_FAILED) {
    std::perror("mmap");
    return 1;
  }
  const auto* bytes = static_cast<const unsigned char*>(mapped);
  std::vector<std::size_t> counts(static_cast<std::size_t>(threads));
  std::vector<std::thread> running;
  const std::size_t slice = (size + static_cast<std::size_t>(threads) - 1) / threads;
  for (int t = 1; t < threads; ++t) {
    const std::size_t from = slice * static_cast<std::size_t>(t);
    if (from >= size) break;
    const std::size_t length = from + slice < size ? slice : size - from;
    running.emplace_back([&counts, bytes, from, length, t] {
      counts[static_cast<std::size_t>(t)] = CountCr(bytes + from, length);
    });
  }
  counts[0] = CountCr(bytes, slice < size ? slice : size);
  for (std::thread& thread : running) thread.join();
  std::size_t total = 0;
  for (const std::size_t count : counts) total += count;
  std::printf("%zu\n", total);
  return 0;
}
