# Checks that an add-on exports GetInfoClass, and the contract version when
# it is built with the add-on kit, and nothing else, and holds no unique
# symbols, which would keep it loaded after unload_add_on.
#   cmake -DREADELF=readelf -DADDON=path [-DWITHOUT_KIT=ON] -P CheckExports.cmake
execute_process(COMMAND "${READELF}" --dyn-syms --wide "${ADDON}"
                OUTPUT_VARIABLE table RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot read the symbols of ${ADDON}")
endif()

set(exported)
string(REGEX MATCHALL "[^\n]+" rows "${table}")
foreach(row IN LISTS rows)
  # Num: Value Size Type Bind Vis Ndx Name
  if(row MATCHES "^ *[0-9]+: +[0-9a-f]+ +[0-9]+ +[A-Z_]+ +([A-Z_]+) +[A-Z_]+ +([A-Z0-9_]+) +([^ ]+)")
    if(CMAKE_MATCH_1 STREQUAL "UNIQUE")
      message(FATAL_ERROR "${ADDON} holds the unique symbol ${CMAKE_MATCH_3}")
    endif()
    if(NOT CMAKE_MATCH_2 STREQUAL "UND" AND NOT CMAKE_MATCH_1 STREQUAL "LOCAL")
      list(APPEND exported "${CMAKE_MATCH_3}")
    endif()
  endif()
endforeach()
set(expected GetInfoClass)
if(NOT WITHOUT_KIT)
  list(APPEND expected vantler_addon_api_version)
endif()
list(SORT exported)
if(NOT exported STREQUAL expected)
  message(FATAL_ERROR "${ADDON} exports \"${exported}\", not \"${expected}\"")
endif()
