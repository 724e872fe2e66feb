#pragma once

// The scaled and turned copies the OCR functions work on.

#include "common/image.h"

namespace folica::ocr {

// A copy scaled by `factor` (above 0) with area averaging, in the source's
// pixel format; null when the image is unusable or the copy fails.
ImagePtr scaledCopy(const folica_image& image, double factor);
// A copy turned clockwise by 90, 180 or 270 degrees (the canvas turns with
// it), in the source's pixel format; null otherwise.
ImagePtr turnedClockwise(const folica_image& image, int degrees);

}  // namespace folica::ocr
