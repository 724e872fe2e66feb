// Capture overlays rendered into images, and the meta-object lists of the
// module widgets.

#include "support/qt_test_env.h"

#include "app/ThemeManager.h"
#include "services/capture/BarcodeService.h"
#include "views/modules/barcode/BarcodeOverlay.h"
#include "views/modules/barcode/BarcodeSettingsPanel.h"
#include "views/modules/document/DocumentOverlay.h"
#include "views/modules/document/DocumentSettingsPanel.h"
#include "views/modules/photo/PhotoOverlay.h"
#include "views/modules/photo/PhotoSettingsPanel.h"
#include "views/shared/panels/WatermarkPopup.h"

#include <QImage>
#include <QMetaMethod>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QImage renderOf(QWidget& w)
{
    QImage image(w.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

int alphaAt(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}

QStringList ownMethods(const QMetaObject* meta)
{
    QStringList out;
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
        out << QString::fromLatin1(meta->method(i).methodSignature());
    return out;
}

} // namespace

TEST(PhotoOverlay, GuideLinesSitOnThirdsWithACentreCross)
{
    PhotoOverlay overlay;
    overlay.resize(1000, 600);
    overlay.setGuideLinesVisible(true);
    const QImage image = renderOf(overlay);
    // A 1 px antialiased line on a whole coordinate covers that pixel column
    // and the one before it; the first dash runs from 0 to 4.
    for (int x : {333, 666}) {
        EXPECT_GT(alphaAt(image, x, 2), 0) << x;
        EXPECT_EQ(alphaAt(image, x - 3, 2), 0) << x;
        EXPECT_EQ(alphaAt(image, x + 2, 2), 0) << x;
    }
    for (int y : {200, 400}) {
        EXPECT_GT(alphaAt(image, 2, y), 0) << y;
        EXPECT_EQ(alphaAt(image, 2, y - 3), 0) << y;
        EXPECT_EQ(alphaAt(image, 2, y + 2), 0) << y;
    }
    EXPECT_EQ(alphaAt(image, 500, 2), 0);
    EXPECT_EQ(alphaAt(image, 100, 100), 0);
    // Solid cross arms of 20 px around (500, 300), more opaque than the dashes.
    EXPECT_GT(alphaAt(image, 515, 300), alphaAt(image, 333, 2));
    EXPECT_GT(alphaAt(image, 500, 285), alphaAt(image, 2, 200));
    EXPECT_EQ(alphaAt(image, 525, 300), 0);
}

TEST(PhotoOverlay, CountdownHasAShadowAndCaptureFlashEnds)
{
    PhotoOverlay overlay;
    overlay.resize(1280, 720);
    overlay.showCountdown(10);
    QImage image = renderOf(overlay);
    EXPECT_EQ(alphaAt(image, 5, 5), 100);
    int white = 0;
    for (int y = 0; y < 720; y += 3)
        for (int x = 0; x < 1280; x += 3)
            white += image.pixel(x, y) == qRgba(255, 255, 255, 255) ? 1 : 0;
    EXPECT_GT(white, 50);
    overlay.showCaptureAnimation();
    EXPECT_EQ(overlay.countdown(), 0);
    EXPECT_TRUE(overlay.isFlashing());
    image = renderOf(overlay);
    EXPECT_EQ(alphaAt(image, 5, 5), 200);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !overlay.isFlashing(); }, 1000));
    EXPECT_EQ(alphaAt(renderOf(overlay), 5, 5), 0);
}

TEST(DocumentOverlay, NoCountdownPaintsNothing)
{
    DocumentOverlay overlay;
    overlay.resize(400, 300);
    for (int seconds : {0, -2}) {
        overlay.showCountdown(seconds);
        const QImage image = renderOf(overlay);
        bool any = false;
        for (int y = 0; y < image.height() && !any; ++y)
            for (int x = 0; x < image.width() && !any; ++x)
                any = alphaAt(image, x, y) != 0;
        EXPECT_FALSE(any) << seconds;
    }
    overlay.showCountdown(3);
    EXPECT_EQ(alphaAt(renderOf(overlay), 2, 2), 100);
}

TEST(BarcodeOverlay, InvalidBoundsAreSkippedAndLabelsSitAboveTheBox)
{
    BarcodeOverlay overlay;
    overlay.resize(640, 480);
    BarcodeResult empty;
    empty.bounds = QRect(QPoint(0, 0), QPoint(-1, -1));
    empty.format = "QRCode";
    BarcodeResult code;
    code.bounds = QRect(200, 150, 100, 80);
    code.format = "EAN-13";
    overlay.setBarcodeResults({empty, code});
    const QImage image = renderOf(overlay);
    const QColor success = Theme::success();
    auto isSuccess = [&](int x, int y) {
        const QColor c = QColor::fromRgba(image.pixel(x, y));
        return c.alpha() == 255 && qAbs(c.red() - success.red()) < 8 && qAbs(c.green() - success.green()) < 8
            && qAbs(c.blue() - success.blue()) < 8;
    };
    EXPECT_TRUE(isSuccess(250, 150)); // top edge
    EXPECT_TRUE(isSuccess(200, 190)); // left edge
    EXPECT_FALSE(isSuccess(250, 190)); // no fill
    EXPECT_TRUE(isSuccess(202, 140)); // label background just above the box
    // Nothing near the origin, where the empty rectangle would be.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(alphaAt(image, x, y), 0);
    overlay.clearResults();
    EXPECT_EQ(alphaAt(renderOf(overlay), 250, 150), 0);
}

TEST(ModuleWidgets, MetaObjectListsAreAsTabled)
{
    EXPECT_EQ(ownMethods(&BarcodeOverlay::staticMetaObject), QStringList{"showCountdown(int)"});
    EXPECT_EQ(ownMethods(&DocumentOverlay::staticMetaObject),
              (QStringList{"clearDetection()", "showCountdown(int)"}));
    EXPECT_TRUE(ownMethods(&PhotoOverlay::staticMetaObject).isEmpty());
    EXPECT_TRUE(ownMethods(&WatermarkPopup::staticMetaObject).isEmpty());
    EXPECT_EQ(ownMethods(&BarcodeSettingsPanel::staticMetaObject),
              (QStringList{"onPhotoModeChanged(int)", "onPhotoIntervalChanged(int)", "onBarcodeScanModeChanged(int)",
                           "onCropSelectionChanged(int)", "onOutputEffectChanged(int)", "onOutputFormatChanged(int)",
                           "onNamingMethodChanged(int)", "onNamePrefixChanged()", "onScanButtonClicked()",
                           "onTimerTimeout()", "updateButtonStyle()"}));
    EXPECT_EQ(ownMethods(&DocumentSettingsPanel::staticMetaObject),
              (QStringList{"onPhotoModeChanged(int)", "onPhotoIntervalChanged(int)", "onScanModeChanged(int)",
                           "onCropSelectionChanged(int)", "onOutputEffectChanged(int)", "onOutputFormatChanged(int)",
                           "onOcrLangChanged(QStringList)", "onNamingMethodChanged(int)", "onNamePrefixChanged()",
                           "onScanButtonClicked()", "onExportButtonClicked()", "onTimerTimeout()",
                           "updateButtonStyle()"}));
    EXPECT_EQ(ownMethods(&PhotoSettingsPanel::staticMetaObject),
              (QStringList{"cropModeChanged(bool,int,int)", "addCustomRect(bool)", "delCustomRect()",
                           "onPhotoModeChanged(int)", "onPhotoIntervalChanged(int)", "onPhotoButtonClicked()",
                           "onCropSelectionChanged(int)", "onOutputEffectChanged(int)", "onOutputFormatChanged(int)",
                           "onNamingMethodChanged(int)", "onNamePrefixChanged()", "updatePhotoButtonStyle()",
                           "onTimerTimeout()"}));
    for (const QMetaObject* meta : {&BarcodeOverlay::staticMetaObject, &DocumentOverlay::staticMetaObject,
                                    &PhotoOverlay::staticMetaObject, &BarcodeSettingsPanel::staticMetaObject,
                                    &DocumentSettingsPanel::staticMetaObject, &PhotoSettingsPanel::staticMetaObject,
                                    &WatermarkPopup::staticMetaObject})
        EXPECT_EQ(meta->propertyCount(), meta->propertyOffset()) << meta->className();

    PhotoOverlay photo;
    EXPECT_NE(photo.qt_metacast("PhotoOverlay"), nullptr);
    EXPECT_NE(photo.qt_metacast("BaseOverlayWidget"), nullptr);
    EXPECT_EQ(photo.qt_metacast("PopupPanel"), nullptr);
    WatermarkPopup popup;
    for (const char* name : {"WatermarkPopup", "PopupPanel", "FramelessPanel"})
        EXPECT_NE(popup.qt_metacast(name), nullptr) << name;
    EXPECT_EQ(popup.qt_metacast("BaseOverlayWidget"), nullptr);
}
