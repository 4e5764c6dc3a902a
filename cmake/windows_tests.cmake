# Read by CTest after the discovered tests of the Windows build (cmake/windows.cmake).
# The number-to-text test takes printf as its reference, and mingw's printf writes a negative
# NaN as "nan" where glibc writes "-nan"; the program itself writes "-nan" on both, so the
# reference is what differs. The Shift-JIS and number tests of tests/platform/ check the
# program's texts against fixed expectations instead.
set_tests_properties(NumberToText.IsPrintfsSevenDigitGeneralForm PROPERTIES DISABLED TRUE)
# A folder cannot be removed on Windows while the log in it is open, so the log never loses
# its name under the program there.
set_tests_properties(LogWriterTest.AFolderRemovedUnderTheOpenLogIsMadeAgain PROPERTIES DISABLED TRUE)
