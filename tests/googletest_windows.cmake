# googletest_windows.cmake: GoogleTest for the Windows build, from Debian's sources (package
# googletest) built with the cross compiler; its CMake names them GTest::gtest and
# GTest::gtest_main, as find_package(GTest) does.
set(VELTRA_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${VELTRA_GTEST_SOURCE_DIR} googletest EXCLUDE_FROM_ALL)
foreach(target gtest gtest_main)
  # Its sources are not ours to hold to our warnings.
  target_compile_options(${target} PRIVATE -Wno-error)
endforeach()
