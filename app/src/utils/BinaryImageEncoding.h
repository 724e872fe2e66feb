#pragma once

// The application's own encoders for processed book pages: packed and
// continuous-tone PNG files that keep their tags, one-bit packing, the join
// of two spread pages, and the image PDF writer.

#include <QImage>
#include <QList>
#include <QString>

#include <functional>

namespace BinaryImageEncoding {

// Pages of this many raw pixel bytes or more are deflated in parallel bands.
inline constexpr qint64 kParallelThreshold = 64LL * 1024 * 1024;
// Largest file readPackedPng reads.
inline constexpr qint64 kMaxPackedPngBytes = 160LL * 1024 * 1024;

// Bands of the parallel path for `hardwareThreads` (0 when unknown).
int parallelWorkerCount(unsigned hardwareThreads);

// A marked 8-bit grey (picture tone) or RGB888 (picture tone or stamp
// composite) page as PNG, with its texts, resolution and colour profile. The
// target file is replaced only when the whole file was written.
bool writeContinuousBookPng(const QImage& image, const QString& path, QString* error = nullptr);
// The same for a marked RGB888 stamp composite only.
bool writeStampPng(const QImage& image, const QString& path, QString* error = nullptr);
// A continuous-tone book PNG or any black-and-white one-bit PNG; null when the
// file is not accepted.
QImage readPackedPng(const QString& path);

// A one-bit copy (table black, white) of an image whose every pixel is pure
// black or pure white; null otherwise and for stamp composites.
QImage pack(const QImage& image);
// The two pages of a spread side by side, tagged by what they hold; null when
// the pair cannot be joined without losing what it is.
QImage mergeHorizontal(const QImage& left, const QImage& right);

using PdfProgress = std::function<void(int page, int pageCount)>;
// One page per image, each exactly the size of its image at its scanning
// resolution. `jpegQuality` 0..99 pre-compresses colour and grey pages; 100
// keeps them as they are; -1 is Qt's default quality.
bool writePdf(const QList<QImage>& images, const QString& path, QString* error = nullptr, int jpegQuality = -1,
              const PdfProgress& progress = {});
// The resolution in dots per inch a page is placed at in a PDF file.
int pdfPageDpi(const QImage& image);

} // namespace BinaryImageEncoding
