# Run by `cmake --install`: writes quarnel.pc for the prefix being installed
# to. Folders the configure gave as absolute stay as they are.
set(QUARNEL_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
foreach(folder QUARNEL_PC_INCLUDEDIR QUARNEL_PC_MODULEDIR)
  if(NOT IS_ABSOLUTE "${${folder}}")
    set(${folder} "\${prefix}/${${folder}}")
  endif()
endforeach()
configure_file("${QUARNEL_PC_TEMPLATE}" "${QUARNEL_PC_OUTPUT}" @ONLY)
