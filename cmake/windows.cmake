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
  # The resources' test reads the programs' version information (GetFileVersionInfoW), and
  # needs them built first.
  cmake_language(DEFER CALL target_link_libraries momiro_tests PRIVATE version)
  cmake_language(DEFER CALL add_dependencies momiro_tests momiro momiro-demo)
  # After the discovered tests are known (windows_tests.cmake says which one is left out).
  cmake_language(DEFER CALL set_property DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
                 ${CMAKE_SOURCE_DIR}/cmake/windows_tests.cmake)
endif()
set(MOMIRO_WINDOW_LIBS gdi32 user32)
# The message box of an error that ends a program started without a console; the wide
# command line split into arguments (CommandLineToArgvW).
set(MOMIRO_OS_LIBS user32 shell32)
# Standard streams and files in binary mode, before main (stdio_win32.cpp): nothing in the
# library names it, so the linker is told to take it.
add_link_options(-Wl,--undefined=momiro_standard_streams)
# No console window when started from the desktop (stdio_win32.cpp still finds a redirected
# standard output, or the console of the command prompt it was started from).
cmake_language(DEFER CALL set_target_properties momiro PROPERTIES WIN32_EXECUTABLE ON)

# The icon and the version information of momiro.exe and of the demo's launcher, made at
# build time: the icon from the project's (ImageMagick), the texts from the project's version.
enable_language(RC)
enable_language(C)
find_program(MOMIRO_CONVERT convert REQUIRED)
set(MOMIRO_ICO ${CMAKE_BINARY_DIR}/momiro.ico)
add_custom_command(OUTPUT ${MOMIRO_ICO}
  COMMAND ${MOMIRO_CONVERT} ${CMAKE_SOURCE_DIR}/packaging/momiro.png -define icon:auto-resize=256,64,48,32,16 ${MOMIRO_ICO}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/momiro.png VERBATIM)
set(MOMIRO_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},0,0")
function(momiro_windows_resources target description)
  set(MOMIRO_NAME ${target})
  set(MOMIRO_DESCRIPTION ${description})
  configure_file(${CMAKE_SOURCE_DIR}/cmake/windows_resources.rc.in ${CMAKE_BINARY_DIR}/${target}.rc @ONLY)
  set_source_files_properties(${CMAKE_BINARY_DIR}/${target}.rc PROPERTIES OBJECT_DEPENDS ${MOMIRO_ICO})
  target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/${target}.rc ${MOMIRO_ICO})
endfunction()
cmake_language(DEFER CALL momiro_windows_resources momiro "momiro 温度と気圧")
# The demo by double click from the unpacked zip: a launcher that starts momiro.exe --demo
# beside it, with no console window.
add_executable(momiro-demo src/app/momiro_demo_win32.c)
set_target_properties(momiro-demo PROPERTIES WIN32_EXECUTABLE ON)
target_link_libraries(momiro-demo PRIVATE user32)
target_link_options(momiro-demo PRIVATE -municode)  # wWinMain
momiro_windows_resources(momiro-demo "momiro 温度と気圧 デモ")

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

# The shared screen: Boost's headers (libboost-dev; Beast and Asio are header-only) seen
# through a link of their own, again without the rest of /usr/include; WinSock and the
# adapter list; the QR code library compiled from Debian's sources of it
# (tools/gen/qrcodegen_source.sh fetches them; the Linux build links libqrcodegencpp-dev).
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/include-boost)
file(CREATE_LINK /usr/include/boost ${CMAKE_BINARY_DIR}/include-boost/boost SYMBOLIC)
add_library(Boost::headers INTERFACE IMPORTED)
set_target_properties(Boost::headers PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${CMAKE_BINARY_DIR}/include-boost
                      INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${CMAKE_BINARY_DIR}/include-boost
                      INTERFACE_COMPILE_DEFINITIONS "_WIN32_WINNT=0x0601")
set(MOMIRO_NET_LIBS ws2_32 mswsock iphlpapi)
include(cmake/qrcodegen_source.cmake)
