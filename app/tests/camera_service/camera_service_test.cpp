#include "support/message_capture.h"
#include "support/qt_test_env.h"
#include "support/scripted_folica.h"
#include "support/scripted_permissions.h"

#include "platform/SystemPermissionPlatform.h"
#include "services/camera/CameraService.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

using testsupport::MessageCapture;
using testsupport::ScriptedDevice;
using testsupport::ScriptedFolica;
using testsupport::setCameraPermission;

namespace {

class CameraServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setCameraPermission(SystemPermissionAllowed);
        lib.setDevices({{"usb-a", "Camera A"}, {"usb-b", "Camera B"}});
    }
    void TearDown() override { SystemPermissionPlatform::resetBackend(); }

    int indexOf(const QString& text) const { return lib.journal().indexOf(text); }

    ScriptedFolica lib;
};

// A 4-byte BGRA frame the way the capture queue hands it over.
struct Frame {
    std::vector<uint8_t> pixels;
    folica_image_view view{};
    Frame(int w, int h, uint8_t value, int pad = 0)
    {
        const int stride = w * 4 + pad;
        pixels.assign(size_t(stride) * size_t(h), value);
        view.data = pixels.data();
        view.size = int64_t(pixels.size());
        view.stride = stride;
        view.width = w;
        view.height = h;
        view.format = FOLICA_PIXEL_BGRA;
    }
};

} // namespace

TEST_F(CameraServiceTest, ListNamesFallBackToTheIndexAndNetworkCamerasCarryTheirAddress)
{
    ScriptedDevice bare{"", ""};
    bare.id = "x";
    bare.noName = true;
    bare.noId = true;
    ScriptedDevice wifi{"wifi://10.1.2.3", "Desk Wi-Fi"};
    wifi.transport = 2;
    wifi.sizes = {};
    lib.setDevices({bare, wifi});

    CameraService service;
    const QList<DeviceInfo> list = service.getDeviceList();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].name, "Camera 0");
    EXPECT_EQ(list[0].id, "device_0");
    EXPECT_EQ(list[0].type, 0);
    EXPECT_EQ(list[0].wifiIndex, -1);
    EXPECT_EQ(list[0].resolutions, (QList<QSize>{QSize(1920, 1080), QSize(1280, 720)}));
    EXPECT_TRUE(list[0].available);
    EXPECT_EQ(list[1].type, 1);
    EXPECT_EQ(list[1].transport, 2);
    EXPECT_EQ(list[1].wifiAddress, "10.1.2.3");
    EXPECT_EQ(list[1].wifiIndex, 1);
    EXPECT_TRUE(list[1].resolutions.isEmpty());
}

TEST_F(CameraServiceTest, OpenDeviceIsKeptByIdAfterReorderAndForgottenSilentlyWhenGone)
{
    CameraService service;
    service.getDeviceList();
    ASSERT_TRUE(service.openDevice(1));
    EXPECT_EQ(service.currentDevice(), lib.handle("usb-b"));

    lib.setDevices({{"usb-c", "Camera C"}, {"usb-b", "Camera B"}, {"usb-a", "Camera A"}});
    lib.setDevices({{"usb-b", "Camera B"}, {"usb-c", "Camera C"}, {"usb-a", "Camera A"}});
    service.getDeviceList();
    EXPECT_EQ(service.currentDeviceIndex(), 0);
    EXPECT_EQ(service.currentDevice(), lib.handle("usb-b"));

    lib.clearJournal();
    lib.setDevices({{"usb-a", "Camera A"}});
    service.getDeviceList();
    EXPECT_EQ(service.currentDeviceIndex(), -1);
    EXPECT_EQ(service.currentDevice(), nullptr);
    EXPECT_TRUE(lib.journal().isEmpty()) << lib.journal().join(", ").toStdString();

    lib.setDevices({});
    EXPECT_TRUE(service.getDeviceList().isEmpty());
}

TEST_F(CameraServiceTest, OpenOutOfRangeClosesThePreviousDeviceFirst)
{
    CameraService service;
    service.getDeviceList();
    ASSERT_TRUE(service.openDevice(0));
    QSignalSpy errors(&service, &CameraService::deviceError);
    lib.clearJournal();
    EXPECT_FALSE(service.openDevice(5));
    EXPECT_EQ(lib.journal(), QStringList{"closeAll"});
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0][0].toString(), "Device index out of range");
    EXPECT_EQ(service.lastError(), "Device index out of range");
    EXPECT_EQ(service.currentDeviceIndex(), -1);
    EXPECT_EQ(service.currentDevice(), nullptr);
}

TEST_F(CameraServiceTest, OnlyMinusThreeIsRetriedOnceAfterAClose)
{
    {
        CameraService service;
        service.getDeviceList();
        lib.openResults = {-3, 0};
        lib.clearJournal();
        EXPECT_TRUE(service.openDevice(0));
        EXPECT_EQ(lib.journal(), (QStringList{"open usb-a", "close usb-a", "open usb-a"}));
        EXPECT_EQ(service.lastResult(), 0);
    }
    {
        CameraService service;
        service.getDeviceList();
        lib.openResults = {-3, -3};
        lib.clearJournal();
        EXPECT_FALSE(service.openDevice(0));
        EXPECT_EQ(lib.journal(), (QStringList{"open usb-a", "close usb-a", "open usb-a"}));
        EXPECT_EQ(service.lastResult(), -3);
        EXPECT_EQ(service.lastError(), "Failed to open device");
    }
    {
        CameraService service;
        service.getDeviceList();
        lib.openResults = {-5};
        lib.clearJournal();
        EXPECT_FALSE(service.openDevice(1));
        EXPECT_EQ(lib.journal(), QStringList{"open usb-b"});
        EXPECT_EQ(service.lastResult(), -5);
    }
}

TEST_F(CameraServiceTest, PreviewStartRecoversOnceFromMinusNine)
{
    CameraService service;
    service.getDeviceList();
    ASSERT_TRUE(service.openDevice(1));
    lib.startResults = {-9, 0};
    lib.clearJournal();
    EXPECT_TRUE(service.startPreview(1280, 720));
    EXPECT_EQ(lib.journal(),
              (QStringList{"start usb-b 1280x720", "closeAll", "open usb-b", "start usb-b 1280x720"}));
    EXPECT_TRUE(service.isPreviewRunning());
    EXPECT_EQ(service.previewSize(), QSize(1280, 720));
    EXPECT_EQ(service.currentDeviceIndex(), 1);

    // Starting twice asks nothing of the library.
    lib.clearJournal();
    EXPECT_TRUE(service.startPreview(640, 480));
    EXPECT_TRUE(lib.journal().isEmpty());

    service.stopPreview();
    lib.startResults = {-9, -9};
    lib.clearJournal();
    QSignalSpy errors(&service, &CameraService::deviceError);
    EXPECT_FALSE(service.startPreview(1280, 720));
    EXPECT_EQ(lib.journal(),
              (QStringList{"start usb-b 1280x720", "closeAll", "open usb-b", "start usb-b 1280x720"}));
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(service.lastError(), "Failed to start preview");
    EXPECT_EQ(service.lastResult(), -9);
    EXPECT_FALSE(service.isPreviewRunning());
    EXPECT_EQ(service.currentDevice(), lib.handle("usb-b"));
    EXPECT_EQ(service.currentDeviceIndex(), 1);

    // Other codes are not retried.
    lib.startResults = {-1};
    lib.clearJournal();
    EXPECT_FALSE(service.startPreview(1280, 720));
    EXPECT_EQ(lib.journal(), QStringList{"start usb-b 1280x720"});
}

TEST_F(CameraServiceTest, PreviewWithoutDeviceFails)
{
    CameraService service;
    QSignalSpy errors(&service, &CameraService::deviceError);
    EXPECT_FALSE(service.startPreview(1920, 1080));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0][0].toString(), "No device opened");
}

TEST_F(CameraServiceTest, CameraPermissionGatesUsbCamerasOnly)
{
    ScriptedDevice wifi{"wifi://10.0.0.9", "Wi-Fi"};
    wifi.transport = 2;
    lib.setDevices({{"usb-a", "Camera A"}, {"usb-b", "Camera B"}, wifi});
    struct Case {
        SystemPermissionState state;
        bool usbOpens;
    };
    const Case cases[] = {
        {SystemPermissionAllowed, true},      {SystemPermissionSystemManaged, true},
        {SystemPermissionNotRequested, false}, {SystemPermissionDenied, false},
        {SystemPermissionRestricted, false},  {SystemPermissionUnknown, false},
    };
    for (const Case& c : cases) {
        setCameraPermission(SystemPermissionAllowed);
        CameraService service;
        service.getDeviceList();
        ASSERT_TRUE(service.openDevice(0));
        ASSERT_TRUE(service.startPreview(1920, 1080));
        setCameraPermission(c.state);
        lib.clearJournal();
        QSignalSpy errors(&service, &CameraService::deviceError);
        EXPECT_EQ(service.openDevice(1), c.usbOpens) << c.state;
        if (!c.usbOpens) {
            ASSERT_EQ(errors.size(), 1) << c.state;
            EXPECT_EQ(errors[0][0].toString(), QStringLiteral("摄像头权限未允许，请在设置的“系统权限”中允许访问"));
            // The previous camera and its preview are untouched.
            EXPECT_TRUE(lib.journal().isEmpty()) << c.state;
            EXPECT_EQ(service.currentDeviceIndex(), 0);
            EXPECT_TRUE(service.isPreviewRunning());
        }
        // A network camera needs no camera permission.
        EXPECT_TRUE(service.openDevice(2)) << c.state;
    }
}

TEST_F(CameraServiceTest, LibraryLinesAreLoggedAtTheirLevelWithTextsAsArguments)
{
    CameraService service;
    ASSERT_EQ(lib.logCallback, &folicaLogBridge);
    MessageCapture capture;
    folicaLogBridge(0, "core", "zero", nullptr);
    folicaLogBridge(1, "core", "debug", nullptr);
    folicaLogBridge(2, "device", "info", nullptr);
    folicaLogBridge(3, "preview", "warn", nullptr);
    folicaLogBridge(4, "record", "error", nullptr);
    folicaLogBridge(5, "record", "fatal", nullptr);
    folicaLogBridge(2, nullptr, nullptr, nullptr);
    folicaLogBridge(2, "%s%n", "100%s %d", nullptr);
    const auto& m = capture.messages();
    ASSERT_EQ(m.size(), 8);
    const QtMsgType types[] = {QtDebugMsg, QtDebugMsg,    QtInfoMsg,    QtWarningMsg,
                               QtCriticalMsg, QtCriticalMsg, QtInfoMsg, QtInfoMsg};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(m[i].type, types[i]) << i;
    EXPECT_EQ(m[2].text, "[FOLICA/device] info");
    EXPECT_EQ(m[5].text, "[FOLICA/record] fatal");
    EXPECT_EQ(m[6].text, "[FOLICA/] ");
    EXPECT_EQ(m[7].text, "[FOLICA/%s%n] 100%s %d");
}

TEST_F(CameraServiceTest, FailedInitialisationIsLoggedAndTheServiceStaysUsable)
{
    lib.initializeResult = -1;
    MessageCapture capture;
    CameraService service;
    bool found = false;
    for (const auto& m : capture.messages())
        found = found || (m.type == QtCriticalMsg && m.text == "Failed to initialize FOLICA");
    EXPECT_TRUE(found);
    EXPECT_EQ(service.getDeviceList().size(), 2);
}

TEST_F(CameraServiceTest, DestructionClosesThenUninitialises)
{
    {
        CameraService service;
        service.getDeviceList();
        ASSERT_TRUE(service.openDevice(0));
        lib.clearJournal();
    }
    EXPECT_EQ(lib.journal(), (QStringList{"closeAll", "uninitialize"}));
}

TEST_F(CameraServiceTest, ReleaseForgetsOnlyTheOpenDevice)
{
    CameraService service;
    service.getDeviceList();
    ASSERT_TRUE(service.openDevice(0));
    lib.clearJournal();
    service.releaseDevice(lib.handle("usb-b"));
    EXPECT_EQ(lib.journal(), (QStringList{"stop usb-b", "close usb-b"}));
    EXPECT_EQ(service.currentDeviceIndex(), 0);

    lib.clearJournal();
    service.releaseCurrentDevice(false);
    EXPECT_TRUE(lib.journal().isEmpty());
    EXPECT_EQ(service.currentDevice(), nullptr);

    ASSERT_TRUE(service.openDevice(1));
    ASSERT_TRUE(service.startPreview(1920, 1080));
    lib.clearJournal();
    service.forceReleaseAllDevices();
    EXPECT_EQ(lib.journal(), QStringList{"closeAll"});
    EXPECT_FALSE(service.isPreviewRunning());
    EXPECT_EQ(service.previewSize(), QSize(-1, -1));
    EXPECT_EQ(service.currentDeviceIndex(), -1);
}

TEST_F(CameraServiceTest, FramesAreThrottledOnTheServiceClock)
{
    std::atomic<qint64> now{1000};
    CameraService service;
    service.setFrameClockSource([&now] { return now.load(); });
    service.getDeviceList();
    ASSERT_TRUE(service.openDevice(0));
    ASSERT_TRUE(service.startPreview(64, 48));

    std::vector<qint64> emittedAt;
    QObject::connect(&service, &CameraService::frameReceived, &service,
                     [&](const QImage&) { emittedAt.push_back(now.load()); }, Qt::DirectConnection);
    Frame frame(64, 48, 128);
    for (int i = 0; i < 8; ++i) {
        now = 1000 + 33 * i;
        CameraService::frameCallback(&frame.view, &service);
    }
    EXPECT_EQ(emittedAt, (std::vector<qint64>{1000, 1066, 1132, 1198}));

    // A new start emits its first frame at once, however recent the last.
    service.stopPreview();
    ASSERT_TRUE(service.startPreview(64, 48));
    emittedAt.clear();
    now = now + 5;
    CameraService::frameCallback(&frame.view, &service);
    EXPECT_EQ(emittedAt.size(), 1u);
}

TEST_F(CameraServiceTest, FramesAfterStopAreDroppedAndEmittedFramesShareTheRing)
{
    std::atomic<qint64> now{0};
    CameraService service;
    service.setFrameClockSource([&now] { return now.load(); });
    service.getDeviceList();
    ASSERT_TRUE(service.openDevice(0));
    ASSERT_TRUE(service.startPreview(32, 16));

    QImage lastEmitted;
    std::vector<const uchar*> buffers;
    QObject::connect(&service, &CameraService::frameReceived, &service, [&](const QImage& image) {
        buffers.push_back(image.constBits());
        lastEmitted = image;
    }, Qt::DirectConnection);

    // Padded rows: the copy follows the view's stride.
    Frame first(32, 16, 10, 12);
    CameraService::frameCallback(&first.view, &service);
    ASSERT_FALSE(lastEmitted.isNull());
    EXPECT_EQ(lastEmitted.format(), QImage::Format_RGB32);
    EXPECT_EQ(lastEmitted.pixel(31, 15), qRgb(10, 10, 10));
    EXPECT_EQ(lastEmitted.constBits(), service.latestFrame().constBits());

    // Keep frame one: its slot is not overwritten when the ring comes round.
    const QImage kept = lastEmitted;
    lastEmitted = QImage();
    for (int i = 1; i <= 3; ++i) {
        now = 100 * i;
        Frame next(32, 16, uint8_t(10 + 40 * i));
        CameraService::frameCallback(&next.view, &service);
    }
    ASSERT_EQ(buffers.size(), 4u);
    EXPECT_NE(buffers[3], buffers[0]);
    EXPECT_EQ(kept.pixel(0, 0), qRgb(10, 10, 10));

    // Nobody holds the slots now: the ring reuses its three buffers.
    lastEmitted = QImage();
    std::vector<const uchar*> steady;
    for (int i = 4; i <= 9; ++i) {
        now = 100 * i;
        Frame next(32, 16, uint8_t(i));
        CameraService::frameCallback(&next.view, &service);
        steady.push_back(buffers.back());
        lastEmitted = QImage();
    }
    EXPECT_EQ(steady[3], steady[0]);
    EXPECT_EQ(steady[4], steady[1]);
    EXPECT_EQ(steady[5], steady[2]);

    service.stopPreview();
    EXPECT_TRUE(service.latestFrame().isNull());
    const size_t before = buffers.size();
    now = 5000;
    Frame late(32, 16, 200);
    CameraService::frameCallback(&late.view, &service);
    EXPECT_EQ(buffers.size(), before);
    EXPECT_TRUE(service.latestFrame().isNull());

    // A still capture without a preview is the (null) latest frame, no library call.
    lib.clearJournal();
    EXPECT_TRUE(service.captureFrame().isNull());
    EXPECT_TRUE(lib.journal().isEmpty());
}

TEST_F(CameraServiceTest, UncopyableViewsAreSkipped)
{
    CameraService service;
    service.getDeviceList();
    ASSERT_TRUE(service.openDevice(0));
    ASSERT_TRUE(service.startPreview(32, 16));
    int emitted = 0;
    QObject::connect(&service, &CameraService::frameReceived, &service, [&](const QImage&) { ++emitted; },
                     Qt::DirectConnection);
    Frame shortBuffer(32, 16, 1);
    shortBuffer.view.size -= 1;
    CameraService::frameCallback(&shortBuffer.view, &service);
    Frame badFormat(32, 16, 1);
    badFormat.view.format = 9;
    CameraService::frameCallback(&badFormat.view, &service);
    CameraService::frameCallback(nullptr, &service);
    EXPECT_EQ(emitted, 0);
    EXPECT_TRUE(service.latestFrame().isNull());
}

// ---- properties ----

namespace {

folica_property_info property(int id, int flags = FOLICA_PROPERTY_READABLE | FOLICA_PROPERTY_WRITABLE)
{
    folica_property_info info{};
    info.id = id;
    info.flags = flags;
    info.max = 255;
    info.step = 1;
    info.default_value = 128;
    return info;
}

} // namespace

TEST_F(CameraServiceTest, SeventyPropertiesAreListedTwiceAndSixHundredAreRefused)
{
    CameraService service;
    service.getDeviceList();
    ASSERT_TRUE(service.openDevice(0));
    for (int i = 1; i <= 70; ++i) {
        lib.properties.push_back(property(i));
        lib.propertyValues[i] = {double(i) * 2, 0};
    }
    lib.clearJournal();
    CameraPropertySnapshot snapshot = service.readPropertiesAsync().result();
    EXPECT_EQ(lib.journal(), (QStringList{"list 64", "list 70"}));
    EXPECT_EQ(snapshot.status, 0);
    EXPECT_EQ(snapshot.properties.size(), 70u);
    EXPECT_EQ(snapshot.values.size(), 70);
    EXPECT_EQ(snapshot.values.value(70), 140.0);

    lib.properties.assign(600, property(1));
    snapshot = service.readPropertiesAsync().result();
    EXPECT_EQ(snapshot.status, -2);
    EXPECT_TRUE(snapshot.properties.empty());
}

TEST_F(CameraServiceTest, UnreadableValuesFailAloneAndTheFirstFailureIsReported)
{
    CameraService service;
    service.getDeviceList();
    ASSERT_TRUE(service.openDevice(0));
    lib.properties = {property(1), property(2), property(3), property(4, FOLICA_PROPERTY_WRITABLE), property(5)};
    lib.propertyValues[1] = {10, 0};
    lib.propertyValues[2] = {std::numeric_limits<double>::quiet_NaN(), 0};
    lib.propertyValues[3] = {30, 0};
    lib.propertyValues[4] = {40, 0};
    lib.propertyValues[5] = {0, -101};
    std::vector<int> asked;
    lib.onGetProperty = [&](int id) { asked.push_back(id); };
    MessageCapture capture;
    const CameraPropertySnapshot snapshot = service.readPropertiesAsync().result();
    EXPECT_EQ(snapshot.status, -103);
    EXPECT_EQ(snapshot.values.keys(), (QList<int>{1, 3}));
    EXPECT_EQ(snapshot.properties.size(), 5u);
    EXPECT_EQ(asked, (std::vector<int>{1, 2, 3, 5}));
    EXPECT_TRUE(capture.texts().contains("[CameraProperties] read failed property= 2 result= -103"));
    EXPECT_TRUE(capture.texts().contains("[CameraProperties] read failed property= 5 result= -101"));

    // Without a device nothing is asked.
    service.closeDevice();
    EXPECT_EQ(service.readPropertiesAsync().result().status, -6);
}

TEST_F(CameraServiceTest, ResetDuringAReadIsRefusedAtOnceAndAReadIsShared)
{
    CameraService service;
    service.getDeviceList();
    ASSERT_TRUE(service.openDevice(0));
    lib.properties = {property(1), property(2)};
    lib.propertyValues[1] = {1, 0};
    lib.propertyValues[2] = {2, 0};
    std::atomic<bool> release{false};
    lib.onGetProperty = [&](int) {
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    lib.clearJournal();
    QFuture<CameraPropertySnapshot> read = service.readPropertiesAsync();
    QFuture<CameraPropertySnapshot> again = service.readPropertiesAsync();
    QFuture<CameraPropertySnapshot> reset = service.resetPropertiesAsync(lib.properties);
    ASSERT_TRUE(reset.isFinished());
    EXPECT_EQ(reset.result().status, -6);
    EXPECT_EQ(reset.result().resetStatus, -104);
    EXPECT_TRUE(reset.result().properties.empty());
    EXPECT_FALSE(read.isFinished());
    release = true;
    EXPECT_EQ(read.result().status, 0);
    // The result is published a moment before the task counts as finished.
    read.waitForFinished();
    // The second read was the first one: one listing only.
    EXPECT_TRUE(again.isFinished());
    EXPECT_EQ(again.result().values, read.result().values);
    EXPECT_EQ(lib.journal(), QStringList{"list 64"});

    // A reset writes defaults once and reads the given list again.
    lib.onGetProperty = nullptr;
    lib.resetResult = -104;
    lib.clearJournal();
    const CameraPropertySnapshot done = service.resetPropertiesAsync(lib.properties).result();
    EXPECT_EQ(lib.journal(), QStringList{"reset"});
    EXPECT_EQ(done.resetStatus, -104);
    EXPECT_EQ(done.status, 0);
    EXPECT_EQ(done.values.size(), 2);
}

TEST_F(CameraServiceTest, OpeningDuringAReadCancelsTheReadBeforeTheOpen)
{
    CameraService service;
    service.getDeviceList();
    ASSERT_TRUE(service.openDevice(0));
    for (int i = 1; i <= 40; ++i) {
        lib.properties.push_back(property(i));
        lib.propertyValues[i] = {double(i), 0};
    }
    std::atomic<int> reads{0};
    lib.onGetProperty = [&](int) {
        ++reads;
        lib.note("get");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    QFuture<CameraPropertySnapshot> read = service.readPropertiesAsync();
    while (reads.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    lib.clearJournal();
    ASSERT_TRUE(service.openDevice(1));
    ASSERT_TRUE(read.isFinished());
    const CameraPropertySnapshot snapshot = read.result();
    EXPECT_EQ(snapshot.status, -6);
    EXPECT_TRUE(snapshot.properties.empty());
    EXPECT_TRUE(snapshot.values.isEmpty());
    const QStringList journal = lib.journal();
    EXPECT_LT(journal.lastIndexOf("get"), journal.indexOf("open usb-b"));
    EXPECT_LT(reads.load(), 40);
}

// ---- seam diagnostics ----

#include "services/camera/FrameSeamDiag.h"

TEST(FrameSeamDiag, ScoresTheColumnLeftOfTheQuarterWidth)
{
    // Too few rows in the middle half: no score, but the column is named.
    QImage shortImage(400, 100, QImage::Format_RGB32);
    shortImage.fill(Qt::gray);
    int column = 0;
    EXPECT_EQ(FrameSeamDiag::seamScoreQImage(shortImage, &column), 0.0);
    EXPECT_EQ(column, 99);

    // A bright seam at width / 4 - 1 scores its excess over its neighbours.
    QImage tall(400, 1000, QImage::Format_RGB32);
    tall.fill(QColor(100, 100, 100));
    for (int y = 0; y < tall.height(); ++y)
        tall.setPixelColor(99, y, QColor(160, 160, 160));
    EXPECT_NEAR(FrameSeamDiag::seamScoreQImage(tall, &column), 60.0, 1e-9);
    EXPECT_EQ(column, 99);
    // Other formats are measured after conversion; tiny or null images are not measured.
    EXPECT_NEAR(FrameSeamDiag::seamScoreQImage(tall.convertToFormat(QImage::Format_RGB888), &column), 60.0, 1e-9);
    EXPECT_EQ(FrameSeamDiag::seamScoreQImage(QImage(), &column), 0.0);
    EXPECT_EQ(column, -1);
    EXPECT_EQ(FrameSeamDiag::seamScoreRaw(tall.constBits(), 7, 1000, 0, 4, &column), 0.0);
    EXPECT_EQ(column, -1);
    EXPECT_EQ(FrameSeamDiag::seamScoreRaw(tall.constBits(), 400, 1000, 1600, 1, &column), 0.0);
    EXPECT_EQ(column, -1);
}

namespace {

// The switch is read once per process, so each setting runs in a fresh one.
int seamLinesWith(const char* value, int* stageLines)
{
    setenv("VARNEL_SEAM_DIAG", value, 1);
    ScriptedFolica lib;
    lib.setDevices({{"usb-a", "Camera A"}});
    qint64 now = 0;
    CameraService service;
    service.setFrameClockSource([&now] { return now; });
    service.getDeviceList();
    service.openDevice(0);
    service.startPreview(64, 48);
    MessageCapture capture;
    Frame frame(64, 48, 90);
    for (qint64 t : {0, 1000, 2000, 3000, 3500, 6100}) {
        now = t;
        CameraService::frameCallback(&frame.view, &service);
    }
    service.captureFrame(); // the scripted library has no still: the preview frame stands in
    int preview = 0;
    *stageLines = 0;
    for (const QString& text : capture.texts()) {
        if (text.startsWith("[SeamDiag][CameraService/preview_after_memcpy] size=64x48 frameStride=256 qBPL=256"))
            ++preview;
        if (text.startsWith("[SeamDiag][CameraService/capture_fallback_preview] size=64x48"))
            ++*stageLines;
    }
    return preview;
}

} // namespace

TEST(FrameSeamDiagSwitch, OffForZeroAndEmptyOnOtherwiseAtMostEveryThreeSeconds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* value;
        int previewLines;
        int stageLines;
    } cases[] = {{"0", 0, 0}, {"", 0, 0}, {"1", 3, 1}};
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                int stage = -1;
                const int preview = seamLinesWith(c.value, &stage);
                // The child quits without the environment's tear-down, which
                // would have removed the home folder it made for itself.
                QDir(testsupport::QtAppEnvironment::homePath()).removeRecursively();
                std::_Exit(preview == c.previewLines && stage == c.stageLines ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << "VARNEL_SEAM_DIAG=\"" << c.value << "\"";
    }
}
