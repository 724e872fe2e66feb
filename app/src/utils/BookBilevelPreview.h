#pragma once

#include <QImage>

// The display form of a captured image: a tagged book page rendered at eight
// times its display resolution comes back reduced by 8 in each direction by
// block averaging (without tags); every other image comes back unchanged.
// A null result means the reduced image could not be allocated.
QImage bookBilevelPreview(const QImage& image);
