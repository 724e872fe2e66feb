#pragma once

// Stage folder control/: the book pipeline and its processing control.
// In: a spread photograph, a PipelineConfig and the caller's cancel flag,
// deadline and stage callback. Out: a ProcessResult (pages, geometry, flags
// and message), or ProcessingStopped from any checkpoint. It calls detection/,
// surface/, dewarp/ and cleanup/ and the native driver through the stage table
// in pipeline_stages.h; every stage calls back here only for checkpoints.

// Per-thread processing control of the book engine: checkpoints, stage
// reports and the two helpers that carry the caller's cancel flag and
// deadline onto other threads.

#include <cstdint>
#include <functional>
#include <future>

#include "varnel/bookscan/processing.h"

namespace varnel::bookscan {

struct Control {
  const unsigned char* cancelFlag = nullptr;
  int64_t deadline = 0;  // steady-clock nanoseconds
  void (*stage)(const char* name, void* user) = nullptr;
  void* user = nullptr;
  bool hasDeadline = false;
};

// The calling thread's current control (zeroed when none was installed).
Control currentControl();

void processingCheckpoint();
void processingStage(const char* name);
std::future<void> processingAsync(std::function<void()> task);
// As processingAsync, but the task also reports its stages to the caller's
// callback, which must then accept calls from more than one thread.
std::future<void> processingAsyncWithStages(std::function<void()> task);
// The cores this process may use.
int processingCores();
// Runs body(0) .. body(count - 1) on at most min(maxWorkers, processingCores())
// threads, the caller's included.
void processingParallelFor(int count, const std::function<void(int)>& body, int maxWorkers);

// Installs `control` for the lifetime of the object and restores the
// thread's previous control afterwards.
class ScopedControl {
 public:
  explicit ScopedControl(const Control& control);
  ~ScopedControl();
  ScopedControl(const ScopedControl&) = delete;
  ScopedControl& operator=(const ScopedControl&) = delete;

 private:
  Control saved_;
};

}  // namespace varnel::bookscan
