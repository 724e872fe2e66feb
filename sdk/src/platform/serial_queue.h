#pragma once

// A serial task queue on one thread of its own: tasks run one after another,
// each no earlier than its due time, in due-time then submission order.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace folica {

class SerialQueue {
 public:
  explicit SerialQueue(std::string label);
  // Drops the tasks not yet started and waits for a running one, except when
  // called from a task of this queue, which cannot wait for itself.
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  void dispatch(std::function<void()> task) { dispatchAfter(std::chrono::milliseconds(0), std::move(task)); }
  void dispatchAfter(std::chrono::milliseconds delay, std::function<void()> task);
  bool isCurrentThread() const;
  const std::string& label() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace folica
