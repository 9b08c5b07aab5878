// The clock texts of the timing messages that long commands show at their
// end: time of day, and "end - start    elapsed". Used by the best ancestor
// run and the per-scenario charts.
#pragma once

#include <chrono>
#include <ctime>
#include <string>

namespace taviron {

// Local time of day, "HH:MM:SS".
std::string clock_text(std::time_t t);
// A duration in whole seconds, "HH:MM:SS".
std::string elapsed_text(long seconds);
// The end message: end, " - ", start, four blanks, the elapsed time.
std::string timing_message(std::chrono::system_clock::time_point start,
                           std::chrono::system_clock::time_point end);

}  // namespace taviron
