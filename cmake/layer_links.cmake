# The probes stand outside tests/: every .cpp there is built into the test program.
# The layers' own links, checked by linking: one small program per layer takes the layer's
# library whole and only the layers below it, so an object that calls up the layers fails
# to link (a static library alone links only the objects a program happens to use). The
# programs are built by the CTest entry layer_links, not by every build; layer_links_probe
# shows that a core object calling the user interface does fail.
set(MOMIRO_LAYER_LINK_CHECKS)
foreach(layer ${MOMIRO_LAYERS})
  add_executable(link_check_${layer} EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/cmake/layer_links/link_check_main.cpp)
  target_link_libraries(link_check_${layer} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${layer}>")
  set_target_properties(link_check_${layer} PROPERTIES ENABLE_EXPORTS ON)
  list(APPEND MOMIRO_LAYER_LINK_CHECKS link_check_${layer})
endforeach()
add_custom_target(momiro_layer_links DEPENDS ${MOMIRO_LAYER_LINK_CHECKS})

add_library(momiro_core_upward_probe STATIC EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/cmake/layer_links/upward_call_probe.cpp)
target_link_libraries(momiro_core_upward_probe PUBLIC momiro_core)
add_executable(link_check_upward_probe EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/cmake/layer_links/link_check_main.cpp)
target_link_libraries(link_check_upward_probe PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,momiro_core_upward_probe>")
set_target_properties(link_check_upward_probe PROPERTIES ENABLE_EXPORTS ON)

if(MOMIRO_TESTS)
  add_test(NAME layer_links COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target momiro_layer_links)
  add_test(NAME layer_links_probe COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target link_check_upward_probe)
  set_tests_properties(layer_links_probe PROPERTIES PASS_REGULAR_EXPRESSION "undefined reference to [`'\"]?RefreshWindowTitle")
  # Both build in the build folder: one at a time, and not beside another build of it.
  set_tests_properties(layer_links layer_links_probe PROPERTIES RESOURCE_LOCK build_folder)
  # Each module keeps its state in one record, and no variable stands outside one: what a
  # signal handler or another thread touches is an atomic, or kept under a lock, in its
  # module's record. objdump reads the variables only from libraries of machine code, so
  # builds linked whole (and the Windows build's objects) skip it.
  if(NOT CMAKE_INTERPROCEDURAL_OPTIMIZATION AND NOT WIN32)
    add_test(NAME globals COMMAND ${CMAKE_SOURCE_DIR}/tools/check/count_globals.sh --max-outside 0
             --table ${CMAKE_SOURCE_DIR}/src/app/startup.cpp ${CMAKE_BINARY_DIR})
  endif()
endif()
