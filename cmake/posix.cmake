# The POSIX host (Linux): the termios driver, files through descriptors, iconv, and the SDL2
# window with its direct X11 path. Included by CMakeLists.txt from the host table.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
# Xlib, for the one look behind SDL at the window's connection, and XCB, for the connection
# that carries the frame's pixels (window/sdl/display_x11.cpp).
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11 xcb)
set(MOMIRO_WINDOW_LIBS PkgConfig::SDL2 PkgConfig::X11)
# sd-bus, for the inhibitor of systemd-logind that keeps the PC awake while recording.
pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
set(MOMIRO_OS_LIBS PkgConfig::SYSTEMD)
# QR codes of the shared screen's address (Debian's libqrcodegencpp-dev).
pkg_check_modules(QRCODEGEN REQUIRED IMPORTED_TARGET qrcodegencpp)
set(MOMIRO_QR_LIBS PkgConfig::QRCODEGEN)
