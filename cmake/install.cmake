# Where `cmake --install` puts things on Linux, after the GNU conventions:
#
#   bin/quarnel-export                the export tool (installed by host/)
#   lib/quarnel/quarnel.so            the module: a plug-in that hosts load by
#                                     path, so not on the linker's path
#   include/quarnel.h                 the interface a host compiles against
#   lib/pkgconfig/quarnel.pc          the include path, and the module's
#                                     folder as the variable moduledir, both
#                                     found from the .pc file's own folder
#   share/doc/quarnel/                README.md and LICENSE
include(GNUInstallDirs)

set(QUARNEL_INSTALL_MODULEDIR ${CMAKE_INSTALL_LIBDIR}/quarnel)

# The tool finds the module by this path from its own folder, learnt at run
# time, so that an installed prefix works wherever it is moved. Computed from
# the configured folders, so that other GNUInstallDirs choices (lib64, a
# multiarch libdir) work too.
file(RELATIVE_PATH QUARNEL_MODULEDIR_FROM_BINDIR
  ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/quarnel)

install(TARGETS quarnel LIBRARY DESTINATION ${QUARNEL_INSTALL_MODULEDIR})
install(FILES include/quarnel.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The .pc file finds the prefix from its own folder (pkg-config's
# ${pcfiledir}), so that it follows a moved prefix as the tool does. A libdir
# configured as absolute has no place relative to the prefix; the .pc file
# then names the prefix installed to, which is known only when installing
# (`cmake --install --prefix`).
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(QUARNEL_PREFIX_FROM_PCFILEDIR "")
else()
  # From the libdir itself: lib/pkgconfig gives ../.., a multiarch
  # lib/x86_64-linux-gnu/pkgconfig ../../..
  file(RELATIVE_PATH QUARNEL_PREFIX_FROM_PCFILEDIR
    ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
  # CMake gives a path to an enclosing folder with a trailing slash.
  string(REGEX REPLACE "/+$" "" QUARNEL_PREFIX_FROM_PCFILEDIR "${QUARNEL_PREFIX_FROM_PCFILEDIR}")
endif()

# Writes quarnel.pc into the build folder when installing. With an empty
# `prefix_from_pcfiledir` the file names the prefix installed to. Further
# arguments go to install() (COMPONENT, EXCLUDE_FROM_ALL).
function(quarnel_write_pkg_config_when_installing output prefix_from_pcfiledir)
  install(CODE "
    set(QUARNEL_PC_PREFIX_FROM_PCFILEDIR [[${prefix_from_pcfiledir}]])
    set(QUARNEL_PC_INCLUDEDIR [[${CMAKE_INSTALL_INCLUDEDIR}]])
    set(QUARNEL_PC_MODULEDIR [[${QUARNEL_INSTALL_MODULEDIR}]])
    set(QUARNEL_PC_VERSION [[${PROJECT_VERSION}]])
    set(QUARNEL_PC_TEMPLATE [[${PROJECT_SOURCE_DIR}/packaging/quarnel.pc.in]])
    set(QUARNEL_PC_OUTPUT [[${output}]])
    include([[${PROJECT_SOURCE_DIR}/cmake/write-pkg-config.cmake]])
  " ${ARGN})
endfunction()

# A plain install's; the Debian package has its own (debian-package.cmake).
quarnel_write_pkg_config_when_installing(
  ${PROJECT_BINARY_DIR}/pkgconfig/quarnel.pc "${QUARNEL_PREFIX_FROM_PCFILEDIR}" COMPONENT pkgconfig)
install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/quarnel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT pkgconfig)
