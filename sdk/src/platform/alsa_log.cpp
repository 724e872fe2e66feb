#include "platform/alsa_log.h"

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "common/log.h"

namespace folica {

namespace {

void alsaMessage(const char* file, int line, const char* function, int err, const char* fmt, ...) {
  char text[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof(text), fmt, args);
  va_end(args);
  folica_log_emit(FOLICA_LOG_DEBUG, "audio", "[alsa] %s:%d %s err=%d %s", file, line, function,
                  err, text);
}

}  // namespace

void routeAlsaMessagesToLog() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(&alsaMessage); });
}

}  // namespace folica
