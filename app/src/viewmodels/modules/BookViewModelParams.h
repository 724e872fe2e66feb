#pragma once

// The Book module's option values and the option record every capture,
// review and export freezes when it starts. Stored as ints in the settings
// and in the book records.

#include <QMetaType>
#include <QString>

#include "viewmodels/modules/BookEnhancementSettings.h"

enum BookPageMode : int {
    BookPageSingle = 0,
    BookPageTwoLeft = 1,
    BookPageTwoRight = 2,
    BookPageMerged = 3,
};

enum BookPhotoMode : int {
    BookPhotoManual = 0,
    BookPhotoAutomatic = 1,
    BookPhotoTimed = 2,
};

enum BookScanMode : int {
    BookScanSingle = 0,
    BookScanMultiple = 1,
};

enum BookOutputEffect : int {
    BookEffectOriginal = 0,
    BookEffectGray = 1,
    BookEffectBlackWhite = 2,
    BookEffectBlackWhiteStamps = 3,
};

enum BookBinaryQuality : int {
    BookQualityFine = 0,
    BookQualityStandard = 1,
};

// 0 BMP, 1 PNG, 2 JPG, 3 TIF, 4 PDF, 5 text, 6 workbook, 7 document (5..7 by OCR).
enum BookOutputFormat : int {
    BookFormatBmp = 0,
    BookFormatPng = 1,
    BookFormatJpg = 2,
    BookFormatTif = 3,
    BookFormatPdf = 4,
    BookFormatText = 5,
    BookFormatExcel = 6,
    BookFormatWord = 7,
};

enum BookNamingMethod : int {
    BookNamingSerial = 0,
    BookNamingDateTime = 1,
    BookNamingNone = 2,
};

Q_DECLARE_METATYPE(BookPageMode)
Q_DECLARE_METATYPE(BookPhotoMode)
Q_DECLARE_METATYPE(BookScanMode)
Q_DECLARE_METATYPE(BookOutputEffect)
Q_DECLARE_METATYPE(BookBinaryQuality)
Q_DECLARE_METATYPE(BookOutputFormat)
Q_DECLARE_METATYPE(BookNamingMethod)

// The options of one capture, review or export, frozen when it starts.
struct BookScanParams {
    int pageMode = BookPageSingle;
    int selectedPageSide = -1; // -1 automatic, 0 left, 1 right
    int photoMode = BookPhotoManual;
    int scanMode = BookScanSingle;
    int timedInterval = 5;
    int outputEffect = BookEffectOriginal;
    int binaryQuality = BookQualityFine;
    bool preservePictureTone = true;
    bool removeFingers = false;
    int outputFormat = BookFormatPng;
    int namingMethod = BookNamingSerial;
    QString namePrefix = QStringLiteral("BOOK");
    int binaryThreshold = 128; // kept and persisted; nothing reads it
    QString ocrLanguage = QStringLiteral("ChinesePRC,English");
    BookEnhancementSettings enhancement;
};

Q_DECLARE_METATYPE(BookScanParams)

