# Every target of the project is held to the same warnings; the module's own
# code also to conversion warnings. They fail the build only where the
# project's own people build (the presets and CI turn the option on): a user
# with a newer or older compiler than ours still gets a build.
option(QUARNEL_WARNINGS_AS_ERRORS "Fail the build on any compiler warning" OFF)

function(quarnel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow)
  # GCC 12 at -O3 reports overlapping copies inside libstdc++'s own string
  # concatenation (GCC bug 105329), where none can happen.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(QUARNEL_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

function(quarnel_strict_warnings target)
  quarnel_warnings(${target})
  target_compile_options(${target} PRIVATE -Wconversion -Wsign-conversion)
endfunction()
