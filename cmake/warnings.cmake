# Warnings are errors in every target of the project; the module's own code
# is also held to conversion warnings.
function(quarnel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Werror)
endfunction()

function(quarnel_strict_warnings target)
  quarnel_warnings(${target})
  target_compile_options(${target} PRIVATE -Wconversion -Wsign-conversion)
endfunction()
