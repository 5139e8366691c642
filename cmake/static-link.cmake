# The link options of a shipped program: one file to copy onto a BBS machine, and a start
# without loading the C++ runtime. The Windows build links everything statically through
# cmake/mingw-w64.cmake; the sanitizers need their shared runtime.
function(diz10ova_link_statically target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT WIN32 AND NOT APPLE
      AND NOT DIZ10OVA_SANITIZE AND NOT DIZ10OVA_TSAN)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
