# cmake -DLIBRARY=<shared library> -P CheckRunpath.cmake
# Fails unless the library finds its libraries by RUNPATH $ORIGIN alone: what
# is shipped names no build folder.
file(READ_ELF "${LIBRARY}" RUNPATH runpath RPATH rpath CAPTURE_ERROR elf_error)
if(elf_error)
  message(FATAL_ERROR "cannot read the ELF header of ${LIBRARY}: ${elf_error}")
endif()
if(NOT runpath STREQUAL "$ORIGIN" OR rpath)
  message(FATAL_ERROR "${LIBRARY} has RUNPATH [${runpath}] and RPATH [${rpath}], expected RUNPATH [$ORIGIN] alone")
endif()
