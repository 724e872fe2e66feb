#pragma once

#include <QString>

namespace bookscan_detail {

// The stamp (seal) detector model the book effects hand to the library:
// VARNEL_BOOKSCAN_SEAL_MODEL as it stands, else "seal_detector.onnx" in
// VARNEL_BOOKSCAN_MODEL_DIR, else in "bookscan-models" beside the
// executable. Empty when no candidate is an existing regular file.
QString stampModelPath();

// The book model folder without VARNEL_BOOKSCAN_MODEL_DIR: "bookscan-models"
// beside the executable, then "bookscan-models" in the installed data folder;
// the first that holds the page-surface model or the text-row recogniser, as
// an absolute path. Empty when neither does.
QString defaultModelDirectory();

} // namespace bookscan_detail
