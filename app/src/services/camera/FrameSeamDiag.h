#pragma once

// Seam diagnostics of preview and still frames: measures whether the column
// just left of the quarter width is brighter than its neighbours (the mark of
// a row copy with the wrong stride). Off unless VARNEL_SEAM_DIAG is set to a
// text that does not start with '0'; then it logs at most one preview line
// every three seconds and one line per still capture.

#include <QDebug>
#include <QImage>
#include <QString>

#include <atomic>
#include <cstdlib>

namespace FrameSeamDiag {

inline bool enabled()
{
    // 0 not yet read, 1 off, 2 on; two first readers read the same variable.
    static std::atomic<int> state{0};
    int s = state.load(std::memory_order_relaxed);
    if (s == 0) {
        const char* value = std::getenv("VARNEL_SEAM_DIAG");
        s = (value && value[0] != '\0' && value[0] != '0') ? 2 : 1;
        state.store(s, std::memory_order_relaxed);
    }
    return s == 2;
}

inline double seamScoreRaw(const uchar* data, int width, int height, int bytesPerLine, int bytesPerPixel,
                           int* seamColumn)
{
    if (!data || width < 8 || height < 8 || bytesPerPixel < 3) {
        if (seamColumn)
            *seamColumn = -1;
        return 0.0;
    }
    const int d = width / 4;
    if (seamColumn)
        *seamColumn = d - 1;
    if (width < 12)
        return 0.0;
    const int r0 = height / 4;
    const int r1 = 3 * height / 4;
    if (r1 - r0 < 200)
        return 0.0;
    const int step = (r1 - r0) / 200;
    const qint64 stride = bytesPerLine > 0 ? bytesPerLine : qint64(width) * bytesPerPixel;
    double sums[3] = {0, 0, 0};
    qint64 counts[3] = {0, 0, 0};
    for (int r = r0; r < r1; r += step) {
        const uchar* row = data + qint64(r) * stride;
        for (int c = 0; c < 3; ++c) {
            const uchar* px = row + qint64(d - 2 + c) * bytesPerPixel;
            sums[c] += double(px[0]) + px[1] + px[2];
            counts[c] += 3;
        }
    }
    const double left = sums[0] / double(counts[0]);
    const double mid = sums[1] / double(counts[1]);
    const double right = sums[2] / double(counts[2]);
    return mid - (left + right) / 2.0;
}

inline double seamScoreQImage(const QImage& image, int* seamColumn)
{
    if (image.isNull()) {
        if (seamColumn)
            *seamColumn = -1;
        return 0.0;
    }
    QImage source = image;
    const QImage::Format f = image.format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied)
        source = image.convertToFormat(QImage::Format_RGB32);
    return seamScoreRaw(source.constBits(), source.width(), source.height(), int(source.bytesPerLine()), 4,
                        seamColumn);
}

inline void logQImageStage(const char* stage, const QImage& image)
{
    if (!enabled() || image.isNull())
        return;
    int column = -1;
    const double score = seamScoreQImage(image, &column);
    const qsizetype packed = qsizetype(4) * image.width();
    const QString line = QStringLiteral("[SeamDiag][%1] size=%2x%3 qBPL=%4 packedBPL=%5 bplMismatch=%6 seamCol=%7 seamScore=\"%8\"")
                             .arg(QString::fromUtf8(stage))
                             .arg(image.width())
                             .arg(image.height())
                             .arg(image.bytesPerLine())
                             .arg(packed)
                             .arg(image.bytesPerLine() != packed ? 1 : 0)
                             .arg(column)
                             .arg(QString::number(score, 'f', 2));
    qInfo().noquote() << line;
}

} // namespace FrameSeamDiag
