# Run by `cmake --install`: writes quarnel.pc, with the prefix relative to
# the .pc file's folder where QUARNEL_PC_PREFIX_FROM_PCFILEDIR gives the way
# there, else the prefix being installed to. Folders the configure gave as
# absolute stay as they are.
if(QUARNEL_PC_PREFIX_FROM_PCFILEDIR STREQUAL "")
  set(QUARNEL_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  set(QUARNEL_PC_PREFIX "\${pcfiledir}/${QUARNEL_PC_PREFIX_FROM_PCFILEDIR}")
endif()
foreach(folder QUARNEL_PC_INCLUDEDIR QUARNEL_PC_MODULEDIR)
  if(NOT IS_ABSOLUTE "${${folder}}")
    set(${folder} "\${prefix}/${${folder}}")
  endif()
endforeach()
configure_file("${QUARNEL_PC_TEMPLATE}" "${QUARNEL_PC_OUTPUT}" @ONLY)
