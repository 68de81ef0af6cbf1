// Paths by which the file layer reaches the process's standard input and
// output and the null device. Each system has one source file
// (standard_streams_posix.cpp, standard_streams_windows.cpp; the build picks it).
#pragma once

// The path that opens standard input for reading, or standard output for
// writing in place; nullptr where the file layer has no such path (Windows).
const char* standard_input_path();
const char* standard_output_path();

// A device that takes any bytes written to it and keeps none.
const char* null_device_path();
