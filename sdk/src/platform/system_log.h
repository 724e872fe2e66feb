#pragma once

// The camera code's own diagnostic log (the system log, here standard error),
// kept apart from the host's log callback.

#include <functional>
#include <string>

namespace folica {

void systemLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Replaces where the lines go (tests); an empty sink restores standard error.
void setSystemLogSink(std::function<void(const std::string&)> sink);

}  // namespace folica
