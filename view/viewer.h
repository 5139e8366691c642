// The viewer's whole run: the command line, the display file read forward in chunks through
// the interpreter, and the screen to the chosen output. Returns the exit code: 0 (also when the
// reader of a pipe went away), 1 when a file could not be read or written or the picture not
// drawn, 2 for a command line it does not understand or none at all.
#ifndef DIZ10OVA_VIEW_VIEWER_H_
#define DIZ10OVA_VIEW_VIEWER_H_

#include "platform/env.h"

namespace diz {

int RunViewer(Env& env, int argc, const char* const* argv);

}  // namespace diz

#endif  // DIZ10OVA_VIEW_VIEWER_H_
