# The Debian package (`cmake --build BUILD --target package`): everything
# `cmake --install` puts in place, under /usr, with Debian's copyright file.
# Its dependencies come from the binaries themselves (dpkg-shlibdeps, from
# dpkg-dev), so they follow whatever the tool and the module link against.

# Debian wants the licence as /usr/share/doc/quarnel/copyright; a plain
# `cmake --install` has it as LICENSE already and leaves this out.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright
  COMPONENT debian EXCLUDE_FROM_ALL)

# What a package manager installs never moves: the package's .pc file names
# /usr, as Debian's own do, so that pkg-config answers with plain paths and
# leaves -I/usr/include, the compiler's own, out of the flags. A plain
# install's relocatable one is not in the package.
quarnel_write_pkg_config_when_installing(${PROJECT_BINARY_DIR}/pkgconfig/debian/quarnel.pc ""
  COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/debian/quarnel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarnel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the quarnel developers")
set(CPACK_PACKAGE_CONTACT "the quarnel developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "RWX (RenderWare script) export plug-in and export tool")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "quarnel is an export plug-in that saves a model as an RWX file. A modelling
application loads the module /usr/lib/quarnel/quarnel.so and drives it through
the C interface in /usr/include/quarnel.h (pkg-config quarnel).
.
quarnel-export turns ordinary mesh files (OBJ, STL, PLY, glTF, FBX, 3DS and
every other format Assimp reads) into RWX through the same module.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The tool's --preview loads Mesa's EGL and OpenGL ES when a picture is asked
# for, and draws its caption in DejaVu Sans: nothing that dpkg-shlibdeps can
# see, and nothing an export needs.
if(TARGET quarnel_preview)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libegl1, libgles2, libegl-mesa0, libgl1-mesa-dri, fonts-dejavu-core")
endif()
set(CPACK_STRIP_FILES ON)
# Installed to /usr under DESTDIR, so that the .pc file is written for /usr
# rather than for the staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
# Every component a plain install has but its .pc file, and Debian's
# copyright file and .pc file.
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${PROJECT_BINARY_DIR};quarnel;Unspecified;/"
  "${PROJECT_BINARY_DIR};quarnel;debian;/")
include(CPack)
