// The fuzz targets' bodies, one function each. The libFuzzer programs (built with
// MOMIRO_LIBFUZZER) call them from LLVMFuzzerTestOneInput; the corpus test calls them on
// every file of fuzz/corpus/, so the ordinary build runs the same checks on the seeds.
// A body that finds a broken promise aborts.
#pragma once

#include <cstddef>
#include <cstdint>

int FuzzSettings(const uint8_t* data, size_t size);
int FuzzTables(const uint8_t* data, size_t size);
int FuzzBox(const uint8_t* data, size_t size);
// The input is a scenario script, run through the whole program; see fuzz_script.cpp for the
// files it may carry.
int FuzzScript(const uint8_t* data, size_t size);
// The input is read line by line as script lines, none of them run (the box commands
// excepted, which the simulated box takes).
int FuzzScriptReader(const uint8_t* data, size_t size);
// The input is a recording log (fuzz_log_reader.cpp: read whole and in pieces, and after a
// recording past its last slot).
int FuzzLogReader(const uint8_t* data, size_t size);
// The input is a recording's marker (fuzz_marker.cpp).
int FuzzMarker(const uint8_t* data, size_t size);
// The input is a client's request to the shared screen's server (and a stream's frame).
int FuzzShareRequest(const uint8_t* data, size_t size);
