#include "platform/device_notify.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/serial_queue.h"

namespace folica {

inline constexpr std::chrono::milliseconds kNotifyDelay{300};

struct DeviceNotifyState {
  std::mutex mutex;
  std::condition_variable idle;
  std::function<void()> callback;
  bool active = true;
  int64_t inFlight = 0;
  // Declared last so that it goes first: a task still queued holds a state
  // reference, and the queue is torn down before the rest of the state.
  std::unique_ptr<SerialQueue> queue;
};

namespace {

// Ends a callback run: whatever way the callback leaves, the in-flight count
// drops and waiters in stop() are woken.
class CallbackLease {
 public:
  explicit CallbackLease(std::shared_ptr<DeviceNotifyState> state) : state_(std::move(state)) {}
  ~CallbackLease() {
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      --state_->inFlight;
    }
    state_->idle.notify_all();
  }
  CallbackLease(const CallbackLease&) = delete;
  CallbackLease& operator=(const CallbackLease&) = delete;

 private:
  std::shared_ptr<DeviceNotifyState> state_;
};

void runScheduled(const std::shared_ptr<DeviceNotifyState>& state) {
  std::function<void()> callback;
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    if (!state->active) return;
    ++state->inFlight;
    callback = state->callback;
  }
  CallbackLease lease(state);
  if (callback) callback();
}

}  // namespace

void scheduleRefresh(const std::shared_ptr<DeviceNotifyState>& state) {
  SerialQueue* queue = nullptr;
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    if (!state->active || !state->queue) return;
    queue = state->queue.get();
  }
  queue->dispatchAfter(kNotifyDelay, [state] { runScheduled(state); });
}

struct DeviceNotify::Registration {
  std::shared_ptr<DeviceNotifyState> state;
  std::unique_ptr<HotplugMonitor> monitor;
};

DeviceNotify::DeviceNotify(MonitorFactory factory) : factory_(std::move(factory)) {
  if (!factory_) factory_ = &createUdevHotplugMonitor;
}

DeviceNotify::~DeviceNotify() {
  stop();
  drain();
}

void DeviceNotify::drain() {
  if (!draining_ || (draining_->queue && draining_->queue->isCurrentThread())) return;
  std::shared_ptr<DeviceNotifyState> state = std::move(draining_);
  std::unique_lock<std::mutex> lock(state->mutex);
  state->idle.wait(lock, [&] { return state->inFlight == 0; });
}

void DeviceNotify::start(std::function<void()> callback) {
  if (started_) return;
  drain();
  callback_ = std::move(callback);
  started_ = true;
  auto state = std::make_shared<DeviceNotifyState>();
  state->callback = callback_;
  state->queue = std::make_unique<SerialQueue>("com.varnel.folica.device-notify");
  registration_ = std::make_unique<Registration>();
  registration_->state = state;
  registration_->monitor = factory_ ? factory_() : nullptr;
  if (registration_->monitor) registration_->monitor->start([state] { scheduleRefresh(state); });
}

void DeviceNotify::stop() {
  if (!started_) return;
  started_ = false;
  std::unique_ptr<Registration> registration = std::move(registration_);
  std::shared_ptr<DeviceNotifyState> state = registration->state;
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->active = false;
    state->callback = nullptr;
  }
  if (registration->monitor) registration->monitor->stop();
  const bool onQueue = state->queue && state->queue->isCurrentThread();
  if (!onQueue) {
    std::unique_lock<std::mutex> lock(state->mutex);
    state->idle.wait(lock, [&] { return state->inFlight == 0; });
  } else {
    draining_ = state;  // the running callback is waited for by the next start or the destructor
  }
  registration.reset();
}

void DeviceNotify::fireCallback() {
  if (callback_) callback_();
}

}  // namespace folica
