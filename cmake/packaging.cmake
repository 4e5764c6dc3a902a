# Checks of the files that the packages ship, installing, and the Debian package
# (`cpack -G DEB` in a Release build; tools/package_deb.sh does the whole round).
#
# The .deb holds the program, momiro-box, the desktop entries, the icon, the teachers' guide
# with its pictures, the licences and a sample KIATU.TXT. It does not carry the font: on
# Linux the program finds unifont_jp.hex where the Debian package unifont puts it, so that
# package is a dependency.

if(MOMIRO_TESTS)
  enable_testing()
  # A broken desktop entry hides the program from the menu; skipped without the validator.
  add_test(NAME desktop_entries COMMAND ${CMAKE_SOURCE_DIR}/tools/check_desktop.sh ${CMAKE_SOURCE_DIR}/packaging)
  set_tests_properties(desktop_entries PROPERTIES SKIP_RETURN_CODE 77)
  add_test(NAME sample_settings
    COMMAND ${CMAKE_SOURCE_DIR}/tools/check_sample_settings.sh ${MOMIRO_PROGRAM} ${CMAKE_SOURCE_DIR})
endif()

# Fuzzing and sanitizer builds link the program with sanitizer runtimes: nothing of theirs is
# fit to install. Other systems package their own way (a zip beside momiro.exe).
if(MOMIRO_FUZZ OR MOMIRO_SANITIZE OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

include(GNUInstallDirs)

# Only the two programs: the tests, the benchmarks and the fuzzers stay in the build tree.
install(TARGETS momiro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET momiro-box)
  install(TARGETS momiro-box RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(FILES packaging/momiro.desktop packaging/momiro-demo.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The icon theme wants 48 x 48 at least; 256 x 256 serves large launchers.
foreach(size 48 64 256)
  if(size EQUAL 256)
    set(icon packaging/momiro.png)
  else()
    set(icon packaging/momiro-${size}.png)
  endif()
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME momiro.png)
endforeach()

set(MOMIRO_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/momiro)
install(FILES docs/guide-ja.md LICENSE packaging/FONT-LICENSE.txt DESTINATION ${MOMIRO_DOC_DIR})
install(DIRECTORY docs/images DESTINATION ${MOMIRO_DOC_DIR} FILES_MATCHING PATTERN "*.png")
install(FILES packaging/KIATU.TXT DESTINATION ${MOMIRO_DOC_DIR}/examples)

set(MOMIRO_PACKAGE_MAINTAINER "the momiro developers" CACHE STRING
    "Maintainer field of the Debian package (name <address>)")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME momiro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the momiro developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "classroom display for the Momiro temperature and pressure sensor box")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${MOMIRO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The long description; CPack puts the summary above it and indents each line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "momiro reads the Momiro box, a small sensor box on a serial port,
and shows its readings as a drawn thermometer, a drawn barometer and a
trend graph between them, with a Japanese control panel for pupils:
record one sample a minute for up to 8 days or ten a second for up to
20 minutes, change the scales and the sensor, and show messages when
the readings cross thresholds set in the settings file KIATU.TXT.
A simulated box (momiro --demo, momiro-box) lets it run without the
hardware. The teachers' guide is in Japanese.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # momiro_VERSION_ARCH.deb
# dpkg-shlibdeps names the libraries the programs link (SDL2, X11, XCB, the C and C++
# runtimes); the font is read as a file, so its package is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "unifont")
include(CPack)
