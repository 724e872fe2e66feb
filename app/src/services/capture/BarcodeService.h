#pragma once

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointF>
#include <QRect>
#include <QString>

// One decoded code.
struct BarcodeResult {
    int kind = 0;
    QString text;    // trimmed
    QString rawText; // as the code holds it (GS1: symbology identifier and GS separators)
    QString format;  // the library's format name
    QList<QPointF> points;
    QRect bounds;
    float confidence = 0.0f;
    QDateTime detectedTime;
    QDateTime lastDetectedTime;
};

Q_DECLARE_METATYPE(BarcodeResult)
Q_DECLARE_METATYPE(QList<BarcodeResult>)

// Reads barcodes and two-dimensional codes from captures through the
// library. Besides one whole-image decode it cuts out horizontal bands of
// rows that look like barcode stripes and decodes them alone, which finds
// codes a decode of a busy page misses. Stateless: calls may overlap.
// Time a live frame's thorough pass may take, in milliseconds. Measured on
// one core: a plain read of a 1.2-1.8 MP camera photo costs 10-25 ms, the
// thorough pass on such a photo without a code two to six times that, and a
// label found only by a late turned stage about five times; the budget
// leaves room for slower machines, and a scan on a timer keeps pace with its
// one-second interval and still gets those labels.
inline constexpr int kLiveFrameBudgetMs = 250;

class BarcodeService : public QObject {
    Q_OBJECT

public:
    explicit BarcodeService(QObject* parent = nullptr);
    ~BarcodeService() override;

    bool isAvailable() const;
    // maxSymbols is the library's symbol limit (0: the library's own); a
    // limit of exactly 1 also skips the band pass, as does tryHarder false.
    // budgetMs > 0 bounds the thorough work on a live frame: the library's
    // stages stop when it is spent and no band is read after it; a frame
    // that runs out yields to the next one. 0: no limit (a still capture).
    QList<BarcodeResult> recognize(const QImage& image, bool tryHarder, int maxSymbols, int budgetMs = 0);
};

namespace barcode_detail {

struct Band {
    int top = 0;
    int bottom = 0; // exclusive
    bool operator==(const Band& other) const { return top == other.top && bottom == other.bottom; }
};

// Per row of a grey image: how often two samples two pixels apart differ by
// more than 40 grey levels.
QList<int> stripeScores(const QImage& grey);
// The bands worth decoding alone: runs of at least 40 strong rows widened by
// 56 rows on both sides, except bands of nine tenths of the height or more.
QList<Band> findBands(const QList<int>& scores);
QString barcodeKey(const BarcodeResult& result);
// Every code of both lists, each as often as the larger of its two counts;
// a band's result replaces the whole-image one of the same code.
QList<BarcodeResult> mergeResults(const QList<BarcodeResult>& current, const QList<BarcodeResult>& band);

} // namespace barcode_detail
