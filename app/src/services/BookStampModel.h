#pragma once

#include <QString>

namespace bookscan_detail {

// The stamp (seal) detector model the book effects hand to the library:
// VARNEL_BOOKSCAN_SEAL_MODEL as it stands, else "seal_detector.onnx" in
// VARNEL_BOOKSCAN_MODEL_DIR, else in "bookscan-models" beside the
// executable. Empty when no candidate is an existing regular file.
QString stampModelPath();

} // namespace bookscan_detail
