# The link options of a shipped program: one file to copy onto a BBS machine, and a start
# without loading the C++ runtime. The tool links the C library in too, position-independent
# where the toolchain can: a board's nightly run reads a log of a few thousand lines, and the
# dynamic loader's work was a fifth of such a run. The viewer keeps the shared C library, which
# it needs to load the picture library. The Windows build links everything statically through
# cmake/mingw-w64.cmake; the sanitizers need their shared runtime.
include(CheckCXXSourceCompiles)

function(diz10ova_link_statically target)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" OR WIN32 OR APPLE
      OR DIZ10OVA_SANITIZE OR DIZ10OVA_TSAN)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 link "WHOLE" "" "")
  if(link_WHOLE)
    # -static-pie takes the C++ runtime with it; given -static-libstdc++ as well, GCC 12's
    # programs jump to address 0 at their start. The libraries are built with the compiler's
    # defaults, so the check does too: code that takes an address links so only where those
    # defaults make position-independent code.
    set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
    check_cxx_source_compiles("int x; int main() { int* volatile p = &x; return *p; }"
      DIZ10OVA_STATIC_PIE)
    if(DIZ10OVA_STATIC_PIE)
      target_link_options(${target} PRIVATE -static-pie)
      return()
    endif()
  endif()
  target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
endfunction()
