# The Windows build (cross-compiled with cmake/mingw-w64-x86_64.cmake, run under wine here):
# the Win32 backends of the platform layer take the place of the POSIX ones, and the test
# scripts start the programs through wine. Included by CMakeLists.txt after the source lists
# are globbed and before the targets are made.

# Tests that need POSIX beyond the host folders (tests/platform/os/posix): the fault
# injection's alarm watchdog, the soak's heap statistics (mallinfo2) and the corpus test, which
# runs the script fuzzer's body (fchdir). The rest run under wine, with the shim for mkdtemp
# that their fixtures call.
set(MOMIRO_TESTS_NOT_ON_HOST ${CMAKE_SOURCE_DIR}/tests/app/faults_injection_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/app/soak_test.cpp ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus_test.cpp)
if(MOMIRO_TESTS)
  cmake_language(DEFER CALL target_compile_options momiro_tests PRIVATE
                 -include ${CMAKE_SOURCE_DIR}/tests/platform/os/win32/posix_shim_win32.h)
  # After the discovered tests are known (windows_tests.cmake says which one is left out).
  cmake_language(DEFER CALL set_property DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
                 ${CMAKE_SOURCE_DIR}/cmake/windows_tests.cmake)
endif()
set(MOMIRO_WINDOW_LIBS gdi32 user32)
# The message box of an error that ends a program started without a console.
set(MOMIRO_OS_LIBS user32)
# Standard streams and files in binary mode, before main (stdio_win32.cpp): nothing in the
# library names it, so the linker is told to take it.
add_link_options(-Wl,--undefined=momiro_standard_streams)
# No console window when started from the desktop (stdio_win32.cpp still finds a redirected
# standard output, or the console of the command prompt it was started from).
cmake_language(DEFER CALL set_target_properties momiro PROPERTIES WIN32_EXECUTABLE ON)

# GoogleTest for mingw, built from the sources of Debian's googletest package (which makes
# the GTest:: targets).
if(MOMIRO_TESTS AND NOT TARGET GTest::gtest)
  set(MOMIRO_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources (Debian package googletest)")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${MOMIRO_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()

# The test scripts call the program as a command: a wrapper runs it under wine and turns
# Unix device paths (--com N=/dev/pts/3) into the wine path of the same device
# (Z:\dev\pts\3), so the POSIX tests of the program run unchanged.
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/momiro-wine
     CONTENT "#!/bin/sh\nexec ${CMAKE_SOURCE_DIR}/tools/harness/wine_run.sh $<TARGET_FILE:momiro> \"$@\"\n"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The floor that tools/measure/measure_live.sh measures momiro.exe against under wine (FLOOR=
# build-win/win-floor-wine): an empty window with the same timers, and on the line the same
# exchanges waited for in the one wait.
enable_language(C)
add_executable(win-floor tools/measure/win_floor.c)
target_link_libraries(win-floor PRIVATE user32)
set_target_properties(win-floor PROPERTIES WIN32_EXECUTABLE ON)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/win-floor-wine
     CONTENT "#!/bin/sh\nexec ${CMAKE_SOURCE_DIR}/tools/harness/wine_run.sh $<TARGET_FILE:win-floor> \"$@\"\n"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The box tool is a POSIX program (a pseudo-terminal): the Linux build's, when given.
set(MOMIRO_HOST_BOX "" CACHE FILEPATH "momiro-box of a Linux build, for the serial test over a pseudo-terminal")
if(MOMIRO_HOST_BOX)
  set(MOMIRO_BOX ${MOMIRO_HOST_BOX})
endif()

# The one header of libstb-dev the build uses, without the rest of the host's /usr/include.
configure_file(/usr/include/stb/stb_image_write.h ${CMAKE_BINARY_DIR}/include/stb/stb_image_write.h COPYONLY)
include_directories(SYSTEM ${CMAKE_BINARY_DIR}/include)
