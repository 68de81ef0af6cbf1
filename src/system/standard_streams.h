// Paths by which the file layer reaches the process's standard input and
// output and the null device, and the language a program without locale
// variables speaks. Each system has one source file
// (standard_streams_posix.cpp, standard_streams_windows.cpp; the build picks it).
#pragma once

// The path that opens standard input for reading, or standard output for
// writing in place; nullptr where the file layer has no such path (Windows).
const char* standard_input_path();
const char* standard_output_path();

// A device that takes any bytes written to it and keeps none.
const char* null_device_path();

// The language of the user's interface where the system keeps one apart
// from the locale variables (Windows: "de" for German, else "en"); nullptr
// where those variables are what tells it.
const char* system_interface_language();
