#pragma once

// The process-wide registry of recorder handles. Handles are sequence
// numbers (1, 2, ...) never reused; a session is shared with every call
// that is using it, so destroying a handle while another call on it runs
// frees the session only when that call returns.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "record/record_session.h"

namespace folica {

class RecordManager {
 public:
  static RecordManager& getInstance();
  ~RecordManager();

  folica_recorder_internal* createRecorder(const folica_record_config* config,
                                           const RecordComponentFactory* factory = nullptr);
  void destroyRecorder(folica_recorder_internal* handle);
  std::shared_ptr<RecordSession> getSession(folica_recorder_internal* handle);

 private:
  std::mutex mutex_;
  std::map<uint64_t, std::shared_ptr<RecordSession>> sessions_;
  std::atomic<uint64_t> nextHandle_{1};
};

}  // namespace folica
