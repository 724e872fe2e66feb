#pragma once

// Where the library finds its model files when the host configured nothing.

#include <filesystem>

namespace folica::document_effect {

// First regular file named `fileName` under the search roots, or empty.
std::filesystem::path resourceFile(const char* fileName);
// The stamp and picture detector model (environment first), or empty.
std::filesystem::path sealModelPath();
// The book model folder (environment first, else the folder of bundle.json).
std::filesystem::path bookModelDirectory();

}  // namespace folica::document_effect
