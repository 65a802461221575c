# Helpers shared by the folder CMakeLists.

# Warnings for our own code; warnings are errors.
set(ZS_WARNINGS -Wall -Wextra -Werror -Wno-unused-parameter
    -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wold-style-cast)
# g++ 12 reports std::string copies inlined at -O2/-O3 as overlapping memcpy
# calls (-Wrestrict), a false positive of that compiler version.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND ZS_WARNINGS -Wno-restrict)
endif()

# zs_include_root(<target> <prefix> <folder>)
# Gives <target> (and what links it) an include root of its own in the build
# tree holding only <prefix>, a link to <folder>: headers are then included as
# "<prefix>/X.h" and nothing else beside <folder> is found through it.
function(zs_include_root name prefix folder)
  set(include_root "${CMAKE_BINARY_DIR}/include/${name}")
  file(MAKE_DIRECTORY "${include_root}")
  file(CREATE_LINK "${folder}" "${include_root}/${prefix}" SYMBOLIC)
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${name} INTERFACE "${include_root}")
  else()
    target_include_directories(${name} PUBLIC "${include_root}")
  endif()
endfunction()

# zs_library(<target> <source-root> [PREFIX <name>] [DEPS ...] [PUBLIC_DEPS ...])
# A static library of every .cpp under <source-root>; headers are included
# relative to <source-root>, or as "<name>/X.h" with PREFIX.
function(zs_library name root)
  cmake_parse_arguments(ARG "" "PREFIX" "DEPS;PUBLIC_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${root}/*.cpp" "${root}/*.c")
  if(NOT srcs)
    # Nothing built here yet: headers only.
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_DEPS} ${ARG_DEPS})
  else()
    add_library(${name} STATIC ${srcs})
    target_compile_options(${name} PRIVATE ${ZS_WARNINGS})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_DEPS})
  endif()
  if(ARG_PREFIX)
    zs_include_root(${name} "${ARG_PREFIX}" "${root}")
  elseif(srcs)
    target_include_directories(${name} PUBLIC "${root}")
  else()
    target_include_directories(${name} INTERFACE "${root}")
  endif()
endfunction()

# zs_test_support(<target> <folder> [DEPS ...])
# The test support of one layer: a static library of every .cpp under
# <folder>, whose headers are included as "support/X.h". A layer's support
# links the support of the layers below it and nothing above.
function(zs_test_support name folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${folder}/*.cpp")
  add_library(${name} STATIC ${srcs} ${ARG_UNPARSED_ARGUMENTS})
  zs_include_root(${name} support "${folder}")
  target_compile_options(${name} PRIVATE ${ZS_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

set(ZS_TEST_PRECOMPILED_HEADERS
    <gmock/gmock.h> <gtest/gtest.h> <algorithm> <filesystem> <functional> <map> <memory>
    <string> <string_view> <vector>)

# zs_test(<target> <folder> DEPS ...)
# One GoogleTest executable of every .cpp under <folder>, registered with CTest.
# DEPS name the library under test and the test support of its layer.
function(zs_test name folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${folder}/*.cpp")
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_compile_options(${name} PRIVATE ${ZS_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  # GoogleTest's headers and the heavy standard headers dominate the
  # compile time of a test source; each suite compiles them once.
  target_precompile_headers(${name} PRIVATE ${ZS_TEST_PRECOMPILED_HEADERS})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "ZS_SHARED_DIR=${ZS_SHARED_DIR}")
endfunction()

# Gives a deliverable the time of its own link as its build date: right
# before each link a fresh object defines zs_program_build_date, which
# overrides the library's compile-time fallback. The object is not a tracked
# input, so it never makes an up-to-date program link again.
function(zs_program_build_date target)
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_build_date")
  file(MAKE_DIRECTORY "${dir}")
  set(source "${dir}/build_date.c")
  set(object "${dir}/build_date.o")
  if(NOT EXISTS "${object}")
    file(WRITE "${source}" "const char zs_program_build_date[] = \"1970-01-01 00:00:00\";\n")
    execute_process(COMMAND ${CMAKE_C_COMPILER} -fPIC -c "${source}" -o "${object}"
                    RESULT_VARIABLE result)
    if(result)
      message(FATAL_ERROR "cannot compile the build date of ${target}")
    endif()
  endif()
  add_custom_command(TARGET ${target} PRE_LINK
    COMMAND ${CMAKE_COMMAND} -DOUT=${source} -P "${CMAKE_SOURCE_DIR}/cmake/ProgramBuildDate.cmake"
    COMMAND ${CMAKE_C_COMPILER} -fPIC -c "${source}" -o "${object}"
    VERBATIM)
  target_link_options(${target} PRIVATE "${object}")
endfunction()

# zs_install_deliverable(<target>...)
# Installs shipped programs and libraries into one folder, lib/zantrel-sign
# below the prefix, where they find each other through their RUNPATH
# "$ORIGIN" (the install writes each target's INSTALL_RPATH; the build
# folder never reaches an installed file).
set(ZS_INSTALL_DIR "lib/zantrel-sign")
function(zs_install_deliverable)
  install(TARGETS ${ARGN}
          RUNTIME DESTINATION "${ZS_INSTALL_DIR}"
          LIBRARY DESTINATION "${ZS_INSTALL_DIR}")
endfunction()

# zs_origin_runpath(<target>)
# The target finds the libraries shipped beside it by RUNPATH $ORIGIN alone,
# in the build as where it is installed, and a test checks that it names no
# build folder.
function(zs_origin_runpath target)
  set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "\$ORIGIN")
  if(ZS_BUILD_TESTS)
    add_test(NAME Runpath.${target}
             COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:${target}>
                     -P "${CMAKE_SOURCE_DIR}/cmake/CheckRunpath.cmake")
  endif()
endfunction()
