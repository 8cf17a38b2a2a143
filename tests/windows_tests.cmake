# windows_tests.cmake: the tests of the Windows build, run under Wine.

# Under Wine the Unix root is a drive of its own; the tests reach the sources through it.
execute_process(COMMAND winepath -w ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE VELTRA_WINE_SOURCE_DIR
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT VELTRA_WINE_SOURCE_DIR)
  set(VELTRA_WINE_SOURCE_DIR "Z:${PROJECT_SOURCE_DIR}")
endif()
string(REPLACE "\\" "/" VELTRA_WINE_SOURCE_DIR "${VELTRA_WINE_SOURCE_DIR}")
target_compile_definitions(veltra_tests PRIVATE VELTRA_SOURCE_DIR="${VELTRA_WINE_SOURCE_DIR}")
target_link_libraries(veltra_test_support PUBLIC user32)

# Wine starts each process slowly, so the suite runs as a few shards rather than one process
# a test (the death tests still start their own).
set(VELTRA_WINDOWS_SHARDS 4)
math(EXPR last_shard "${VELTRA_WINDOWS_SHARDS} - 1")
foreach(shard RANGE ${last_shard})
  add_test(NAME WindowsSuite.Shard${shard} COMMAND veltra_tests)
  set_tests_properties(WindowsSuite.Shard${shard} PROPERTIES TIMEOUT 900 ENVIRONMENT
    "GTEST_TOTAL_SHARDS=${VELTRA_WINDOWS_SHARDS};GTEST_SHARD_INDEX=${shard};WINEDEBUG=-all")
endforeach()
set_tests_properties(CHostSeesOnlyThePublicHeader StaticHostLoadsBeforeMainAndKeepsTheDictionary
                     PROPERTIES ENVIRONMENT WINEDEBUG=-all)

add_test(NAME DllExportsExactlyTheNineteenFunctionsByBareName
         COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:veltra>
                 -DIMPORT_LIBRARY=$<TARGET_LINKER_FILE:veltra> -DOBJDUMP=${CMAKE_OBJDUMP}
                 -DNM=${CMAKE_NM} -DEXPECTED=${PROJECT_SOURCE_DIR}/src/interface/veltra.def
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/dll_exports.cmake)

# The same tour host built for Linux and for Windows, on copies of one dictionary: both print
# the same and write the same Veltra.idx, Veltra.txt and tree drawing, byte for byte.
set(VELTRA_NATIVE_BUILD "" CACHE PATH "A Linux build of the same sources, to compare with")
set(VELTRA_DICTIONARY "" CACHE PATH
    "Dictionary folder for the comparison (default: the Linux build's data/sample)")
if(VELTRA_NATIVE_BUILD)
  set(dictionary ${VELTRA_DICTIONARY})
  if(NOT dictionary)
    set(dictionary ${VELTRA_NATIVE_BUILD}/data/sample)
  endif()
  add_test(NAME WindowsAndLinuxHostsPrintAndWriteTheSameBytes
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tour_compare.sh ${dictionary}
                   ${CMAKE_CURRENT_BINARY_DIR}/tour_compare
                   ${VELTRA_NATIVE_BUILD}/tools/veltra_tour
                   --library ${VELTRA_NATIVE_BUILD}/libveltra.so
                   -- wine $<TARGET_FILE:veltra_tour>)
  set_tests_properties(WindowsAndLinuxHostsPrintAndWriteTheSameBytes PROPERTIES
                       ENVIRONMENT WINEDEBUG=-all TIMEOUT 300)
endif()
