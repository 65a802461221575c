# Helpers shared by the folder CMakeLists.

# Warnings for our own code; warnings are errors.
set(ZS_WARNINGS -Wall -Wextra -Werror -Wno-unused-parameter)
# g++ 12 reports std::string copies inlined at -O2/-O3 as overlapping memcpy
# calls (-Wrestrict), a false positive of that compiler version.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND ZS_WARNINGS -Wno-restrict)
endif()

# zs_library(<target> <source-root> [DEPS ...] [PUBLIC_DEPS ...])
# A static library of every .cpp under <source-root>; headers are included
# relative to <source-root>.
function(zs_library name root)
  cmake_parse_arguments(ARG "" "" "DEPS;PUBLIC_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${root}/*.cpp" "${root}/*.c")
  if(NOT srcs)
    # Nothing built here yet: headers only.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${root}")
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_DEPS} ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC "${root}")
  target_compile_options(${name} PRIVATE ${ZS_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_DEPS})
endfunction()

# zs_test(<target> <folder> DEPS ...)
# One GoogleTest executable of every .cpp under <folder>, registered with CTest.
function(zs_test name folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${folder}/*.cpp")
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_compile_options(${name} PRIVATE ${ZS_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} zs_test_support GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "ZS_SHARED_DIR=${ZS_SHARED_DIR}")
endfunction()
