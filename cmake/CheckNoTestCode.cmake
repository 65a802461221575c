# cmake -DNM=<nm> -DFILES=<file,file,...> -P CheckNoTestCode.cmake
# Fails when a program or library holds a symbol of test code: GoogleTest,
# the test support (ZsTest, the scripted and recording stand-ins) or the test
# mode.
string(REPLACE "," ";" files "${FILES}")
set(test_code "(testing::|ZsTest|Scripted[A-Z][A-Za-z]*|Recording[A-Z][A-Za-z]*|TestMode)")
foreach(file IN LISTS files)
  execute_process(COMMAND "${NM}" -C "${file}" OUTPUT_VARIABLE symbols ERROR_QUIET
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${file}")
  endif()
  string(REGEX MATCHALL "[^\n]*${test_code}[^\n]*" found "${symbols}")
  if(found)
    list(GET found 0 first)
    message(FATAL_ERROR "${file} holds test code: ${first}")
  endif()
endforeach()
