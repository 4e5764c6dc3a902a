# The QR code library compiled from Debian's sources of it, for the hosts where Debian ships
# no build of it (Windows, the page): tools/gen/qrcodegen_source.sh fetches them. The Linux build
# links libqrcodegencpp-dev.
set(MOMIRO_QRCODEGEN_SOURCE ${CMAKE_BINARY_DIR}/qrcodegen/cpp CACHE PATH "qrcodegen.cpp and .hpp (tools/gen/qrcodegen_source.sh)")
if(NOT EXISTS ${MOMIRO_QRCODEGEN_SOURCE}/qrcodegen.cpp)
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/tools/gen/qrcodegen_source.sh ${CMAKE_BINARY_DIR}/qrcodegen
                  OUTPUT_QUIET RESULT_VARIABLE qr_fetched)
  if(NOT qr_fetched EQUAL 0)
    message(FATAL_ERROR "no sources of the QR code library: run tools/gen/qrcodegen_source.sh DIR and give -DMOMIRO_QRCODEGEN_SOURCE=DIR/cpp")
  endif()
endif()
add_library(qrcodegen STATIC ${MOMIRO_QRCODEGEN_SOURCE}/qrcodegen.cpp)
target_include_directories(qrcodegen SYSTEM PUBLIC ${MOMIRO_QRCODEGEN_SOURCE})
target_compile_options(qrcodegen PRIVATE -w)  # a library's own code, as Debian builds it
set(MOMIRO_QR_LIBS qrcodegen)
