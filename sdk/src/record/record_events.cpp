// Event delivery of a recording session: operations that change the state
// wait until the host's callback has seen their event; error events, raised
// on worker threads that must not wait, are queued and return at once.

#include <system_error>

#include "common/log.h"
#include "record/record_session.h"

namespace folica {

namespace {
constexpr const char* kTag = "record";
}

void RecordSession::setCallback(folica_record_callback callback, void* user) {
  std::lock_guard<std::mutex> lock(callbackMutex_);
  callback_ = callback;
  callbackUser_ = user;
}

void RecordSession::invokeRecordCallback(const PendingRecordEvent& event) {
  if (!event.callback) return;
  try {
    event.callback(event.event, &event.stats, event.user);
  } catch (...) {
    folica_log_emit(FOLICA_LOG_ERROR, kTag, "[callback] user callback threw an exception");
  }
}

void RecordSession::notifyEvent(folica_record_event event) {
  PendingRecordEvent pending;
  {
    std::lock_guard<std::mutex> lock(callbackMutex_);
    if (!callback_) return;
    pending.callback = callback_;
    pending.user = callbackUser_;
  }
  pending.event = event;
  getStats(&pending.stats);
  std::shared_ptr<EventDispatcherState> state;
  {
    std::lock_guard<std::mutex> lock(dispatcherMutex_);
    state = dispatcherState_;
  }
  const bool isError = event == FOLICA_RECORD_EVENT_ERROR;
  if (!state) {
    if (!isError) invokeRecordCallback(pending);
    return;
  }
  std::unique_lock<std::mutex> lock(state->mutex);
  if (!state->running) {
    lock.unlock();
    if (isError)
      folica_log_emit(FOLICA_LOG_ERROR, kTag, "[callback] failed to queue error event");
    else
      invokeRecordCallback(pending);
    return;
  }
  if (state->thread == std::this_thread::get_id()) {
    lock.unlock();
    invokeRecordCallback(pending);
    return;
  }
  uint64_t sequence = 0;
  try {
    sequence = ++state->nextSequence;
    pending.sequence = sequence;
    state->queue.push_back(pending);
  } catch (const std::bad_alloc&) {
    lock.unlock();
    if (isError)
      folica_log_emit(FOLICA_LOG_ERROR, kTag, "[callback] failed to queue error event");
    else
      invokeRecordCallback(pending);
    return;
  }
  state->condition.notify_all();
  if (isError) return;
  // From here on only the shared state is touched: the host may destroy the
  // session from inside the callback this waits for.
  state->condition.wait(lock,
                        [&] { return state->completedSequence >= sequence || !state->running; });
}

void RecordSession::eventDispatcherThread(std::shared_ptr<EventDispatcherState> state) {
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->thread = std::this_thread::get_id();
  }
  while (true) {
    PendingRecordEvent event;
    {
      std::unique_lock<std::mutex> lock(state->mutex);
      state->condition.wait(lock, [&] { return !state->running || !state->queue.empty(); });
      if (!state->running) return;
      event = state->queue.front();
      state->queue.pop_front();
    }
    invokeRecordCallback(event);
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      state->completedSequence = std::max(state->completedSequence, event.sequence);
    }
    state->condition.notify_all();
  }
}

bool RecordSession::startEventDispatcher() {
  std::lock_guard<std::mutex> lock(dispatcherMutex_);
  if (dispatcherThread_ && dispatcherThread_->joinable()) return true;
  dispatcherThread_.reset();
  try {
    auto state = std::make_shared<EventDispatcherState>();
    auto thread = std::make_unique<std::thread>(&RecordSession::eventDispatcherThread, state);
    dispatcherState_ = std::move(state);
    dispatcherThread_ = std::move(thread);
    return true;
  } catch (const std::system_error& e) {
    folica_log_emit(FOLICA_LOG_ERROR, kTag, "[init] event dispatcher creation failed: %s", e.what());
  } catch (const std::bad_alloc&) {
    folica_log_emit(FOLICA_LOG_ERROR, kTag, "[init] event dispatcher allocation failed");
  } catch (...) {
    folica_log_emit(FOLICA_LOG_ERROR, kTag, "[init] unexpected event dispatcher failure");
  }
  return false;
}

void RecordSession::stopEventDispatcher() {
  std::shared_ptr<EventDispatcherState> state;
  std::unique_ptr<std::thread> thread;
  {
    std::lock_guard<std::mutex> lock(dispatcherMutex_);
    state = std::move(dispatcherState_);
    thread = std::move(dispatcherThread_);
  }
  if (state) {
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      state->running = false;
    }
    state->condition.notify_all();
  }
  if (!thread || !thread->joinable()) return;
  if (thread->get_id() == std::this_thread::get_id()) {
    thread->detach();
    return;
  }
  try {
    thread->join();
  } catch (const std::system_error& e) {
    folica_log_emit(FOLICA_LOG_ERROR, kTag, "[callback] dispatcher shutdown failed: %s", e.what());
  } catch (...) {
    folica_log_emit(FOLICA_LOG_ERROR, kTag, "[callback] unexpected dispatcher shutdown failure");
  }
  if (thread->joinable()) {
    try {
      thread->detach();
    } catch (const std::system_error& e) {
      folica_log_emit(FOLICA_LOG_ERROR, kTag, "[callback] dispatcher detach failed: %s", e.what());
    } catch (...) {
      folica_log_emit(FOLICA_LOG_ERROR, kTag, "[callback] unexpected dispatcher detach failure");
    }
  }
}

}  // namespace folica
