#pragma once

// Marks from beyond a captured page that its black and white keeps along the
// page's border.

#include <opencv2/core.hpp>

namespace varnel::bookscan {

// A flattened page's outline runs along its paper's edge, and what lay just
// beyond it (the facing page's or the stacked sheets' edge curling in at a
// corner, a sliver of desk or cover board, the seam of the paper's blurred
// edge) binarises into black strokes along the border. The strokes are told
// by their shape alone: each touches the border, lies within three
// hundredths of the page's shorter side from it, and runs on along it for
// four glyph heights or more. Print the border cuts is a glyph or two long, and a picture or a rule
// reaching the border runs on into the page past that band. Reading the shape
// in the black and white, not in the colour page, leaves every other pixel
// as the effect gave it. `binary` is 8-bit, ink black; the glyph height is
// read from its print, and a page with too little print to read it from is
// left as it is. Returns the number of pixels made white.
int clearBorderStrokes(cv::Mat& binary);

}  // namespace varnel::bookscan
