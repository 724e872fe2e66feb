#pragma once

// The icon of a listed file that is not an image (an exported PDF, a
// spreadsheet, a text or Word document, a video), drawn wherever a thumbnail
// would be. Types without artwork get a labelled tile.

#include <QColor>
#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace FileTypeIcon {

// Whether the list and the tiles decode the file as a picture.
inline bool isImageFile(const QString& filePath)
{
    static const QStringList suffixes = {
        QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("bmp"),
        QStringLiteral("gif"), QStringLiteral("tiff"), QStringLiteral("tif"), QStringLiteral("webp"),
        QStringLiteral("ico"), QStringLiteral("pbm"), QStringLiteral("pgm"), QStringLiteral("ppm"),
        QStringLiteral("xpm"), QStringLiteral("xbm")};
    return suffixes.contains(QFileInfo(filePath).suffix().toLower());
}

inline QString resource(const QString& filePath)
{
    const QString suffix = QFileInfo(filePath).suffix().toLower();
    if (suffix == QLatin1String("pdf"))
        return QStringLiteral(":/images/pdf.svg");
    if (suffix == QLatin1String("xls") || suffix == QLatin1String("xlsx") || suffix == QLatin1String("csv"))
        return QStringLiteral(":/images/excel.svg");
    if (suffix == QLatin1String("doc") || suffix == QLatin1String("docx"))
        return QStringLiteral(":/images/word.svg");
    if (suffix == QLatin1String("txt"))
        return QStringLiteral(":/images/txt.svg");
    static const QStringList videos = {QStringLiteral("mp4"), QStringLiteral("avi"), QStringLiteral("mov"),
                                       QStringLiteral("mkv"), QStringLiteral("wmv"), QStringLiteral("flv")};
    if (videos.contains(suffix))
        return QStringLiteral(":/images/video.svg");
    return {};
}

// The text of the labelled tile: the suffix upper-cased, at most 4 letters.
inline QString label(const QString& filePath)
{
    const QString suffix = QFileInfo(filePath).suffix();
    return suffix.isEmpty() ? QStringLiteral("FILE") : suffix.toUpper().left(4);
}

inline QColor tileColor(const QString& filePath)
{
    return QColor(QFileInfo(filePath).suffix().startsWith(QLatin1String("ppt"), Qt::CaseInsensitive) ? "#D05A2A"
                                                                                                       : "#788291");
}

inline int labelPixelSize(qreal tileHeight)
{
    return std::max(10, int(std::lround(tileHeight * 0.2)));
}

inline void paint(QPainter& painter, const QString& filePath, const QRectF& rect)
{
    painter.save();
    const QString path = resource(filePath);
    if (!path.isEmpty()) {
        QSvgRenderer renderer(path);
        if (renderer.isValid()) {
            renderer.render(&painter, rect);
            painter.restore();
            return;
        }
    }
    painter.fillRect(rect, tileColor(filePath));
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setWeight(QFont::Bold);
    font.setPixelSize(labelPixelSize(rect.height()));
    painter.setFont(font);
    painter.drawText(rect, Qt::AlignCenter, label(filePath));
    painter.restore();
}

} // namespace FileTypeIcon
