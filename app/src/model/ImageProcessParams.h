#pragma once

// How a capture is processed, named and saved. Every capture module fills one
// of these; the image processing service reads the processing half, the
// output service the naming and saving half.

#include <QColor>
#include <QMetaType>
#include <QPolygonF>
#include <QString>

enum CropMode : int {
    CropNone = 0,
    CropAuto = 1,
    CropCustom = 2,
};

enum OutputEffect : int {
    EffectOriginal = 0,
    EffectGray = 1,
    EffectBlackWhite = 2,
    EffectBlackWhiteKeepStamps = 3,
};

// Any value outside 0..7 is saved with the ".jpg" extension.
enum OutputFormat : int {
    FormatJpg = 0,
    FormatPng = 1,
    FormatBmp = 2,
    FormatTif = 3,
    FormatPdf = 4,
    FormatTxt = 5,
    FormatXlsx = 6,
    FormatDocx = 7,
};

enum NamingRule : int {
    NamingSerial = 0,
    NamingDateTime = 1,
    NamingPrefixOnly = 2,
};

enum WatermarkPosition : int {
    PositionFill = 0,
    PositionTopLeft = 1,
    PositionTopCenter = 2,
    PositionTopRight = 3,
    PositionMiddleLeft = 4,
    PositionCenter = 5,
    PositionMiddleRight = 6,
    PositionBottomLeft = 7,
    PositionBottomCenter = 8,
    PositionBottomRight = 9,
};

enum WatermarkStyle : int {
    StyleHorizontal = 0,
    StyleVertical = 1,
    StyleSlanted = 2,
};

struct WatermarkConfig {
    bool enabled = false;
    // May hold %y, %mo, %d, %h, %mi, %s: replaced by the time of drawing.
    QString text;
    QString fontName;
    double fontSize = 24.0;
    QColor color = Qt::white;
    bool semiTransparent = false;
    WatermarkPosition position = PositionBottomRight;
    WatermarkStyle style = StyleHorizontal;
    int margin = 10;
    // A picture file; when set it is drawn instead of the text.
    QString imagePath;
};

struct ImageProcessParams {
    CropMode cropMode = CropNone;
    QPolygonF cropRegion;
    // Carried to the document detector, which stores them; nothing here acts on them.
    bool edgeRestore = false;
    bool edgeReplace = false;
    double rotation = 0.0;
    OutputEffect outputEffect = EffectOriginal;
    WatermarkConfig watermark;
    OutputFormat outputFormat = FormatJpg;
    int jpegQuality = 95;
    NamingRule namingRule = NamingSerial;
    QString customPrefix = QStringLiteral("IMG");
    int reservedNumber = 1;
    // Empty: the output service's default save folder.
    QString savePath;
    QString ocrLanguage = QStringLiteral("eng");
};

class QDataStream;
QDataStream& operator<<(QDataStream& out, CropMode value);
QDataStream& operator>>(QDataStream& in, CropMode& value);
QDataStream& operator<<(QDataStream& out, OutputEffect value);
QDataStream& operator>>(QDataStream& in, OutputEffect& value);
QDataStream& operator<<(QDataStream& out, OutputFormat value);
QDataStream& operator>>(QDataStream& in, OutputFormat& value);
QDataStream& operator<<(QDataStream& out, NamingRule value);
QDataStream& operator>>(QDataStream& in, NamingRule& value);
QDataStream& operator<<(QDataStream& out, WatermarkPosition value);
QDataStream& operator>>(QDataStream& in, WatermarkPosition& value);
QDataStream& operator<<(QDataStream& out, WatermarkStyle value);
QDataStream& operator>>(QDataStream& in, WatermarkStyle& value);

Q_DECLARE_METATYPE(CropMode)
Q_DECLARE_METATYPE(OutputEffect)
Q_DECLARE_METATYPE(OutputFormat)
Q_DECLARE_METATYPE(NamingRule)
Q_DECLARE_METATYPE(WatermarkPosition)
Q_DECLARE_METATYPE(WatermarkStyle)
Q_DECLARE_METATYPE(WatermarkConfig)
Q_DECLARE_METATYPE(ImageProcessParams)

// Registers the six enumerations (with comparison and data-stream support) so
// they travel in queued signals and QVariant. Safe to call more than once.
void registerImageProcessParamsTypes();
