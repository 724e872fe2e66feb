#pragma once

// Logging and the data folder shared by every part of the library.

#include <string>

#include "folica/folica_core.h"

extern "C" {
void folica_log_set_callback(folica_log_callback callback, void* user);
// Formats only when a callback is installed; messages are cut to 1023 chars.
void folica_log_emit(folica_log_level level, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
}

namespace folica {

inline constexpr const char* kLibraryVersion = "2.0.0";
inline constexpr const char* kPlatformName = "Linux";
inline constexpr const char* kArchitectureName = "x86_64";

void setDataDirectory(const std::string& path);
std::string dataDirectory();

}  // namespace folica
