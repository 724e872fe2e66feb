#pragma once

// Cancellation, deadline and stage reporting shared by every book stage.
// The control itself is installed per thread through the flat functions
// zv_bookscan_set_control / zv_bookscan_clear_control (folica_effects.h).

#include <stdexcept>

#include "folica/folica_export.h"

namespace varnel::bookscan {

// Thrown only by the checkpoints, with "Book processing cancelled" or
// "Book processing time limit exceeded".
class FOLICA_API ProcessingStopped : public std::runtime_error {
 public:
  explicit ProcessingStopped(const char* message);
};

}  // namespace varnel::bookscan
