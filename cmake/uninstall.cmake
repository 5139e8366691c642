# Taking an install back: `cmake --build BUILD --target uninstall` removes the files that the
# last `cmake --install` from that build folder listed in install_manifest.txt, then the folders
# that an install from it made, where nothing else is left in them. A folder that was there
# before stays, empty or not.
#
# Included by the root CMakeLists.txt, which calls diz10ova_uninstall_target before any install
# rule; by the install script, which notes the folders that the install is about to make in
# install_folders.txt beside the manifest; and run by the uninstall target as a script (-P).

# At install time: each of `folders` (under the prefix unless absolute), and each folder between
# it and the prefix, that does not exist yet is added to BUILD_DIR/install_folders.txt.
function(diz10ova_note_made_folders build_dir)
  set(made)
  foreach(folder IN LISTS ARGN)
    if(NOT IS_ABSOLUTE "${folder}")
      set(folder "${CMAKE_INSTALL_PREFIX}/${folder}")
    endif()
    set(folder "$ENV{DESTDIR}${folder}")
    while(NOT EXISTS "${folder}")
      list(APPEND made "${folder}")
      get_filename_component(folder "${folder}" DIRECTORY)
    endwhile()
  endforeach()
  if(made)
    list(REMOVE_DUPLICATES made)
    list(JOIN made "\n" made)
    file(APPEND "${build_dir}/install_folders.txt" "${made}\n")
  endif()
endfunction()

function(diz10ova_uninstall build_dir)
  set(manifest ${build_dir}/install_manifest.txt)
  if(NOT EXISTS ${manifest})
    message(FATAL_ERROR "${manifest} is missing: nothing was installed from this build folder, "
      "or it was taken back already.")
  endif()
  file(STRINGS ${manifest} files)
  foreach(file IN LISTS files)
    if(IS_SYMLINK "${file}" OR EXISTS "${file}")
      message(STATUS "Removing ${file}")
      file(REMOVE "${file}")
    endif()
  endforeach()
  file(REMOVE ${manifest})
  set(folders_file ${build_dir}/install_folders.txt)
  if(NOT EXISTS ${folders_file})
    return()
  endif()
  file(STRINGS ${folders_file} folders)
  # A folder sorts before everything inside it, so in reverse order its contents come first.
  list(REMOVE_DUPLICATES folders)
  list(SORT folders)
  list(REVERSE folders)
  foreach(folder IN LISTS folders)
    if(IS_DIRECTORY "${folder}")
      file(GLOB left LIST_DIRECTORIES true "${folder}/*" "${folder}/.*")
      if(left)
        message(STATUS "Keeping ${folder}: something else is in it")
      else()
        message(STATUS "Removing ${folder}")
        file(REMOVE_RECURSE "${folder}")
      endif()
    endif()
  endforeach()
  file(REMOVE ${folders_file})
endfunction()

# In the build: the uninstall target, and the install rule that notes the folders made. `folders`
# are the install rules' destinations, under the prefix.
function(diz10ova_uninstall_target)
  list(JOIN ARGN "\" \"" folders)
  install(CODE "include(\"${CMAKE_CURRENT_FUNCTION_LIST_FILE}\")
diz10ova_note_made_folders(\"${PROJECT_BINARY_DIR}\" \"${folders}\")")
  add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    COMMENT "Taking back the last install from ${PROJECT_BINARY_DIR}"
    VERBATIM)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  diz10ova_uninstall(${BUILD_DIR})
endif()
