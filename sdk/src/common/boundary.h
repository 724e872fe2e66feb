#pragma once

// Every exported flat function runs its body through guarded(): no C++
// exception may cross into the host, so anything thrown becomes the
// function's failure value plus a level-4 log line.

#include <exception>
#include <new>

#include "common/log.h"

namespace folica {

template <class R, class F>
R guarded(const char* function, const char* tag, R failure, F&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    folica_log_emit(FOLICA_LOG_ERROR, tag, "[%s] out of memory", function);
  } catch (const std::exception& e) {
    folica_log_emit(FOLICA_LOG_ERROR, tag, "[%s] exception: %s", function, e.what());
  } catch (...) {
    folica_log_emit(FOLICA_LOG_ERROR, tag, "[%s] unknown exception", function);
  }
  return failure;
}

// For functions without a result.
template <class F>
void guardedVoid(const char* function, const char* tag, F&& body) noexcept {
  try {
    body();
  } catch (const std::exception& e) {
    folica_log_emit(FOLICA_LOG_ERROR, tag, "[%s] exception: %s", function, e.what());
  } catch (...) {
    folica_log_emit(FOLICA_LOG_ERROR, tag, "[%s] unknown exception", function);
  }
}

}  // namespace folica
