# Where `cmake --install` puts things on Linux, after the GNU conventions:
#
#   bin/quarnel-export                the export tool (installed by host/)
#   lib/quarnel/quarnel.so            the module: a plug-in that hosts load by
#                                     path, so not on the linker's path
#   include/quarnel.h                 the interface a host compiles against
#   lib/pkgconfig/quarnel.pc          the include path, and the module's
#                                     folder as the variable moduledir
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

# The .pc file names the prefix the files are installed to, which is known
# only when installing (`cmake --install --prefix`, or the package's /usr).
install(CODE "
  set(QUARNEL_PC_INCLUDEDIR [[${CMAKE_INSTALL_INCLUDEDIR}]])
  set(QUARNEL_PC_MODULEDIR [[${QUARNEL_INSTALL_MODULEDIR}]])
  set(QUARNEL_PC_VERSION [[${PROJECT_VERSION}]])
  set(QUARNEL_PC_TEMPLATE [[${PROJECT_SOURCE_DIR}/packaging/quarnel.pc.in]])
  set(QUARNEL_PC_OUTPUT [[${PROJECT_BINARY_DIR}/pkgconfig/quarnel.pc]])
  include([[${PROJECT_SOURCE_DIR}/cmake/write-pkg-config.cmake]])
")
install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/quarnel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
