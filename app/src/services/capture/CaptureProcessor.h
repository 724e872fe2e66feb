#pragma once

#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include "services/capture/DetectionResult.h"
#include "model/BookEnhancementSettings.h"
#include "model/SelectionRegion.h"

class DocumentDetector;

// Turns a captured frame into the image (or images) a module saves: the
// crop the module selected, then its output effect; and, for the Book
// module, the book page looks. All image work is the library's. The class
// keeps no state an operation changes, so captures may run at once.
class CaptureProcessor : public QObject {
    Q_OBJECT

public:
    enum CropMode {
        NoCrop = 0,
        AutoCropSingle = 1,
        AutoCropMulti = 2,
        CustomPolygon = 3,
        CustomRectangle = 4,
    };
    Q_ENUM(CropMode)

    // Stored as int: any int read from the settings is a value of the type,
    // and an unknown one leaves the image unchanged.
    enum ImageEffect : int {
        EffectOriginal = 0,
        EffectGrayscale = 1,
        EffectBinary = 2,
        EffectBinaryKeepStamps = 3,
        EffectBleachGray = 4,
        EffectBleachBinary = 5,
        EffectBookScanColor = 6,
        EffectBookScanGray = 7,
        EffectBookScanBinary = 8,
    };
    Q_ENUM(ImageEffect)

    struct ProcessParams {
        CropMode cropMode = NoCrop;
        SelectionRegion customRegion;
        DetectionResult detection;
        MultiDetectionResult multiDetection;
        ImageEffect effect = EffectOriginal;
        int binaryThreshold = 128;
        bool edgeRestore = false;
        bool edgeReplace = false;
    };

    struct ProcessResult {
        bool success = false;
        QImage image;
        QList<QImage> images;
        QString error;
        // Said to the user beside a successful result: an automatic crop
        // that kept the whole frame, a black-and-white page whose print was
        // too faint came out grey (one line each).
        QString notice;
    };

    // The note for a black-and-white page that was saved grey.
    static QString faintPrintNotice();
    // The notes of an automatic crop that kept the whole frame: no outline
    // was found, or the one found was no page (a word, a cell, a speck).
    static QString noOutlineNotice();
    static QString implausibleOutlineNotice();

    explicit CaptureProcessor(QObject* parent = nullptr);

    // Not owned; null leaves the automatic crops to what the parameters carry.
    void setDetector(DocumentDetector* detector);

    ProcessResult process(const QImage& image, const ProcessParams& params);

    QImage applyEffect(const QImage& image, ImageEffect effect, int threshold);
    QImage perspectiveCrop(const QImage& image, const QPolygonF& polygon);
    QImage rectangleCrop(const QImage& image, const QRectF& rect);
    QImage toBinary(const QImage& image, int threshold = 128);
    QImage applyCleanPaperEffect(const QImage& image, ImageEffect effect);

    // Book page looks. Library failures throw std::runtime_error (and the
    // grid check of addBookStamps std::invalid_argument); a report is
    // written only after the library succeeded.
    QImage applyBookEffect(const QImage& page, ImageEffect effect, const QImage& coverage,
                           const BookEnhancementSettings& settings, QJsonObject* report,
                           const QImage& repairMask, bool preserveStampColors, const QImage& stampLayer,
                           const QJsonObject& stampReport);
    static QImage standardBookBinary(const QImage& page, QJsonObject* report);
    static QImage addBookStamps(const QImage& binary, const QImage& page, const QImage& coverage,
                                const QImage& stampLayer, const QJsonObject& stampReport, QJsonObject* report);
    static QImage bookGrayscale(const QImage& image);
    static void blendBookSpreadSeam(QImage& left, QImage& right);
    static QString bookStampModelPath();

signals:
    void progressChanged(int progress, const QString& step);

private:
    // The multiple-document crop; fills `images` and may set `cropFailed`.
    // Returns how many outlines were found but judged no page.
    int cropMultiple(const QImage& image, const ProcessParams& params, QList<QImage>& images, bool& cropFailed);

    DocumentDetector* m_detector = nullptr;
};

namespace bookscan_detail {

// A one-bit page (either bit order, black and white in either table order)
// expanded to 24-bit RGB through a table of pre-expanded bytes, rows in
// parallel; any other image through QImage's own conversion. Keeps the
// resolution, device pixel ratio, colour space and text entries.
QImage expandStampBinary(const QImage& binary);

// Packs a grey or colour page to one bit, black (index 0) and white, at
// 300 dots per inch.
QImage packBookBinary(const QImage& image);

} // namespace bookscan_detail
