// Whether two names lead to one file, so that no program here writes into the file it reads.
// The system's side, the identity of a regular file, is asked here; the Envs answer
// IdentifyFile with it, and the viewer compares its input and output with IsSameFile.
#ifndef DIZ10OVA_PLATFORM_SAME_FILE_H_
#define DIZ10OVA_PLATFORM_SAME_FILE_H_

#include "platform/env.h"

namespace diz {

// The identity of a regular file, open on the real system or at `path`, as Env::IdentifyFile.
bool IdentifySystemFile(Handle handle, FileIdentity* identity);
bool IdentifySystemFile(const char* path, FileIdentity* identity);

// `open_file` and `other` are open handles of the real system; false when either is no regular
// file or cannot be asked.
inline bool IsSameFile(Handle open_file, Handle other) {
  FileIdentity a;
  FileIdentity b;
  return IdentifySystemFile(open_file, &a) && IdentifySystemFile(other, &b) && IsSameIdentity(a, b);
}
// The same for a path, which need not exist.
inline bool IsSameFile(Handle open_file, const char* path) {
  FileIdentity a;
  FileIdentity b;
  return IdentifySystemFile(open_file, &a) && IdentifySystemFile(path, &b) && IsSameIdentity(a, b);
}

}  // namespace diz

#endif  // DIZ10OVA_PLATFORM_SAME_FILE_H_
