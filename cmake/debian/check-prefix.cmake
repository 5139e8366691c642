# Read by cpack for each generator: the .deb installs under /usr, so the manual page in it must
# have been made for /usr too.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_DIZ10OVA_CONFIGURED_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "The Debian package installs under /usr, but this build was configured "
    "for ${CPACK_DIZ10OVA_CONFIGURED_PREFIX}, and its manual page names that prefix's paths. "
    "Configure a build with -DCMAKE_INSTALL_PREFIX=/usr for the package.")
endif()
