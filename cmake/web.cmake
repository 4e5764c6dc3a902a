# The web host (emscripten): the program as a page, its window a canvas, the box on Web
# Serial, its files kept in the browser's storage. Included by CMakeLists.txt from the host
# table; tools/web.sh builds it with Debian's emscripten into build-web/.
#
# The files of the log folder are the POSIX host's (emscripten gives the page a POSIX file
# system, which web_files.js keeps in the browser's storage), and so is the local time.
set(MOMIRO_HOST_OS_FILES platform/os/posix/appendfile_posix.cpp platform/os/posix/textfile_posix.cpp
    platform/os/posix/arguments_posix.cpp
    platform/os/posix/clock_posix.cpp)
set(MOMIRO_BUILTIN_FONT_DEFAULT ON)
# A page cannot listen for other devices: the shared screen's server is a stub there
# (platform/net/web), and its page, codec and feed are as on the desktop; no Boost.
set(MOMIRO_HOST_NOT_FILES platform/net/share_server.cpp)
add_library(Boost::headers INTERFACE IMPORTED)
include(cmake/qrcodegen_source.cmake)
# The desktop's test program needs GoogleTest, which is not built for the page: the web build's
# own tests are below.
set(MOMIRO_TESTS OFF)
# JS exceptions: Asyncify together with wasm exceptions breaks the optimiser. What libc++ 13
# lacks comes from one header put before every source.
add_compile_options(-fexceptions "SHELL:-include ${CMAKE_SOURCE_DIR}/src/platform/os/web/libcxx_compat.h")

# Code page 932 by tables made at build time from glibc's iconv (musl has no CP932).
find_program(MOMIRO_HOST_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/cp932_table.cpp
  COMMAND ${MOMIRO_HOST_PYTHON} ${CMAKE_SOURCE_DIR}/tools/gen/cp932_table.py ${CMAKE_BINARY_DIR}/cp932_table.cpp
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/gen/cp932_table.py VERBATIM)
cmake_language(DEFER CALL target_sources momiro_platform_os PRIVATE ${CMAKE_BINARY_DIR}/cp932_table.cpp)

# Both programs run the whole program under Asyncify: the event loop's one wait, the modal
# dialogs and the reading exchange await promises without being written again.
set(MOMIRO_WEB_JS ${CMAKE_SOURCE_DIR}/src/platform/window/canvas/canvas.js
    ${CMAKE_SOURCE_DIR}/src/platform/os/web/web_serial.js ${CMAKE_SOURCE_DIR}/src/platform/os/web/web_files.js)
set(MOMIRO_WEB_LINK -fexceptions -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sALLOW_MEMORY_GROWTH=1
    -sTOTAL_STACK=1048576 -sEXPORTED_RUNTIME_METHODS=FS,PATH)
foreach(js ${MOMIRO_WEB_JS})
  list(APPEND MOMIRO_WEB_LINK "SHELL:--pre-js ${js}")
endforeach()
# The page: momiro.js and momiro.wasm beside index.html.
cmake_language(DEFER CALL target_link_options momiro PRIVATE ${MOMIRO_WEB_LINK} -sENVIRONMENT=web,worker)
cmake_language(DEFER CALL set_property TARGET momiro APPEND PROPERTY LINK_DEPENDS ${MOMIRO_WEB_JS})
# The same program for node, on the machine's files: the scenario scripts run through it.
add_executable(momiro-node src/app/main.cpp)
target_link_libraries(momiro-node PRIVATE momiro_lib)
target_link_options(momiro-node PRIVATE ${MOMIRO_WEB_LINK} -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1)
set_property(TARGET momiro-node APPEND PROPERTY LINK_DEPENDS ${MOMIRO_WEB_JS})
find_program(MOMIRO_NODE NAMES node nodejs)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/momiro-node.sh
     CONTENT "#!/bin/sh\nexec ${MOMIRO_NODE} --no-experimental-fetch --stack-size=4000 $<TARGET_FILE:momiro-node> \"$@\"\n"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

enable_testing()
# Every scenario script through the wasm program, with the native program's expected output.
# The shared screen's scenarios are the desktop's: a page cannot serve other devices.
add_test(NAME scenarios_wasm
  COMMAND ${CMAKE_COMMAND} -E env "SKIP=share_*"
          ${CMAKE_SOURCE_DIR}/tests/run_scenarios.sh ${CMAKE_BINARY_DIR}/momiro-node.sh ${CMAKE_SOURCE_DIR}/tests/scenarios)

# The one header of libstb-dev the build uses, without the rest of the host's /usr/include.
configure_file(/usr/include/stb/stb_image_write.h ${CMAKE_BINARY_DIR}/include/stb/stb_image_write.h COPYONLY)
include_directories(SYSTEM ${CMAKE_BINARY_DIR}/include)
# The page in headless chromium (tests/web/browser_test.py), where chromium is there: the
# screens of a scenario against the desktop program's ($MOMIRO_NATIVE), the port chooser, the recovery after
# chromium is killed while recording, a picked CSV, the rate while hidden.
find_program(MOMIRO_CHROMIUM NAMES chromium chromium-browser)
if(MOMIRO_CHROMIUM)
  foreach(case screens scaled chooser recovery open_csv files hidden_rate)
    add_test(NAME web_${case}
      COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/web/browser_test.py ${case} ${CMAKE_BINARY_DIR}/site)
    set_tests_properties(web_${case} PROPERTIES SKIP_RETURN_CODE 77 RESOURCE_LOCK chromium)
  endforeach()
  # A timing check: alone, so a loaded machine's other tests do not make its samples late.
  set_tests_properties(web_hidden_rate PROPERTIES RUN_SERIAL TRUE)
endif()
