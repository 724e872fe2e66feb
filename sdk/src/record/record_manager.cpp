#include "record/record_manager.h"

namespace folica {

RecordManager& RecordManager::getInstance() {
  static RecordManager instance;
  return instance;
}

RecordManager::~RecordManager() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Sessions still registered at exit are neither stopped nor destroyed:
  // their threads may already be gone with the process.
  for (auto& [handle, session] : sessions_) new std::shared_ptr<RecordSession>(std::move(session));
  sessions_.clear();
}

folica_recorder_internal* RecordManager::createRecorder(const folica_record_config* config,
                                                        const RecordComponentFactory* factory) {
  if (!config || !config->output_path) return nullptr;
  try {
    auto session = std::make_shared<RecordSession>();
    if (factory) session->setComponentFactory(*factory);
    if (session->initialize(*config) != 0) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    const uint64_t handle = nextHandle_.fetch_add(1);
    sessions_.emplace(handle, std::move(session));
    return reinterpret_cast<folica_recorder_internal*>(static_cast<uintptr_t>(handle));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void RecordManager::destroyRecorder(folica_recorder_internal* handle) {
  if (!handle) return;
  std::shared_ptr<RecordSession> session;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = sessions_.find(reinterpret_cast<uintptr_t>(handle));
    if (it == sessions_.end()) return;
    session = std::move(it->second);
    sessions_.erase(it);
  }
  session->uninitialize();
}

std::shared_ptr<RecordSession> RecordManager::getSession(folica_recorder_internal* handle) {
  if (!handle) return nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = sessions_.find(reinterpret_cast<uintptr_t>(handle));
  return it == sessions_.end() ? nullptr : it->second;
}

}  // namespace folica
