#pragma once

// A file that replaces its target only once it is complete: writers fill a
// temporary file beside the target (same folder, so the final rename cannot
// cross file systems) and move it into place after every write and the close
// succeeded. A failed or abandoned write leaves the target as it was and
// removes the temporary file, so a full disk never leaves a short file behind
// under the name the caller asked for.

#include <cstddef>
#include <string>

namespace folica::output {

class TargetFile {
 public:
  TargetFile() = default;
  ~TargetFile();
  TargetFile(const TargetFile&) = delete;
  TargetFile& operator=(const TargetFile&) = delete;

  // Creates the temporary file (mode 0666 less the umask, like a plain
  // create). False when the target's folder takes no new file. A target
  // that exists and is not a regular file (a device or a pipe) is written
  // directly instead.
  bool create(const std::string& target);
  const std::string& tempPath() const { return temp_; }
  // Renames the temporary file onto the target; false (and the temporary
  // file removed) when that fails.
  bool commit();
  // Removes the temporary file now.
  void discard();

 private:
  std::string target_;
  std::string temp_;
  bool direct_ = false;
};

// True when the file at path is at least `minimum` bytes long and its last
// bytes are `tail`: a writer that cannot report its final flush is checked
// this way.
bool fileEndsWith(const std::string& path, const std::string& tail, long minimum);

}  // namespace folica::output
