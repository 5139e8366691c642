// The functions of libansilove that --png draws with, loaded from the shared library only when
// a picture is asked for: the text outputs then start without it and the image libraries it
// brings. A viewer built without the library's header has none to load.
#ifndef DIZ10OVA_VIEW_ANSILOVE_LIBRARY_H_
#define DIZ10OVA_VIEW_ANSILOVE_LIBRARY_H_

#ifdef DIZ10OVA_WITH_ANSILOVE
#include <ansilove.h>
#endif

#include "platform/env.h"

namespace diz {

struct AnsiloveLibrary {
#ifdef DIZ10OVA_WITH_ANSILOVE
  decltype(&ansilove_init) init = nullptr;
  decltype(&ansilove_binary) binary = nullptr;
  decltype(&ansilove_error) error = nullptr;
  decltype(&ansilove_clean) clean = nullptr;
#endif
};

// Loads the library into `library`; returns nullptr, or what keeps the viewer from drawing
// pictures, with the Debian package that would let it where the library is not there.
const char* LoadAnsilove(Env& env, AnsiloveLibrary* library);

}  // namespace diz

#endif  // DIZ10OVA_VIEW_ANSILOVE_LIBRARY_H_
