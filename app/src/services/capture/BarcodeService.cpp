#include "services/capture/BarcodeService.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QHash>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "folica/folica_barcode.h"
#include "utils/FolicaImageRef.h"

namespace {

QString fixedText(const char* field, size_t capacity)
{
    return QString::fromUtf8(field, static_cast<qsizetype>(strnlen(field, capacity)));
}

QList<BarcodeResult> decodeImage(const QImage& image, bool tryHarder, int maxSymbols, int budgetMs = 0)
{
    QList<BarcodeResult> results;
    if (image.isNull())
        return results;
    const FolicaImageRef handle = FolicaImageRef::fromQImage(image);
    folica_barcode_config config = folica_create_default_barcode_config();
    config.try_harder = tryHarder ? 1 : 0;
    config.max_symbols = maxSymbols;
    config.reserved = budgetMs > 0 ? budgetMs : 0;
    folica_barcode_result* found = folica_scan_barcodes(handle.get(), &config);
    if (!found)
        return results;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < found->count; ++i) {
        const folica_barcode_item& item = found->items[i];
        if (item.valid == 0)
            continue;
        const QString text = fixedText(item.text, sizeof(item.text)).trimmed();
        if (text.isEmpty())
            continue;
        BarcodeResult result;
        result.text = text;
        // GS1 data is shown with bracketed application identifiers; the raw
        // text keeps what a GS1 parser needs (symbology identifier, GS
        // separators, neither of which trimming removes).
        const char* raw = folica_barcode_raw_text(found, i);
        result.rawText = raw ? QString::fromUtf8(raw).trimmed() : text;
        result.format = fixedText(item.format, sizeof(item.format));
        result.confidence = 1.0f;
        result.detectedTime = now;
        result.lastDetectedTime = now;
        results << result;
    }
    folica_free_barcode_results(found);
    return results;
}

void scanBarcodeBands(QList<BarcodeResult>& results, const QImage& image, int, const QElapsedTimer& timer,
                      int budgetMs)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const QList<barcode_detail::Band> bands = barcode_detail::findBands(barcode_detail::stripeScores(grey));
    for (const barcode_detail::Band& band : bands) {
        const qint64 left = budgetMs > 0 ? budgetMs - timer.elapsed() : 0;
        if (budgetMs > 0 && left <= 0) {
            qInfo() << "[Barcode] band pass out of time budgetMs=" << budgetMs;
            return;
        }
        const QList<BarcodeResult> found = decodeImage(
            image.copy(0, band.top, image.width(), band.bottom - band.top), true, 1, static_cast<int>(left));
        qInfo() << "[Barcode] band" << band.top << band.bottom << "results=" << found.size();
        results = barcode_detail::mergeResults(results, found);
    }
}

} // namespace

namespace barcode_detail {

QList<int> stripeScores(const QImage& grey)
{
    QList<int> scores;
    if (grey.isNull())
        return scores;
    const QImage eight = grey.format() == QImage::Format_Grayscale8 ? grey
                                                                     : grey.convertToFormat(QImage::Format_Grayscale8);
    scores.reserve(eight.height());
    for (int y = 0; y < eight.height(); ++y) {
        const uchar* row = eight.constScanLine(y);
        int score = 0;
        int previous = row[0];
        for (int x = 2; x < eight.width(); x += 2) {
            if (std::abs(int(row[x]) - previous) > 40)
                ++score;
            previous = row[x];
        }
        scores << score;
    }
    return scores;
}

QList<Band> findBands(const QList<int>& scores)
{
    QList<Band> bands;
    const int height = int(scores.size());
    if (height == 0)
        return bands;
    const int strongest = *std::max_element(scores.begin(), scores.end());
    if (strongest < 20)
        return bands;
    const int threshold = std::max(12, strongest * 35 / 100);
    int y = 0;
    while (y < height) {
        if (scores[y] < threshold) {
            ++y;
            continue;
        }
        const int start = y;
        while (y < height && scores[y] >= threshold)
            ++y;
        if (y - start < 40)
            continue;
        const Band band{std::max(0, start - 56), std::min(height, y + 56)};
        // The whole-image decode already covered a band this tall.
        if (band.bottom - band.top >= height * 9 / 10)
            continue;
        bands << band;
    }
    return bands;
}

QString barcodeKey(const BarcodeResult& result)
{
    return result.format + QLatin1Char('\n') + result.text;
}

QList<BarcodeResult> mergeResults(const QList<BarcodeResult>& current, const QList<BarcodeResult>& band)
{
    QHash<QString, int> currentCount, bandCount;
    QHash<QString, BarcodeResult> byKey;
    QStringList order;
    const auto take = [&](const QList<BarcodeResult>& list, QHash<QString, int>& counts) {
        for (const BarcodeResult& result : list) {
            const QString key = barcodeKey(result);
            ++counts[key];
            if (!byKey.contains(key))
                order << key;
            byKey.insert(key, result);
        }
    };
    take(current, currentCount);
    take(band, bandCount);

    QList<BarcodeResult> merged;
    for (const QString& key : order) {
        const int times = std::max(currentCount.value(key), bandCount.value(key));
        for (int i = 0; i < times; ++i)
            merged << byKey.value(key);
    }
    return merged;
}

} // namespace barcode_detail

BarcodeService::BarcodeService(QObject* parent)
    : QObject(parent)
{
}

BarcodeService::~BarcodeService() = default;

bool BarcodeService::isAvailable() const
{
    return folica_is_barcode_available() != 0;
}

QList<BarcodeResult> BarcodeService::recognize(const QImage& image, bool tryHarder, int maxSymbols, int budgetMs)
{
    if (image.isNull())
        return {};
    QElapsedTimer timer;
    timer.start();
    const int limit = tryHarder ? 2560 : 1280;
    const QImage working = image.width() > limit || image.height() > limit
        ? image.scaled(limit, limit, Qt::KeepAspectRatio, Qt::FastTransformation)
        : image;

    QList<BarcodeResult> results = decodeImage(working, tryHarder, maxSymbols, budgetMs);
    if (maxSymbols != 1 && tryHarder && working.width() >= 160 && working.height() >= 80)
        scanBarcodeBands(results, working, maxSymbols, timer, budgetMs);

    qInfo().nospace() << "[Barcode] recognize image= " << working.size() << " tryHarder= "
                      << (tryHarder ? "true" : "false") << " maxSymbols= " << maxSymbols
                      << " results= " << results.size() << " elapsedMs= " << timer.elapsed();
    return results;
}
