#if !defined(DIZ10OVA_NO_SHARED_LIBRARIES)
#include <dlfcn.h>
#endif
#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/cpu_quota.h"
#include "platform/env.h"
#include "platform/error_number.h"
#include "platform/fault_seam.h"

namespace diz {
namespace {

// Whether the directory part of `path` is missing, so that ENOENT means "path not found".
bool DirectoryMissing(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr || slash == path) return false;
  char directory[4096];
  const auto length = static_cast<std::size_t>(slash - path);
  if (length >= sizeof directory) return true;
  std::memcpy(directory, path, length);
  directory[length] = '\0';
  struct stat info;
  return stat(directory, &info) != 0 || !S_ISDIR(info.st_mode);
}

// The system's code for the last failure, kept for its description.
int last_error = 0;

// The identity of a regular file, from what stat or fstat said of it.
bool Identify(const struct stat& info, FileIdentity* identity) {
  if (!S_ISREG(info.st_mode)) return false;
  identity->volume = static_cast<std::uint64_t>(info.st_dev);
  identity->index = static_cast<std::uint64_t>(info.st_ino);
  return true;
}

int Translate(int code, FileOperation operation, const char* path = nullptr) {
  last_error = code;
  const bool missing = code == ENOENT && path != nullptr && DirectoryMissing(path);
  return ErrorNumberFromErrno(code, operation, missing);
}

// A file the program opens must never take the number of a standard stream that was closed
// when it started: reading "standard input" would then read that file, and a failure message
// meant for standard output would end up in it.
int AwayFromStandardStreams(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  // EINVAL means no number above the standard streams is allowed at all: out of descriptors.
  const int error = moved < 0 && errno == EINVAL ? EMFILE : errno;
  close(fd);
  errno = error;
  return moved;
}

// Whether a read or write that failed is to be made again: it was interrupted, or the
// descriptor, a non-blocking one someone handed us, was not ready and now is.
bool MakeAgain(int fd, short events) {
  if (errno == EINTR) return true;
  struct pollfd entry = {fd, events, 0};
  return (errno == EAGAIN || errno == EWOULDBLOCK) && (poll(&entry, 1, -1) >= 0 || errno == EINTR);
}

// Every system call on a file is made only where the test build's fault hook lets it, which
// may fail it instead; the shipped build's hook is empty and compiles away.
using fault_seam::Call;

int Injected(Call call, int fd, const char* path = nullptr, std::size_t* size = nullptr) {
  std::size_t unused = 0;
  const int error = fault_seam::Before(call, fd, path, size != nullptr ? size : &unused);
  if (error != 0) errno = error;
  return error;
}

int OpenFile(Call call, const char* path, int flags, mode_t mode = 0) {
  if (Injected(call, -1, path) != 0) return -1;
  const int fd = AwayFromStandardStreams(open(path, flags, mode));
  if (fd >= 0) fault_seam::Opened(fd);
  return fd;
}

// The views of files mapped, for the handler of SIGBUS: a byte of one that the file no longer
// holds faults when read, on whichever thread reads it. The handler puts zero pages in place of
// the view from that byte on and notes the loss, which Unmap reports as a failed read; a fault
// anywhere else is left to kill the process, as it would without the handler.
struct MappedView {
  std::atomic<unsigned char*> begin{nullptr};
  std::atomic<std::size_t> count{0};
  std::atomic<bool> lost{false};
};
// The log's map, and that of its temporary copy.
MappedView mapped_views[2];
std::size_t page_size = 4096;

void OnBusError(int /*signal*/, siginfo_t* info, void* /*context*/) {
  auto* at = static_cast<unsigned char*>(info->si_addr);
  for (MappedView& mapped : mapped_views) {
    unsigned char* view = mapped.begin.load();
    const std::size_t count = mapped.count.load();
    if (view == nullptr || at < view || at >= view + count) continue;
    auto* page = view + (static_cast<std::size_t>(at - view) & ~(page_size - 1));
    const auto rest = static_cast<std::size_t>(view + count - page);
    if (mmap(page, rest, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
      mapped.lost.store(true);
      return;
    }
    break;
  }
  (void)std::signal(SIGBUS, SIG_DFL);
}

// The four signals by which a user or the system ends a run (Ctrl-C, kill, a terminal that went
// away, Ctrl-\) and Ctrl-Z's are caught while the progress box is up, so that the terminal is
// not left in the box's colour. They are handled here, beside the process's other dispositions,
// as this is the one place that sets any. The handler does only what is safe in one, on
// whichever thread the signal lands: it writes the bytes the console made when the box was
// drawn, puts the default action back and raises the signal again, so that the process ends or
// stops by it as it would have. Once a stopped process goes on, it catches the signal again and
// writes the bytes that draw the box anew: made in full with the box, they need nothing from the
// run, which may be waiting on its log, so the box is back at once. Each of them is blocked
// while the handler runs, so the first one to come decides.
constexpr int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};
constexpr std::size_t kInterruptionCount = sizeof kInterruptions / sizeof kInterruptions[0];
std::atomic<int> restore_fd{-1};
std::atomic<std::size_t> restore_size{0};
std::atomic<const char*> restore_bytes{nullptr};
std::atomic<std::size_t> redraw_size{0};
std::atomic<const char*> redraw_bytes{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);
// The dispositions found for the signals caught, put back when the box goes.
struct sigaction interruption_found[kInterruptionCount];
bool interruption_caught[kInterruptionCount] = {};
struct sigaction interruption_action;

// Writes to the terminal without ever blocking, so that one that takes no output (Ctrl-S, a
// reader that does not read) cannot keep the process from ending or stopping: what it does not
// take within a few short waits is given up. The terminal's file is the shell's too, so it is
// left blocking again.
void PutOnTerminal(const char* bytes, std::size_t size) {
  const int fd = restore_fd.load();
  const int flags = bytes != nullptr ? fcntl(fd, F_GETFL) : -1;
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return;
  constexpr int kWaits = 4;
  constexpr int kWaitMilliseconds = 50;
  for (int waits = 0; size > 0;) {
    const ssize_t put = write(fd, bytes, size);
    if (put > 0) {
      bytes += put;
      size -= static_cast<std::size_t>(put);
      continue;
    }
    struct pollfd entry = {fd, POLLOUT, 0};
    const bool full = put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    if (!full || waits++ == kWaits || poll(&entry, 1, kWaitMilliseconds) <= 0) break;
  }
  (void)fcntl(fd, F_SETFL, flags);
}

// A write cut short by the signal leaves at most a part of one of the console's sequences on
// the terminal; the bytes here begin with ESC, which ends any sequence begun, so the terminal
// reads them as they are.
void OnInterruption(int number) {
  const int error = errno;
  PutOnTerminal(restore_bytes.load(), restore_size.load());
  (void)std::signal(number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  (void)pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  (void)raise(number);
  if (number != SIGTSTP) _exit(128 + number);  // not reached: the signal has ended the process
  // Going on after the stop (fg), or stopped not at all (no job control).
  if (restore_bytes.load() != nullptr) (void)sigaction(number, &interruption_action, nullptr);
  PutOnTerminal(redraw_bytes.load(), redraw_size.load());
  errno = error;
}

class PosixEnv final : public Env {
 public:
  PosixEnv() {
    // A reader that goes away, or a file that reaches the size limit set for the process, must
    // show as a failed write with its message, not as a silent death by signal.
    (void)std::signal(SIGPIPE, SIG_IGN);
    (void)std::signal(SIGXFSZ, SIG_IGN);
    const long page = sysconf(_SC_PAGESIZE);
    if (page > 0) page_size = static_cast<std::size_t>(page);
    struct sigaction action = {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    (void)sigaction(SIGBUS, &action, nullptr);
  }

  int OpenForReading(const char* path, Handle* handle) override {
    int fd;
    do {
      fd = OpenFile(Call::kOpen, path, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Translate(errno, FileOperation::kOpen, path);
    struct stat info;
    const int error = fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
    if (error != 0) {
      close(fd);
      return Translate(error, FileOperation::kOpen);
    }
    *handle = fd;
    return 0;
  }

  int OpenForWriting(const char* path, Handle* handle) override {
    // A regular file is opened for reading too, so that what it holds is looked at through the
    // handle that holds the lock; opening a FIFO for reading would not wait for its reader.
    struct stat info;
    const bool regular = stat(path, &info) == 0 ? S_ISREG(info.st_mode) : errno == ENOENT;
    int fd;
    do {
      fd = OpenFile(Call::kCreate, path, (regular ? O_RDWR : O_WRONLY) | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Translate(errno, FileOperation::kCreate, path);
    *handle = fd;
    return 0;
  }

  int Lock(Handle handle) override {
    const int fd = static_cast<int>(handle);
    struct stat info;
    if (fstat(fd, &info) != 0) return Translate(errno, FileOperation::kCreate);
    if (!S_ISREG(info.st_mode)) return 0;
    int result;
    do {
      result = Injected(Call::kLock, fd) != 0 ? -1 : flock(fd, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    // Some network file systems have no locks; the file is then written as it was before there
    // were any.
    if (result == 0 || errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS) return 0;
    return Translate(errno, FileOperation::kCreate);
  }

  int Truncate(Handle handle) override {
    const int fd = static_cast<int>(handle);
    struct stat info;
    if (fstat(fd, &info) != 0) return Translate(errno, FileOperation::kWrite);
    if (!S_ISREG(info.st_mode)) return 0;
    // Cut at the end of what was written over it: a file cut to no bytes and written again is
    // flushed to the disk at its close by ext4 (its auto_da_alloc), which one cut anywhere else
    // is not.
    const off_t at = Injected(Call::kTruncate, fd) != 0 ? -1 : lseek(fd, 0, SEEK_CUR);
    return at < 0 || ftruncate(fd, at) != 0 ? Translate(errno, FileOperation::kWrite) : 0;
  }

  int CreateTemporary(Handle* handle, const char** place) override {
    const char* directory = std::getenv("TMPDIR");
    if (directory == nullptr || directory[0] == '\0') directory = "/tmp";
    *place = directory;
    int fd = -1;
#ifdef O_TMPFILE
    fd = OpenFile(Call::kTemporary, directory, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      return Translate(errno, FileOperation::kCreate, directory);
    }
#endif
    if (fd < 0) {
      char name[4096];
      const int length = std::snprintf(name, sizeof name, "%s/diz10ova.XXXXXX", directory);
      if (length < 0 || static_cast<std::size_t>(length) >= sizeof name) {
        return Translate(ENAMETOOLONG, FileOperation::kCreate);
      }
      fd = mkostemp(name, O_CLOEXEC);
      if (fd < 0) return Translate(errno, FileOperation::kCreate, name);
      if (unlink(name) != 0) {
        const int error = errno;
        close(fd);
        return Translate(error, FileOperation::kCreate, name);
      }
      fd = AwayFromStandardStreams(fd);
      if (fd < 0) return Translate(errno, FileOperation::kCreate);
    }
    *handle = fd;
    return 0;
  }

  int CreateBeside(const char* path, char* name, std::size_t size, Handle* handle) override {
    for (int k = 0; k < 100; ++k) {
      const int length =
          std::snprintf(name, size, "%s.%ld-%d.new", path, static_cast<long>(getpid()), k);
      if (length < 0 || static_cast<std::size_t>(length) >= size) {
        return Translate(ENAMETOOLONG, FileOperation::kCreate);
      }
      const int fd = OpenFile(Call::kCreate, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        *handle = fd;
        return 0;
      }
      // A name left by an earlier process of the same number is passed by.
      if (errno != EEXIST && errno != EINTR) break;
    }
    return Translate(errno, FileOperation::kCreate, name);
  }

  int Rename(const char* from, const char* to) override {
    return rename(from, to) != 0 ? Translate(errno, FileOperation::kCreate, to) : 0;
  }

  int Remove(const char* path) override {
    return unlink(path) != 0 ? Translate(errno, FileOperation::kCreate, path) : 0;
  }

  bool Exists(const char* path) override {
    struct stat info;
    return stat(path, &info) == 0;
  }

  Handle StandardStream(Stream stream) override {
    constexpr int kDescriptors[] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
    return kDescriptors[static_cast<int>(stream)];
  }

  int Read(Handle handle, void* buffer, std::size_t size, std::size_t* count) override {
    const int fd = static_cast<int>(handle);
    for (;;) {
      const ssize_t got = Injected(Call::kRead, fd) != 0 ? -1 : read(fd, buffer, size);
      if (got >= 0) {
        *count = static_cast<std::size_t>(got);
        return 0;
      }
      if (MakeAgain(fd, POLLIN)) continue;
      return Translate(errno, FileOperation::kRead);
    }
  }

  int Write(Handle handle, const void* buffer, std::size_t size) override {
    const int fd = static_cast<int>(handle);
    const auto* from = static_cast<const char*>(buffer);
    while (size > 0) {
      std::size_t part = size;  // which the test build's hook may lower, to store fewer bytes
      const ssize_t put =
          Injected(Call::kWrite, fd, nullptr, &part) != 0 ? -1 : write(fd, from, part);
      if (put > 0) {
        from += put;
        size -= static_cast<std::size_t>(put);
        continue;
      }
      if (put == 0) return Translate(ENOSPC, FileOperation::kWrite);
      if (MakeAgain(fd, POLLOUT)) continue;
      return Translate(errno, FileOperation::kWrite);
    }
    return 0;
  }

  int Rewind(Handle handle, std::int64_t offset) override {
    const int fd = static_cast<int>(handle);
    if (Injected(Call::kRewind, fd) != 0 || lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
      return Translate(errno, FileOperation::kRead);
    }
    return 0;
  }

  int Close(Handle handle) override {
    const int fd = static_cast<int>(handle);
    // After close fails with EINTR the descriptor is gone on Linux; retrying could close another.
    if ((Injected(Call::kClose, fd) != 0 || close(fd) != 0) && errno != EINTR) {
      return Translate(errno, FileOperation::kClose);
    }
    return 0;
  }

  int Map(Handle handle, std::size_t size, const unsigned char** view,
          std::size_t* count) override {
    const int fd = static_cast<int>(handle);
    if (Injected(Call::kMap, fd) != 0) return Translate(errno, FileOperation::kRead);
    struct stat info;
    if (fstat(fd, &info) != 0) return Translate(errno, FileOperation::kRead);
    *view = nullptr;
    *count = 0;
    // A file whose size is given as 0 may still hold bytes (/proc): those are read.
    if (info.st_size == 0) return kStreamOnly;
    const auto whole = static_cast<std::uint64_t>(info.st_size);
    const std::size_t length = whole < size ? static_cast<std::size_t>(whole) : size;
    MappedView* slot = nullptr;
    for (MappedView& mapped : mapped_views) {
      if (mapped.begin.load() == nullptr) {
        slot = &mapped;
        break;
      }
    }
    // Every slot taken: more views than the reader ever keeps, so reading is the safe way.
    if (slot == nullptr) return kNotMappable;
    void* mapped = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) {
      if (errno == ENOMEM || errno == EAGAIN) return kNoRoom;
      return errno == ENODEV ? kStreamOnly : Translate(errno, FileOperation::kRead);
    }
    slot->lost.store(false);
    slot->count.store(length);
    slot->begin.store(static_cast<unsigned char*>(mapped));
    fault_seam::Mapped(fd);
    *view = static_cast<const unsigned char*>(mapped);
    *count = length;
    return 0;
  }

  int Unmap(Handle handle, const unsigned char* view, std::size_t count) override {
    if (Injected(Call::kUnmap, static_cast<int>(handle)) != 0) {
      return Translate(errno, FileOperation::kRead);
    }
    bool lost = false;
    for (MappedView& mapped : mapped_views) {
      if (mapped.begin.load() == view) {
        mapped.begin.store(nullptr);
        lost = mapped.lost.exchange(false);
        break;
      }
    }
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): munmap takes no const view
    if (munmap(const_cast<unsigned char*>(view), count) != 0) {
      return Translate(errno, FileOperation::kRead);
    }
    return lost ? Translate(EIO, FileOperation::kRead) : 0;
  }

  void DropPages(const unsigned char* view, std::size_t count) override {
    const auto begin = (reinterpret_cast<std::uintptr_t>(view) + page_size - 1) & ~(page_size - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(view) + count) & ~(page_size - 1);
    // Advice: refused, the pages go with the map.
    // NOLINTNEXTLINE(performance-no-int-to-ptr): madvise takes the page's address
    if (end > begin) (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
  }

  bool IsResident(const unsigned char* view, std::size_t count) override {
    const auto from = reinterpret_cast<std::uintptr_t>(view) & ~(page_size - 1);
    const std::size_t pages =
        (reinterpret_cast<std::uintptr_t>(view) + count - from + page_size - 1) / page_size;
    std::size_t resident = 0;
    unsigned char flags[256];
    for (std::size_t done = 0; done < pages;) {
      const std::size_t part = pages - done < sizeof flags ? pages - done : sizeof flags;
      // NOLINTNEXTLINE(performance-no-int-to-ptr): mincore takes the page's address
      if (mincore(reinterpret_cast<void*>(from + done * page_size), part * page_size, flags) != 0) {
        return true;
      }
      for (std::size_t k = 0; k < part; ++k) resident += flags[k] & 1;
      done += part;
    }
    return resident * 2 >= pages;
  }

  void Preload(const unsigned char* view, std::size_t count) override {
#if defined(__linux__)
    // MADV_POPULATE_READ (Linux 5.14) by its number, which older headers lack; an older kernel
    // refuses it, and the bytes then come in as they are read.
    constexpr int kPopulateRead = 22;
    const auto from = reinterpret_cast<std::uintptr_t>(view) & ~(page_size - 1);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): madvise takes the page's address
    (void)madvise(reinterpret_cast<void*>(from),
                  reinterpret_cast<std::uintptr_t>(view) + count - from, kPopulateRead);
#else
    (void)view;
    (void)count;
#endif
  }

  bool FileOnDisk(Handle handle, FilePlace* place) override {
    struct stat info;
    if (fstat(static_cast<int>(handle), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    const off_t at = lseek(static_cast<int>(handle), 0, SEEK_CUR);
    place->offset = at;
    place->size = info.st_size;
    return at >= 0;
  }

  void WidenPipe(Handle handle) override {
#ifdef F_SETPIPE_SZ
    struct stat info;
    if (fstat(static_cast<int>(handle), &info) == 0 && S_ISFIFO(info.st_mode)) {
      (void)fcntl(static_cast<int>(handle), F_SETPIPE_SZ, 1 << 20);
    }
#else
    (void)handle;
#endif
  }

  bool IsTerminal(Handle handle) override { return isatty(static_cast<int>(handle)) == 1; }

  bool IsAppending(Handle handle) override {
    const int flags = fcntl(static_cast<int>(handle), F_GETFL);
    return flags >= 0 && (flags & O_APPEND) != 0;
  }

  bool IdentifyFile(Handle handle, FileIdentity* identity) override {
    struct stat info;
    return fstat(static_cast<int>(handle), &info) == 0 && Identify(info, identity);
  }
  bool IdentifyFile(const char* path, FileIdentity* identity) override {
    struct stat info;
    return stat(path, &info) == 0 && Identify(info, identity);
  }

  bool CurrentDirectory(char* buffer, std::size_t size) override {
    return getcwd(buffer, size) != nullptr;
  }

  bool ListCurrentDirectory(void (*each)(const char* name, void* context), void* context) override {
    DIR* directory = opendir(".");
    if (directory == nullptr) return false;
    for (;;) {
      errno = 0;
      const dirent* entry = readdir(directory);
      if (entry == nullptr) break;
      each(entry->d_name, context);
    }
    const bool whole = errno == 0;
    return closedir(directory) == 0 && whole;
  }

  const char* TerminalCodeset() override {
    // The program itself runs in the "C" locale; the user's is taken only long enough to ask,
    // and its answer copied before the locale it points into goes away.
    static char codeset[64];
    if (std::setlocale(LC_CTYPE, "") == nullptr) return nullptr;
    const char* name = nl_langinfo(CODESET);
    const std::size_t length = name != nullptr ? std::strlen(name) : 0;
    const bool fits = length < sizeof codeset;
    if (fits) std::memcpy(codeset, name != nullptr ? name : "", length + 1);
    (void)std::setlocale(LC_CTYPE, "C");
    return fits ? codeset : nullptr;
  }

  void RestoreOnInterrupt(Handle handle, const char* sequences, std::size_t size,
                          const char* redraw, std::size_t redraw_length, int /*column*/,
                          int /*row*/) override {
    // The bytes are in place before any handler that may write them.
    restore_fd.store(static_cast<int>(handle));
    restore_size.store(size);
    redraw_size.store(redraw_length);
    redraw_bytes.store(redraw);
    restore_bytes.store(sequences);
    interruption_action.sa_handler = OnInterruption;
    sigemptyset(&interruption_action.sa_mask);
    for (const int number : kInterruptions) sigaddset(&interruption_action.sa_mask, number);
    for (std::size_t k = 0; k < kInterruptionCount; ++k) {
      if (interruption_caught[k]) continue;
      // Asked before it is set, so that one ignored (nohup's SIGHUP) is never caught even for a
      // moment.
      struct sigaction found = {};
      if (sigaction(kInterruptions[k], nullptr, &found) != 0 || found.sa_handler == SIG_IGN)
        continue;
      if (sigaction(kInterruptions[k], &interruption_action, nullptr) != 0) continue;
      interruption_found[k] = found;
      interruption_caught[k] = true;
    }
  }

  void StopRestoringOnInterrupt() override {
    for (std::size_t k = 0; k < kInterruptionCount; ++k) {
      if (!interruption_caught[k]) continue;
      interruption_caught[k] = false;
      (void)sigaction(kInterruptions[k], &interruption_found[k], nullptr);
    }
    restore_bytes.store(nullptr);
    redraw_bytes.store(nullptr);
  }

  const char* Variable(const char* name) override { return std::getenv(name); }

  int ProcessorCount() override {
    int count = 0;
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) count = CPU_COUNT(&set);
#endif
    if (count <= 0) {
      const long online = sysconf(_SC_NPROCESSORS_ONLN);
      count = online > 0 ? static_cast<int>(online) : 1;
    }
    const int quota = QuotaProcessors("/proc/self/cgroup", "/sys/fs/cgroup");
    return quota > 0 && quota < count ? quota : count;
  }

#if !defined(DIZ10OVA_NO_SHARED_LIBRARIES)
  const char* LoadFunctions(const char* library, const char* const* names, std::size_t count,
                            LibraryFunction* functions) override {
    void* loaded = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (loaded == nullptr) return dlerror();
    for (std::size_t k = 0; k < count; ++k) {
      (void)dlerror();  // a null address is a failure only when dlerror then says so
      void* address = dlsym(loaded, names[k]);
      if (const char* reason = dlerror()) return reason;
      if (address == nullptr) return "a function of the library has no address";
      functions[k] = reinterpret_cast<LibraryFunction>(address);
    }
    return nullptr;
  }
#endif

  bool StartThread(void (*run)(void*), void* argument, std::size_t stack) override {
    struct Start {
      void (*run)(void*);
      void* argument;
    };
    auto* start = new (std::nothrow) Start{run, argument};
    if (start == nullptr) return false;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
      delete start;
      return false;
    }
    const auto least = static_cast<std::size_t>(PTHREAD_STACK_MIN);
    (void)pthread_attr_setstacksize(&attributes, stack < least ? least : stack);
    (void)pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int error = pthread_create(
        &thread, &attributes,
        [](void* begun) -> void* {
          const Start what = *static_cast<Start*>(begun);
          delete static_cast<Start*>(begun);
          what.run(what.argument);
          return nullptr;
        },
        start);
    (void)pthread_attr_destroy(&attributes);
    if (error != 0) delete start;
    return error == 0;
  }

  void Exit(int code) override { _exit(code); }

  const char* LastErrorText() override {
    return last_error != 0 ? std::strerror(last_error) : nullptr;
  }

  bool LastFailureWasClosedPipe() override { return last_error == EPIPE; }
};

}  // namespace

Env& SystemEnv() {
  static PosixEnv env;
  return env;
}

}  // namespace diz
