# The package a user installs: a zip holding the 32-bit quarnel.dll (the
# product), the 64-bit one in x64/, the public header, the install note and
# the licence (as .txt, which Windows opens).
# The 32-bit build makes it with its `package` target; it cross-builds the
# 64-bit module in a folder of its own for that.
if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
  return()
endif()

include(ExternalProject)
set(QUARNEL_DLL64_DIR ${CMAKE_BINARY_DIR}/dll64)
ExternalProject_Add(quarnel_dll64
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${QUARNEL_DLL64_DIR}
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-x86_64.cmake
    -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    -DQUARNEL_TESTS=OFF
    -DQUARNEL_WARNINGS_AS_ERRORS=${QUARNEL_WARNINGS_AS_ERRORS}
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target quarnel
  BUILD_BYPRODUCTS ${QUARNEL_DLL64_DIR}/quarnel.dll
  BUILD_ALWAYS ON
  INSTALL_COMMAND "")

install(TARGETS quarnel LIBRARY DESTINATION . COMPONENT plugin)
install(FILES ${QUARNEL_DLL64_DIR}/quarnel.dll DESTINATION x64 COMPONENT plugin)
install(FILES ${PROJECT_SOURCE_DIR}/include/quarnel.h DESTINATION include COMPONENT plugin)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/INSTALL.txt DESTINATION . COMPONENT plugin)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt COMPONENT plugin)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME quarnel)
set(CPACK_PACKAGE_FILE_NAME quarnel-${PROJECT_VERSION}-windows)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};quarnel;plugin;/")
include(CPack)
