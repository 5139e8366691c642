#include "view/ansilove_library.h"

#include <string>
#include <string_view>

namespace diz {

#ifdef DIZ10OVA_WITH_ANSILOVE

const char* LoadAnsilove(Env& env, AnsiloveLibrary* library) {
  constexpr std::size_t kCount = 4;
  static const char* const kNames[kCount] = {"ansilove_init", "ansilove_binary", "ansilove_error",
                                             "ansilove_clean"};
  Env::LibraryFunction functions[kCount] = {};
  if (const char* reason = env.LoadFunctions(DIZ10OVA_ANSILOVE_SONAME, kNames, kCount, functions)) {
    // The package is named only where the loader found no library of that name: a library it
    // needs may be missing, or, under a limit such as ulimit -v, the memory to map them all.
    const std::string_view words = reason;
    const bool missing = words.rfind(DIZ10OVA_ANSILOVE_SONAME ":", 0) == 0 &&
                         words.find("No such file") != std::string_view::npos;
    const bool memory = words.find("failed to map segment") != std::string_view::npos ||
                        words.find("Cannot allocate memory") != std::string_view::npos;
    static std::string message;
    message = std::string(memory ? "not enough memory to load" : "cannot load") + " libansilove (" +
              reason + ")";
    if (missing) message += "; pictures need Debian's package " DIZ10OVA_ANSILOVE_PACKAGE;
    return message.c_str();
  }
  library->init = reinterpret_cast<decltype(library->init)>(functions[0]);
  library->binary = reinterpret_cast<decltype(library->binary)>(functions[1]);
  library->error = reinterpret_cast<decltype(library->error)>(functions[2]);
  library->clean = reinterpret_cast<decltype(library->clean)>(functions[3]);
  return nullptr;
}

#else

const char* LoadAnsilove(Env& /*env*/, AnsiloveLibrary* /*library*/) {
  return "this diz10ova-view was built without libansilove (Debian's libansilove-dev)";
}

#endif

}  // namespace diz
