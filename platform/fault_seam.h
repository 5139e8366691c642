// A way into the file layer for the fault-injection tests: a hook the POSIX file layer calls
// before each system call on a file, which can make that call fail with an operating-system
// error or store fewer bytes, as a failing disk would. Only the test build of the tool defines
// DIZ10OVA_FAULT_SEAM; the tool as shipped is built without the hook and cannot turn it on.
#ifndef DIZ10OVA_PLATFORM_FAULT_SEAM_H_
#define DIZ10OVA_PLATFORM_FAULT_SEAM_H_

#include <cstddef>

namespace diz::fault_seam {

enum class Call {
  kOpen,
  kCreate,
  kLock,
  kTruncate,
  kTemporary,
  kRead,
  kWrite,
  kRewind,
  kClose,
  kMap,
  kUnmap
};

#ifdef DIZ10OVA_FAULT_SEAM
// Returns the errno the call is to fail with, or 0 to carry it out. `path` is the file opened
// or created, null for the calls on a descriptor. A write may have its *size lowered, to store
// fewer bytes than it was given.
int Before(Call call, int fd, const char* path, std::size_t* size);
// Tells the hook the descriptor an open or create gave, so that it can name the file later.
void Opened(int fd);
// Tells the hook that a map of descriptor `fd` worked, so that it can shrink the file under it.
void Mapped(int fd);
#else
inline int Before(Call /*call*/, int /*fd*/, const char* /*path*/, std::size_t* /*size*/) {
  return 0;
}
inline void Opened(int /*fd*/) {}
inline void Mapped(int /*fd*/) {}
#endif

}  // namespace diz::fault_seam

#endif  // DIZ10OVA_PLATFORM_FAULT_SEAM_H_
