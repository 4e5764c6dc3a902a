# Checks of the files that the packages ship, installing, and the Debian package
# (`cpack -G DEB` in a Release build; tools/package/package_deb.sh does the whole round).
#
# The .deb holds the program, momiro-box, their manual pages, the desktop entries, the icon,
# the teachers' guide (its Markdown source and the HTML page rendered from it by pandoc, with
# its pictures), the copyright file, the changelog, the licences and a sample KIATU.TXT. It
# does not carry the font: on Linux the program finds unifont_jp.hex where the Debian package
# unifont puts it, so that package is a dependency.

# The guide's page, rendered at build time into guide/ of the build tree beside a copy of its
# pictures, as the package and the Windows zip lay it out.
find_program(MOMIRO_PANDOC pandoc)
set(MOMIRO_GUIDE_HTML ${CMAKE_BINARY_DIR}/guide/guide-ja.html)
if(MOMIRO_PANDOC)
  file(GLOB MOMIRO_GUIDE_IMAGES ${CMAKE_SOURCE_DIR}/docs/images/*.png)
  add_custom_command(OUTPUT ${MOMIRO_GUIDE_HTML}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/guide/images
    COMMAND ${CMAKE_COMMAND} -E copy ${MOMIRO_GUIDE_IMAGES} ${CMAKE_BINARY_DIR}/guide/images/
    COMMAND ${CMAKE_SOURCE_DIR}/tools/gen/render_guide.sh ${CMAKE_SOURCE_DIR}/docs/guide-ja.md ${MOMIRO_GUIDE_HTML}
    DEPENDS docs/guide-ja.md docs/guide-template.html tools/gen/render_guide.sh ${MOMIRO_GUIDE_IMAGES}
    COMMENT "Rendering the guide to guide-ja.html")
  add_custom_target(guide_html ALL DEPENDS ${MOMIRO_GUIDE_HTML})
else()
  message(STATUS "pandoc not found: guide-ja.html is not built (apt-get install pandoc)")
endif()

if(MOMIRO_TESTS)
  enable_testing()
  # A broken desktop entry hides the program from the menu; skipped without the validator.
  add_test(NAME desktop_entries COMMAND ${CMAKE_SOURCE_DIR}/tools/check/check_desktop.sh ${CMAKE_SOURCE_DIR}/packaging)
  set_tests_properties(desktop_entries PROPERTIES SKIP_RETURN_CODE 77)
  add_test(NAME sample_settings
    COMMAND ${CMAKE_SOURCE_DIR}/tools/check/check_sample_settings.sh ${MOMIRO_PROGRAM} ${CMAKE_SOURCE_DIR})
  # The guide's page in a real browser: pictures loaded, headings and links there. Skipped
  # without pandoc (no page built) or chromium.
  if(MOMIRO_PANDOC)
    add_test(NAME guide_html
      COMMAND ${CMAKE_SOURCE_DIR}/tools/check/check_guide_html.sh ${MOMIRO_GUIDE_HTML} ${CMAKE_SOURCE_DIR}/docs/guide-ja.md)
  else()
    add_test(NAME guide_html COMMAND sh -c "echo 'pandoc is not installed: skipped'; exit 77")
  endif()
  set_tests_properties(guide_html PROPERTIES SKIP_RETURN_CODE 77)
  # Every caption, title and message the guide quotes is one the program shows.
  add_test(NAME guide_texts COMMAND ${CMAKE_SOURCE_DIR}/tools/check/check_guide_texts.sh ${CMAKE_SOURCE_DIR})
  # The manual pages: no formatting warning, and every option of --help described.
  if(TARGET momiro-box)
    add_test(NAME man_pages
      COMMAND ${CMAKE_SOURCE_DIR}/tools/check/check_man_pages.sh ${CMAKE_SOURCE_DIR}/packaging ${MOMIRO_PROGRAM} ${MOMIRO_BOX})
    set_tests_properties(man_pages PROPERTIES SKIP_RETURN_CODE 77)
  endif()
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
# The project's MIT licence is written out in the copyright file, which Debian wants to hold
# all of the package's licences; the font's licence is kept beside it as the zip has it.
install(FILES docs/guide-ja.md packaging/FONT-LICENSE.txt packaging/copyright DESTINATION ${MOMIRO_DOC_DIR})
if(MOMIRO_PANDOC)
  install(FILES ${MOMIRO_GUIDE_HTML} DESTINATION ${MOMIRO_DOC_DIR})
  # Registered with doc-base, so documentation browsers list the guide's page.
  install(FILES packaging/momiro.doc-base DESTINATION ${CMAKE_INSTALL_DATADIR}/doc-base RENAME momiro-guide-ja)
endif()
install(DIRECTORY docs/images DESTINATION ${MOMIRO_DOC_DIR} FILES_MATCHING PATTERN "*.png")
install(FILES packaging/KIATU.TXT DESTINATION ${MOMIRO_DOC_DIR}/examples)

# Debian wants the manual pages and the changelog compressed, without a name or a time stamp
# in the gzip header, so the same sources make the same package. The package's version has
# no Debian revision (the project packages itself), so Debian calls it native, and a native
# package's changelog is changelog.gz (changelog.Debian.gz is for a packaging of someone
# else's upstream release).
set(MOMIRO_COMPRESSED)
foreach(pair "packaging/momiro.1:momiro.1.gz" "packaging/momiro-box.1:momiro-box.1.gz"
             "packaging/changelog:changelog.gz")
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 source)
  list(GET pair 1 target)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/${target}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/${source} > ${CMAKE_BINARY_DIR}/packaging/${target}
    DEPENDS ${source})
  list(APPEND MOMIRO_COMPRESSED ${CMAKE_BINARY_DIR}/packaging/${target})
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${MOMIRO_COMPRESSED})
install(FILES ${CMAKE_BINARY_DIR}/packaging/momiro.1.gz ${CMAKE_BINARY_DIR}/packaging/momiro-box.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${MOMIRO_DOC_DIR})

# The project has no mail address of its own: the reserved .invalid domain says so honestly.
set(MOMIRO_PACKAGE_MAINTAINER "momiro developers <momiro@developers.invalid>" CACHE STRING
    "Maintainer field of the Debian package (name <address>)")
if(MOMIRO_PACKAGE_MAINTAINER STREQUAL "the momiro developers")  # the old default, without an address
  set(MOMIRO_PACKAGE_MAINTAINER "momiro developers <momiro@developers.invalid>" CACHE STRING
      "Maintainer field of the Debian package (name <address>)" FORCE)
endif()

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
