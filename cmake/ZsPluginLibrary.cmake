# The shape of a plug-in deliverable library, shared by the plug-in hosts.

# zs_plugin_library(<target> <plug-in type> EXPORTS_MAP <version script>
#                   SOURCES <per-library sources...> DEPS <libraries...>)
# One shared library per plug-in type: the main factory compiled again for
# the type (ZS_PLUGIN_TYPE), hidden visibility, the version script as the
# list of exports, no undefined symbols.
function(zs_plugin_library target type)
  cmake_parse_arguments(ARG "" "EXPORTS_MAP" "SOURCES;DEPS" ${ARGN})
  add_library(${target} SHARED "${CMAKE_SOURCE_DIR}/PluginBasis/Core/createPluginMain.cpp"
                               ${ARG_SOURCES})
  target_compile_definitions(${target} PRIVATE ZS_PLUGIN_TYPE=${type})
  target_compile_options(${target} PRIVATE ${ZS_WARNINGS})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS})
  # A worker that the thread finisher still holds runs the library's code
  # after the host unloaded it: the code stays mapped until the process ends.
  target_link_options(${target} PRIVATE "LINKER:-z,nodelete"
    "LINKER:--version-script=${ARG_EXPORTS_MAP}" "LINKER:--no-undefined")
  set_target_properties(${target} PROPERTIES
    PREFIX "" CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    # The window system's and the COM runtime's libraries lie beside it,
    # in the build as where it is shipped: its RUNPATH names no build
    # folder.
    BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "\$ORIGIN"
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/NativeService"
    LINK_DEPENDS "${ARG_EXPORTS_MAP}")
  zs_program_build_date(${target})
  zs_install_deliverable(${target})
endfunction()

# zs_plugin_library_check(<target> <plug-in type> <export,export,...>)
# The test that the library exports exactly those names, holds its own
# type's factory, refers to no class of another plug-in type (the class
# lists ZS_PLUGIN_CLASSES_<type> and ZS_PLUGIN_CLASSES_ALL) and finds its
# libraries by RUNPATH $ORIGIN alone.
function(zs_plugin_library_check target type exports)
  set(foreign ${ZS_PLUGIN_CLASSES_ALL})
  list(REMOVE_ITEM foreign ${ZS_PLUGIN_CLASSES_${type}})
  list(GET ZS_PLUGIN_CLASSES_${type} 0 own_factory)
  string(REPLACE ";" "," foreign "${foreign}")
  add_test(NAME PluginLibrary.${target}
           COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLIBRARY=$<TARGET_FILE:${target}>
                   -DEXPORTS=${exports} -DOWN=${own_factory} -DFOREIGN=${foreign}
                   -P "${CMAKE_SOURCE_DIR}/cmake/CheckPluginLibrary.cmake")
endfunction()
