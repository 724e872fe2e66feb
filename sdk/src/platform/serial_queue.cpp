#include "platform/serial_queue.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "common/log.h"

namespace folica {

struct SerialQueue::Impl {
  using Clock = std::chrono::steady_clock;
  std::string label;
  std::mutex mutex;
  std::condition_variable wake;
  // Key: due time, then a sequence number that keeps submission order.
  std::map<std::pair<Clock::time_point, uint64_t>, std::function<void()>> tasks;
  uint64_t sequence = 0;
  bool stopping = false;
  std::thread thread;
  std::thread::id threadId;

  static void run(std::shared_ptr<Impl> self) {
    std::unique_lock<std::mutex> lock(self->mutex);
    for (;;) {
      if (self->stopping) break;
      if (self->tasks.empty()) {
        self->wake.wait(lock);
        continue;
      }
      auto first = self->tasks.begin();
      if (first->first.first > Clock::now()) {
        self->wake.wait_until(lock, first->first.first);
        continue;
      }
      std::function<void()> task = std::move(first->second);
      self->tasks.erase(first);
      lock.unlock();
      try {
        task();
      } catch (...) {
        folica_log_emit(FOLICA_LOG_ERROR, "device", "[SerialQueue] task of %s threw", self->label.c_str());
      }
      // The task's captures (and whatever they keep alive) go before the lock.
      task = nullptr;
      lock.lock();
    }
    // Tasks never run are destroyed outside the lock: they may own the queue.
    auto dropped = std::move(self->tasks);
    self->tasks.clear();
    lock.unlock();
    dropped.clear();
  }
};

SerialQueue::SerialQueue(std::string label) : impl_(std::make_shared<Impl>()) {
  impl_->label = std::move(label);
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->thread = std::thread(&Impl::run, impl_);
  impl_->threadId = impl_->thread.get_id();
}

SerialQueue::~SerialQueue() {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->wake.notify_all();
  if (std::this_thread::get_id() == impl_->threadId)
    impl_->thread.detach();  // the thread holds its own reference to impl_
  else if (impl_->thread.joinable())
    impl_->thread.join();
}

void SerialQueue::dispatchAfter(std::chrono::milliseconds delay, std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->stopping) return;
    impl_->tasks.emplace(std::make_pair(Impl::Clock::now() + delay, impl_->sequence++), std::move(task));
  }
  impl_->wake.notify_all();
}

bool SerialQueue::isCurrentThread() const { return std::this_thread::get_id() == impl_->threadId; }

const std::string& SerialQueue::label() const { return impl_->label; }

}  // namespace folica
