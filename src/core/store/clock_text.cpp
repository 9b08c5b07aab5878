/*
 * Turns times and durations into fixed-width text and joins them into the message a long command
 * shows when it ends.
 */
#include "store/clock_text.h"

#include <cstdio>

namespace taviron {

std::string clock_text(std::time_t t) {
  char buf[32];
  std::tm tm{};
  localtime_r(&t, &tm);
  std::strftime(buf, sizeof buf, "%H:%M:%S", &tm);
  return buf;
}

// Hours are not wrapped at a day, so 90061 seconds gives 25:01:01; minutes and seconds stay below
// 60.
std::string elapsed_text(long seconds) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", seconds / 3600, (seconds / 60) % 60, seconds % 60);
  return buf;
}

std::string timing_message(std::chrono::system_clock::time_point start,
                           std::chrono::system_clock::time_point end) {
  long secs = static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(end - start).count());
  return clock_text(std::chrono::system_clock::to_time_t(end)) + " - " +
         clock_text(std::chrono::system_clock::to_time_t(start)) + "    " + elapsed_text(secs);
}

}  // namespace taviron
