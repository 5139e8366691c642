/*
 * Checks how ErrorNumberFromErrno turns an errno value, together with the operation that met it,
 * into the number the program reports. One test goes through a table in which the same errno can
 * give different numbers for different operations. The other sweeps a range of codes over the five
 * operations and checks only the bounds of the result. Both pass plain integers and touch no file,
 * so neither depends on the other.
 */
#include "platform/error_number.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace diz {
namespace {

struct TranslationCase {
  int code;
  FileOperation operation;
  // In the table it matters only for ENOENT: an open gives 2 with the directory there and 3
  // without it, a create gives 3 either way.
  bool directoryMissing;
  int number;
};

constexpr FileOperation kOpen = FileOperation::kOpen;
constexpr FileOperation kCreate = FileOperation::kCreate;
constexpr FileOperation kRead = FileOperation::kRead;
constexpr FileOperation kWrite = FileOperation::kWrite;
constexpr FileOperation kClose = FileOperation::kClose;

TEST(ErrorNumberFromErrno, TranslatesTheSystemsCodes) {
  // The operation can decide the number: EIO is 161 for a read or an open, but 160 for a create, a
  // write or a close.
  const TranslationCase cases[] = {
      {ENOENT, kOpen, false, 2},
      {ENOENT, kOpen, true, 3},
      {ENOENT, kCreate, false, 3},  // creating makes the file, so only a directory can be missing
      {ENOENT, kCreate, true, 3},
      {ENOTDIR, kOpen, false, 3},
      {ENOTDIR, kCreate, false, 3},
      {ENAMETOOLONG, kOpen, false, 3},
      {ELOOP, kOpen, false, 3},
      {EMFILE, kOpen, false, 4},
      {ENFILE, kCreate, false, 4},
      {EACCES, kOpen, false, 5},
      {EACCES, kCreate, false, 5},
      {EPERM, kOpen, false, 5},
      {EISDIR, kOpen, false, 5},
      {EISDIR, kRead, false, 5},
      {EISDIR, kCreate, false, 5},
      {ETXTBSY, kCreate, false, 5},
      {EBUSY, kOpen, false, 5},
      {EBADF, kRead, false, 6},
      {EBADF, kWrite, false, 6},
      {ENOSPC, kWrite, false, 101},
      {ENOSPC, kClose, false, 101},
      {EDQUOT, kWrite, false, 101},
      {EFBIG, kWrite, false, 101},
      {EPIPE, kWrite, false, 101},
      {EROFS, kCreate, false, 150},
      {EROFS, kOpen, false, 150},
      {ENXIO, kOpen, false, 152},
      {ENODEV, kOpen, false, 152},
#ifdef ENOMEDIUM
      {ENOMEDIUM, kOpen, false, 152},
#endif
      {EIO, kRead, false, 161},
      {EIO, kOpen, false, 161},
      {EIO, kCreate, false, 160},
      {EIO, kWrite, false, 160},
      {EIO, kClose, false, 160},
      // Anything else: a read error, a write error, or access denied for open and create.
      {EINVAL, kRead, false, 100},
      {EOVERFLOW, kRead, false, 100},
      {EINVAL, kWrite, false, 101},
      {EINVAL, kClose, false, 101},
      {EINVAL, kOpen, false, 5},
      {EOVERFLOW, kCreate, false, 5},
  };
  for (const TranslationCase& c : cases) {
    // A mismatch doesn't stop the loop, so the message names the row by its errno and operation.
    EXPECT_EQ(ErrorNumberFromErrno(c.code, c.operation, c.directoryMissing), c.number)
        << "errno " << c.code << ", operation " << static_cast<int>(c.operation);
  }
}

TEST(ErrorNumberFromErrno, NeverGivesZeroOrMoreThan255) {
  // The range takes in codes the table doesn't list, so the fallback for unknown codes has to keep
  // the bounds too. It starts at 1 because 0 is no error.
  for (int code = 1; code < 200; ++code) {
    for (const FileOperation operation : {kOpen, kCreate, kRead, kWrite, kClose}) {
      const int number = ErrorNumberFromErrno(code, operation, false);
      // The Env operations return 0 for success, so a failure translated to 0 would pass for one.
      EXPECT_GT(number, 0) << "errno " << code;
      EXPECT_LT(number, 256) << "errno " << code;  // it is the exit code
    }
  }
}

}  // namespace
}  // namespace diz
