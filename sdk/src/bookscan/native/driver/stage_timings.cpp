/*
 * Keeps a running stopwatch: a lap stores the seconds since the previous one under its name and
 * restarts the clock, and write emits the laps in recorded order.
 */
#include "bookscan/native/native_spread.h"

namespace varnel::bookscan::native_spread {

void StageTimings::lap(const char* name) {
  const auto now = std::chrono::steady_clock::now();
  laps.emplace_back(name, std::chrono::duration<double>(now - start).count());
  start = now;
}

void StageTimings::write(cv::FileStorage& document, const std::string& key) const {
  document << key << "{";
  for (const auto& [name, seconds] : laps) document << name << seconds;
  document << "}";
}

}  // namespace varnel::bookscan::native_spread
