# Turns QUARNEL_TESTS and QUARNEL_HOST into ON or OFF for this configure.
# AUTO is settled again on every configure, so installing a library later and
# configuring again picks it up.

# The tests of a Windows build are its own test hosts, run under Wine; they
# need no GoogleTest. Inside another project, the tests stay out unless asked.
if(QUARNEL_TESTS STREQUAL "AUTO")
  if(NOT PROJECT_IS_TOP_LEVEL)
    set(QUARNEL_TESTS OFF)
  elseif(WIN32)
    set(QUARNEL_TESTS ON)
  else()
    find_package(GTest QUIET)
    set(QUARNEL_TESTS ${GTest_FOUND})
  endif()
  if(NOT QUARNEL_TESTS AND PROJECT_IS_TOP_LEVEL)
    message(STATUS "quarnel: no GoogleTest found, so the tests are left out")
  endif()
endif()

# The tool is a Linux program; Windows hosts load the DLL themselves.
if(QUARNEL_HOST STREQUAL "AUTO")
  if(WIN32)
    set(QUARNEL_HOST OFF)
  else()
    find_package(assimp QUIET)
    find_package(CLI11 QUIET)
    find_package(nlohmann_json 3 QUIET)
    find_package(PkgConfig QUIET)
    if(PkgConfig_FOUND)
      pkg_check_modules(GMPXX QUIET gmpxx)
    endif()
    if(assimp_FOUND AND CLI11_FOUND AND nlohmann_json_FOUND AND GMPXX_FOUND)
      set(QUARNEL_HOST ON)
    else()
      set(QUARNEL_HOST OFF)
      message(STATUS "quarnel: the export tool quarnel-export needs Assimp, CLI11, nlohmann-json and "
                     "GMP (gmpxx); without all of them it is left out")
    endif()
  endif()
endif()
