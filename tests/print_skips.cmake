# Run by ctest after the tests (CTestCustom.cmake in the build folder): prints the reason of
# every test that skipped, from the files the skips left in DIR, and removes them.
#   cmake -DDIR=<folder> -P print_skips.cmake
file(GLOB reasons "${DIR}/*.txt")
if(reasons)
  list(SORT reasons)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "Why tests were skipped:")
  foreach(file IN LISTS reasons)
    file(READ "${file}" reason)
    string(STRIP "${reason}" reason)
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "  ${reason}")
  endforeach()
endif()
file(REMOVE_RECURSE "${DIR}")
