# cmake -DROOT=<PluginBasis folder> -P CheckModeRoads.cmake
# Fails when a folder of one mode road includes another road's folder, or a
# folder below the roads includes a road. The roads are the chip card
# (CardMain/ and CardModes/), the key file (SoftModes/) and the certificate
# store (SystemStoreModes/); what several of them share, the upload steps
# among it, lives in ModeSteps/ or lower, where every road sees it. Only the
# mode table (Core/ModeTable.h) names the modes of every road.
cmake_policy(VERSION 3.25)
set(roads CardMain=card CardModes=card SoftModes=keyfile SystemStoreModes=certstore)
set(allowed_everywhere Core/ModeTable.h)

function(road_of folder out)
  set(road "")
  foreach(entry IN LISTS roads)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 name)
    list(GET pair 1 kind)
    if(folder STREQUAL name)
      set(road "${kind}")
    endif()
  endforeach()
  set(${out} "${road}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/*.cpp" "${ROOT}/*.h")
list(SORT files)
set(faults)
foreach(file IN LISTS files)
  if(file IN_LIST allowed_everywhere)
    continue()
  endif()
  string(REGEX REPLACE "/.*" "" folder "${file}")
  road_of("${folder}" own_road)
  file(STRINGS "${ROOT}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[^\"/]+/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"/]+)/.*" "\\1" included_folder "${line}")
    road_of("${included_folder}" included_road)
    if(included_road AND NOT included_road STREQUAL own_road)
      string(STRIP "${line}" line)
      list(APPEND faults "${file}: ${line}")
    endif()
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "A folder includes another road's folder (move the shared step to "
                      "ModeSteps/ or Core/):\n  ${text}")
endif()
