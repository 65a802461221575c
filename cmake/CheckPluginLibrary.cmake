# cmake -DNM=<nm> -DLIBRARY=<shared library> -DEXPORTS=<a,b,...> -DOWN=<class>
#       -DFOREIGN=<class,class,...> -P CheckPluginLibrary.cmake
# Fails unless the library exports exactly EXPORTS, holds the class OWN,
# refers to none of the classes FOREIGN and has the RUNPATH $ORIGIN alone.
string(REPLACE "," ";" expected "${EXPORTS}")
string(REPLACE "," ";" foreign "${FOREIGN}")

execute_process(COMMAND "${NM}" -D --defined-only --format=just-symbols "${LIBRARY}"
                OUTPUT_VARIABLE exported RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} -D failed on ${LIBRARY}")
endif()
string(REGEX REPLACE "\n$" "" exported "${exported}")
string(REPLACE "\n" ";" exported "${exported}")
list(SORT exported)
list(SORT expected)
if(NOT exported STREQUAL expected)
  message(FATAL_ERROR "${LIBRARY} exports [${exported}], expected [${expected}]")
endif()

execute_process(COMMAND "${NM}" -C "${LIBRARY}" OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
if(NOT symbols MATCHES "[^A-Za-z0-9_]${OWN}::")
  message(FATAL_ERROR "${LIBRARY} does not hold ${OWN}")
endif()
foreach(class IN LISTS foreign)
  if(symbols MATCHES "[^A-Za-z0-9_]${class}[^A-Za-z0-9_]")
    message(FATAL_ERROR "${LIBRARY} refers to ${class}, a class of another plug-in type")
  endif()
endforeach()

include("${CMAKE_CURRENT_LIST_DIR}/CheckRunpath.cmake")
