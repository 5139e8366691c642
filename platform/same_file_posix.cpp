/*
 * Takes a regular file's device and inode numbers together as its identity, through fstat or stat.
 */
#include <sys/stat.h>

#include "platform/same_file.h"

namespace diz {
namespace {

bool Identify(const struct stat& info, FileIdentity* identity) {
  // Pipes, devices and directories fail here, with `identity` left unwritten.
  if (!S_ISREG(info.st_mode)) return false;
  identity->volume = static_cast<std::uint64_t>(info.st_dev);
  identity->index = static_cast<std::uint64_t>(info.st_ino);
  return true;
}

}  // namespace

bool IdentifySystemFile(Handle handle, FileIdentity* identity) {
  struct stat info;
  return fstat(static_cast<int>(handle), &info) == 0 && Identify(info, identity);
}

bool IdentifySystemFile(const char* path, FileIdentity* identity) {
  struct stat info;
  // stat follows symbolic links, so a link yields its target's identity.
  return stat(path, &info) == 0 && Identify(info, identity);
}

}  // namespace diz
