// Whether two names lead to one file, so that the viewer never writes into the file it reads.
#ifndef DIZ10OVA_PLATFORM_SAME_FILE_H_
#define DIZ10OVA_PLATFORM_SAME_FILE_H_

#include "platform/env.h"

namespace diz {

// `open_file` and `other` are open handles of the real system; false when either cannot be
// asked.
bool IsSameFile(Handle open_file, Handle other);
// The same for a path, which need not exist.
bool IsSameFile(Handle open_file, const char* path);

}  // namespace diz

#endif  // DIZ10OVA_PLATFORM_SAME_FILE_H_
