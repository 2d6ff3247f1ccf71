# ctest tests that run Windows programs under Wine, for the cross build.
#
#   mapkod_wine_gtest(TARGET)     the GoogleTest binary TARGET, run once for all
#                                 its tests (every Wine start costs a second or more)
#   mapkod_wine_script(SCRIPT)    a bash script driving .exe files (through
#                                 tests/e2e_win/lib.sh); runs alone, like the
#                                 Linux end-to-end tests
#
# All of them share the build tree's Wine prefix (made on first use) and are
# labelled "wine"; a last test stops that prefix's Wine processes. Without
# Wine they are skipped, or fail under CI.
get_filename_component(MAPKOD_ROOT_DIR ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(MAPKOD_WINE_DIR ${MAPKOD_ROOT_DIR}/tests/e2e_win)
set(MAPKOD_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
# The Linux build whose sample generator and program the end-to-end tests use
# to make data and the results mapkod.exe must match (`make test-windows`
# builds them first).
set(MAPKOD_LINUX_BUILD ${MAPKOD_ROOT_DIR}/build CACHE PATH "Linux build tree the Windows end-to-end tests compare with")

function(_mapkod_wine_common test)
  get_property(stop GLOBAL PROPERTY MAPKOD_WINE_STOP_ADDED)
  if(NOT stop)
    set_property(GLOBAL PROPERTY MAPKOD_WINE_STOP_ADDED TRUE)
    add_test(NAME wine_stop COMMAND ${MAPKOD_WINE_DIR}/wine-run --prefix ${MAPKOD_WINE_PREFIX} --stop)
    set_tests_properties(wine_stop PROPERTIES LABELS wine FIXTURES_CLEANUP wine SKIP_RETURN_CODE 77)
  endif()
  # The first test to start Wine also makes the prefix, which may take a minute.
  set_tests_properties(${test} PROPERTIES LABELS wine FIXTURES_REQUIRED wine SKIP_RETURN_CODE 77 TIMEOUT 300)
endfunction()

function(mapkod_wine_gtest target)
  add_test(NAME ${target}
           COMMAND ${MAPKOD_WINE_DIR}/wine-gtest --prefix ${MAPKOD_WINE_PREFIX} $<TARGET_FILE:${target}>
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  _mapkod_wine_common(${target})
endfunction()

# ARGN: NAME=VALUE pairs for the script's environment, such as the .exe paths.
function(mapkod_wine_script script)
  get_filename_component(name ${script} NAME_WE)
  add_test(NAME e2e_win_${name} COMMAND bash ${script})
  _mapkod_wine_common(e2e_win_${name})
  set_tests_properties(e2e_win_${name} PROPERTIES RUN_SERIAL TRUE
    ENVIRONMENT "MAPKOD_SOURCE_DIR=${MAPKOD_ROOT_DIR};MAPKOD_BINARY_DIR=${CMAKE_BINARY_DIR};MAPKOD_BIN=${CMAKE_BINARY_DIR}/mapkod.exe;MAPKOD_LINUX_BUILD=${MAPKOD_LINUX_BUILD};WINEPREFIX=${MAPKOD_WINE_PREFIX};${ARGN}")
endfunction()
