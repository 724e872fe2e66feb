#pragma once

// The services a capture module is given by its module, all real, and the
// frames the tests show the shared camera view model.

#include "capture/barcodes.h"
#include "capture/scenes.h"
#include "support/page_fixture.h"
#include "support/qt_test_env.h"

#include "services/capture/BarcodeService.h"
#include "services/capture/CaptureProcessor.h"
#include "services/system/ConfigService.h"
#include "services/capture/DocumentDetector.h"
#include "services/capture/ImageProcessingService.h"
#include "services/output/OutputService.h"
#include "viewmodels/shared/CacheListViewModel.h"
#include "viewmodels/shared/ImageListViewModel.h"
#include "viewmodels/shared/SelectionViewModel.h"
#include "viewmodels/shared/SharedCameraViewModel.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace moduletest {

struct Rig {
    QTemporaryDir dir;
    ImageProcessingService processing;
    OutputService output{&processing};
    DocumentDetector detector;
    CaptureProcessor processor;
    BarcodeService barcodes;
    SelectionViewModel selection;
    ImageListViewModel list;
    CacheListViewModel multiCache;
    CacheListViewModel mergeCache;
    SharedCameraViewModel* camera = SharedCameraViewModel::instance();

    Rig()
    {
        multiCache.setCacheDir(dir.filePath("cache/document"));
        mergeCache.setCacheDir(dir.filePath("cache/document_idc"));
        mergeCache.setMaxCount(2);
        QDir().mkpath(savePath());
    }
    QString savePath() const { return dir.filePath("Capture"); }
    // The frame as the camera's preview delivers it.
    void show(const QImage& frame) { camera->onFrameReceived(frame); }
    QStringList files(const QString& pattern = "*") const
    {
        return QDir(savePath()).entryList({pattern}, QDir::Files, QDir::Name);
    }
};

// Runs queued completions until `done` holds (captures and exports finish
// on the pool).
inline bool settle(const std::function<bool()>& done, int ms = 120000)
{
    return QTest::qWaitFor(done, ms);
}

// Two sheets side by side on a dark desk. (The library's rectangle search
// reports three sheets in one frame as a single region, in every layout
// tried, so the several-region tests use two.)
inline QImage twoPages()
{
    return scenes::deskScene(1920, 1080,
                             {scenes::page({520, 560}, 600, 800, 3.0f), scenes::page({1420, 540}, 620, 820, -4.0f)}, 17);
}

inline QImage onePage(int width = 1920, int height = 1080, uint64_t seed = 13)
{
    return scenes::deskScene(width, height, {scenes::page({width * 0.5f, height * 0.5f}, height * 0.55f, height * 0.8f, 3.0f)},
                             seed);
}

inline QImage emptyDesk(uint64_t seed = 5) { return scenes::deskScene(1600, 900, {}, seed); }

// A sheet carrying the given codes (QR, then Code 128 when two) with text.
inline QImage codePage(const std::vector<std::string>& texts, uint64_t seed = 41)
{
    cv::Mat img = scenes::woodDesk(2000, 1400, seed);
    scenes::drawPage(img, scenes::page({1000, 700}, 1700, 1250, 0.8f, 0.02f), 2.0f, 236);
    if (!texts.empty())
        barcodes::print(img, barcodes::symbol(ZXing::BarcodeFormat::QRCode, texts[0], 9), 320, 260);
    if (texts.size() > 1)
        barcodes::print(img, barcodes::symbol(ZXing::BarcodeFormat::Code128, texts[1], 4, 160), 900, 820);
    scenes::unevenLight(img);
    scenes::sensor(img, 2.0, seed);
    return scenes::toFrame(img, 90);
}

} // namespace moduletest
