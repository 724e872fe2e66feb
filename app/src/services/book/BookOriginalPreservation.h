#pragma once

// Keeps a captured book photograph as a lossless original before anything
// is detected or processed, so no capture can be lost to a failed run.

#include <QString>

class QImage;
struct ImageProcessParams;

// Returns `existingOriginal` unchanged when it is set (a corrected re-run of
// a reviewed photo); otherwise writes the photo as "<uuid>.png" into the
// "Originals" folder of the save folder (the book module folder when the
// save path is empty) and returns its full path, or an empty string when it
// could not be written.
QString preserveBookOriginal(const QImage& photo, const ImageProcessParams& saveParams,
                             const QString& existingOriginal);
