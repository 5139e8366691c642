# A program's manual page: made from man/<program>.1.in, or man/<program>.1 when it names no
# paths, gzipped where gzip is found (Debian wants manual pages compressed; -n keeps the time
# stamp out, so a rebuild is identical), and installed to man1.
#
# The page names the installed paths, so the build tree's page is made for the prefix
# configured, and the install step makes it again for the prefix it installs to
# (`cmake --install build --prefix P`). Only these names are replaced: configure_file would
# take the bulletin's @-codes (@PON@, ...) for variables too.
#   @PROJECT_VERSION@        the version
#   @DIZ10OVA_BIN_DIR@       where the programs are installed
#   @DIZ10OVA_DOC_DIR@       where the README and the licence are installed
#   @DIZ10OVA_EXAMPLES_DIR@  where the example files are installed
#
# This file is included by the build and by the install script, which calls
# diz10ova_install_man_page.

find_program(DIZ10OVA_GZIP gzip)

# Writes `output` from `source` for the programs in `bin_dir` and the documents in `doc_dir`,
# only when its text changed, so that the compressed page is not made again on every run.
function(diz10ova_fill_man_page source output bin_dir doc_dir version)
  file(READ ${source} text)
  set(values PROJECT_VERSION "${version}" DIZ10OVA_BIN_DIR "${bin_dir}" DIZ10OVA_DOC_DIR "${doc_dir}"
    DIZ10OVA_EXAMPLES_DIR "${doc_dir}/examples")
  while(values)
    list(POP_FRONT values name value)
    string(REPLACE "@${name}@" "${value}" text "${text}")
  endwhile()
  if(EXISTS ${output})
    file(READ ${output} old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE ${output} "${text}")
endfunction()

# At install time: the page for the prefix installed to, into `man_dir` under it.
function(diz10ova_install_man_page source staged bin_dir doc_dir man_dir version gzip)
  foreach(dir bin_dir doc_dir man_dir)
    if(NOT IS_ABSOLUTE "${${dir}}")
      set(${dir} "${CMAKE_INSTALL_PREFIX}/${${dir}}")
    endif()
  endforeach()
  diz10ova_fill_man_page(${source} ${staged} ${bin_dir} ${doc_dir} ${version})
  if(gzip)
    execute_process(COMMAND ${gzip} -9 -n -c ${staged} OUTPUT_FILE ${staged}.gz
      COMMAND_ERROR_IS_FATAL ANY)
    set(staged ${staged}.gz)
  endif()
  file(INSTALL DESTINATION ${man_dir} TYPE FILE FILES ${staged})
  # file(INSTALL) lists what it installed for install_manifest.txt in this function's scope.
  set(CMAKE_INSTALL_MANIFEST_FILES ${CMAKE_INSTALL_MANIFEST_FILES} PARENT_SCOPE)
endfunction()

# The page of `program`, a target: built with it, so that building only the program still
# leaves everything that the install step copies.
function(diz10ova_man_page program)
  set(source ${PROJECT_SOURCE_DIR}/man/${program}.1.in)
  if(NOT EXISTS ${source})
    set(source ${PROJECT_SOURCE_DIR}/man/${program}.1)
  endif()
  set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
  diz10ova_fill_man_page(${source} ${page} ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DOCDIR}
    ${PROJECT_VERSION})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  if(DIZ10OVA_GZIP)
    string(MAKE_C_IDENTIFIER ${program}_man man_target)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${DIZ10OVA_GZIP} -9 -n -c ${page} > ${page}.gz
      DEPENDS ${page}
      VERBATIM)
    add_custom_target(${man_target} ALL DEPENDS ${page}.gz)
    add_dependencies(${program} ${man_target})
  endif()
  install(CODE "include(\"${CMAKE_CURRENT_FUNCTION_LIST_FILE}\")
diz10ova_install_man_page(\"${source}\" \"${PROJECT_BINARY_DIR}/man/installed/${program}.1\"
  \"${CMAKE_INSTALL_BINDIR}\" \"${CMAKE_INSTALL_DOCDIR}\" \"${CMAKE_INSTALL_MANDIR}/man1\" \"${PROJECT_VERSION}\"
  \"${DIZ10OVA_GZIP}\")")
endfunction()
