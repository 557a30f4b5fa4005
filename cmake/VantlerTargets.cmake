# The shapes of target the project builds, kept in one place.

# How an add-on is linked, which the installed VantlerAddon package shares.
include("${PROJECT_SOURCE_DIR}/addons/kit/VantlerAddonModule.cmake")

# vantler_kit_library(NAME SOURCES ... DEPENDS ...)
# A static kit library whose public headers live in include/ beside its
# sources. Position-independent, so an add-on can link it.
function(vantler_kit_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/include"
                                     PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
endfunction()

# vantler_addon(NAME OUTPUT_DIRECTORY dir SOURCES ... DEPENDS ... [OWN_EXPORTS])
# A monitor add-on: a loadable module whose file name is exactly NAME (no
# prefix, no suffix) and which exports nothing but GetInfoClass and the
# contract version. A test fixture that exports other symbols on purpose
# says OWN_EXPORTS.
function(vantler_addon name)
  cmake_parse_arguments(ARG "OWN_EXPORTS" "OUTPUT_DIRECTORY" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY "${ARG_OUTPUT_DIRECTORY}")
  set(exports "${PROJECT_SOURCE_DIR}/addons/kit/exports.map")
  if(ARG_OWN_EXPORTS)
    set(exports "")
  endif()
  vantler_addon_module(${name} EXPORTS_MAP "${exports}")
  target_link_libraries(${name} PRIVATE vantler_contract ${ARG_DEPENDS})
endfunction()

# vantler_test(NAME SOURCES ... DEPENDS ... [LABELS ...] [ENVIRONMENT VAR=value ...] [PRESENTS])
# A GoogleTest program in the tests folder of the build tree, beside the
# add-on folder the tests load from. Label "threads" marks tests that also
# run under ThreadSanitizer.
function(vantler_test name)
  cmake_parse_arguments(ARG "PRESENTS" "" "SOURCES;DEPENDS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${VANTLER_TEST_DIR}")
  if(TARGET vantler_test_addons)
    add_dependencies(${name} vantler_test_addons)
  endif()
  # The environment reaches each test through `env` as the test launcher:
  # gtest_discover_tests flattens list-valued PROPERTIES, so ENVIRONMENT
  # would lose all but its first entry there.
  # The program's state folder is the build's own, never the user's: no
  # test reads or writes the user's session or name lists.
  set(launcher env ${VANTLER_SANITIZER_ENVIRONMENT} "XDG_STATE_HOME=${VANTLER_TEST_DIR}/state"
               ${ARG_ENVIRONMENT})
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
  list(LENGTH ARG_LABELS labelCount)
  if(labelCount GREATER 1)
    message(FATAL_ERROR "vantler_test(${name}): one label at most")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY "${VANTLER_TEST_DIR}"
    PROPERTIES LABELS "${ARG_LABELS}")
  # PRESENTS: tests whose windows present on the headless display run once
  # more, all in one process, under ThreadSanitizer, with the window threads
  # presenting themselves as they do on the X11 back-end.
  if(ARG_PRESENTS AND VANTLER_SANITIZER STREQUAL "thread")
    add_test(NAME ${name}.PresentingFromWindowThreads
      COMMAND ${launcher} VANTLER_TEST_PRESENTS_FROM_WINDOW_THREADS=1 $<TARGET_FILE:${name}>
      WORKING_DIRECTORY "${VANTLER_TEST_DIR}")
    set_tests_properties(${name}.PresentingFromWindowThreads PROPERTIES LABELS threads)
  endif()
endfunction()

# vantler_benchmark(NAME SOURCES ... DEPENDS ...)
# Benchmarks sit beside the program, so add-ons load from the real add-on folder.
function(vantler_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
endfunction()
