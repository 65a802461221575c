# Third-party libraries, all from Debian's packages.
find_package(Threads REQUIRED)
find_package(OpenSSL 3.0 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(XERCES REQUIRED IMPORTED_TARGET xerces-c)
# Xerces-C's headers alone: its SAX2 handler interfaces need nothing of the
# library, which only the XML engine (xmlengine/) links.
add_library(zs_xerces_headers INTERFACE)
target_include_directories(zs_xerces_headers INTERFACE ${XERCES_INCLUDE_DIRS})
target_compile_options(zs_xerces_headers INTERFACE ${XERCES_CFLAGS_OTHER})
pkg_check_modules(JSONCPP REQUIRED IMPORTED_TARGET jsoncpp)
pkg_check_modules(PCSCLITE REQUIRED IMPORTED_TARGET libpcsclite)
find_package(PNG REQUIRED)
if(ZS_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(ZS_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# The read-only shared resources (payment samples, schemas) next to the repository.
get_filename_component(ZS_SHARED_DIR "${CMAKE_SOURCE_DIR}/../shared" ABSOLUTE)
