#include <sys/stat.h>

#include "platform/same_file.h"

namespace diz {
namespace {

bool Same(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool IsSameFile(Handle open_file, Handle other) {
  struct stat a;
  struct stat b;
  return fstat(static_cast<int>(open_file), &a) == 0 && fstat(static_cast<int>(other), &b) == 0 &&
         S_ISREG(a.st_mode) && Same(a, b);
}

bool IsSameFile(Handle open_file, const char* path) {
  struct stat a;
  struct stat b;
  return fstat(static_cast<int>(open_file), &a) == 0 && stat(path, &b) == 0 && S_ISREG(a.st_mode) &&
         Same(a, b);
}

}  // namespace diz
