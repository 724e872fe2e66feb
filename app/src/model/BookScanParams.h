#pragma once

// The book options frozen for one capture, review or export, and their
// enumerations. Values are stored as plain ints in the settings and in the
// book records, so they must never be renumbered.

#include "model/BookEnhancementSettings.h"

#include <QMetaType>
#include <QString>

enum BookPageMode { BookPageSingle = 0, BookPageTwoLeft = 1, BookPageTwoRight = 2, BookPageMerged = 3 };
enum BookPhotoMode { BookPhotoManual = 0, BookPhotoAutomatic = 1, BookPhotoTimed = 2 };
enum BookScanMode { BookScanSingle = 0, BookScanMulti = 1 };
// 4, 5 and 6 are older spellings of 0, 1 and 2 that settings may still hold.
enum BookOutputEffect {
    BookEffectOriginal = 0,
    BookEffectGrey = 1,
    BookEffectBlackWhite = 2,
    BookEffectBlackWhiteStamps = 3,
    BookEffectLegacyOriginal = 4,
    BookEffectLegacyGrey = 5,
    BookEffectLegacyBlackWhite = 6
};
enum BookBinaryQuality { BookBinaryFine = 0, BookBinaryStandard = 1 };
enum BookOutputFormat {
    BookFormatBmp = 0,
    BookFormatPng = 1,
    BookFormatJpg = 2,
    BookFormatTif = 3,
    BookFormatPdf = 4,
    BookFormatText = 5,
    BookFormatExcel = 6,
    BookFormatWord = 7
};
enum BookNamingMethod { BookNamingSerial = 0, BookNamingDateTime = 1, BookNamingNone = 2 };

struct BookScanParams {
    BookPageMode pageMode = BookPageSingle;
    int selectedPageSide = -1; // -1 automatic, 0 left, 1 right
    BookPhotoMode photoMode = BookPhotoManual;
    BookScanMode scanMode = BookScanSingle;
    int timedInterval = 5; // seconds
    BookOutputEffect outputEffect = BookEffectOriginal;
    BookBinaryQuality binaryQuality = BookBinaryFine;
    bool preservePictureTone = true;
    bool removeFingers = false;
    BookOutputFormat outputFormat = BookFormatPng;
    BookNamingMethod namingMethod = BookNamingSerial;
    QString namePrefix = QStringLiteral("BOOK");
    int binaryThreshold = 128; // kept and persisted; nothing processes with it
    QString ocrLanguage = QStringLiteral("ChinesePRC,English");
    BookEnhancementSettings enhancement;
};

Q_DECLARE_METATYPE(BookPageMode)
Q_DECLARE_METATYPE(BookPhotoMode)
Q_DECLARE_METATYPE(BookScanMode)
Q_DECLARE_METATYPE(BookOutputEffect)
Q_DECLARE_METATYPE(BookBinaryQuality)
Q_DECLARE_METATYPE(BookOutputFormat)
Q_DECLARE_METATYPE(BookNamingMethod)
Q_DECLARE_METATYPE(BookScanParams)
