#include "support/qt_test_env.h"

#include "app/ModuleManager.h"
#include "app/ThemeManager.h"
#include "modules/DocumentModule.h"
#include "services/CameraService.h"
#include "services/ConfigService.h"
#include "utils/AppPaths.h"
#include "utils/BundleLayout.h"
#include "viewmodels/modules/DocumentViewModel.h"
#include "viewmodels/shared/BaseViewModel.h"
#include "viewmodels/shared/SharedCameraViewModel.h"
#include "views/MainWindow.h"
#include "views/shared/DeviceStatusLabel.h"
#include "views/shared/MergeCacheWidget.h"

#include <QComboBox>
#include <QLabel>
#include <QOpenGLContext>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A view model whose busy state the test sets.
class BusyViewModel : public BaseViewModel {
public:
    using BaseViewModel::BaseViewModel;
    void work(bool on) { setBusy(on); }
};

class MainWindowTest : public ::testing::Test {
protected:
    void open(bool withCamera)
    {
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs the X display";
        if (withCamera)
            qputenv("FOLICA_SIMULATED_CAMERA", LEAFWRIGHT_SAMPLE_PAGE);
        else
            qunsetenv("FOLICA_SIMULATED_CAMERA");
        AppPaths::ensureAllPathsExist();
        camera = new CameraService();
        ModuleManager::initialize(camera, &config);
        manager = ModuleManager::instance();
        manager->switchModule(ModuleManager::Photo);
        window = new MainWindow(manager);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override
    {
        delete window;
        ModuleManager::destroy();
        delete camera;
        qunsetenv("FOLICA_SIMULATED_CAMERA");
    }
    template <typename T>
    T* child(const char* name) const
    {
        return window->findChild<T*>(QLatin1String(name));
    }
    bool previewRuns()
    {
        return QTest::qWaitFor([] { return SharedCameraViewModel::instance()->isPreviewRunning(); }, 10000);
    }

    ConfigService config;
    CameraService* camera = nullptr;
    ModuleManager* manager = nullptr;
    MainWindow* window = nullptr;
};

TEST_F(MainWindowTest, WithoutACameraItSaysSo)
{
    open(false);
    auto* label = child<QLabel>("deviceStatusLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("未检测到设备"))) << label->text().toStdString();
    EXPECT_EQ(child<QComboBox>("deviceCombo")->count(), 0);
    EXPECT_EQ(child<QComboBox>("resolutionCombo")->count(), 0);
    EXPECT_FALSE(child<QScrollArea>("bottomToolbarScroll")->isVisible());
    EXPECT_FALSE(child<QPushButton>("cameraSettingsBtn")->isEnabled());
}

TEST_F(MainWindowTest, SimulatedCameraRunsThePreview)
{
    open(true);
    ASSERT_TRUE(previewRuns());
    auto* label = child<QLabel>("deviceStatusLabel");
    EXPECT_TRUE(QTest::qWaitFor([label] { return !label->isVisible(); }, 2000)) << label->text().toStdString();
    EXPECT_GE(child<QComboBox>("resolutionCombo")->count(), 1);
    EXPECT_EQ(child<QComboBox>("resolutionCombo")->currentText(), "1920 x 1080");
    EXPECT_TRUE(child<QScrollArea>("bottomToolbarScroll")->isVisible());
    EXPECT_FALSE(child<QScrollArea>("topToolbarScroll")->isVisible());

    QTest::mouseClick(child<QPushButton>("rotateLeftBtn"), Qt::LeftButton);
    EXPECT_EQ(child<QLabel>("angleLabel")->text(), "270");
    EXPECT_EQ(SharedCameraViewModel::instance()->frameRotation(), 270.0);
    QTest::mouseClick(child<QPushButton>("rotateRightBtn"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>("rotateRightBtn"), Qt::LeftButton);
    EXPECT_EQ(child<QLabel>("angleLabel")->text(), "90");
}

TEST_F(MainWindowTest, BusyViewModelLocksControlsByScope)
{
    open(true);
    ASSERT_TRUE(previewRuns());
    BusyViewModel busy;
    window->registerScanState(ModuleManager::Document, &busy);
    busy.work(true);
    // Another module works: shared controls lock, the Photo module's own stay.
    EXPECT_FALSE(child<QComboBox>("deviceCombo")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("rotateLeftBtn")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("cameraSettingsBtn")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("watermarkBtn")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("choiceBtn")->isEnabled());

    manager->switchModule(ModuleManager::Document);
    EXPECT_FALSE(child<QPushButton>("watermarkBtn")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("choiceBtn")->isEnabled());

    // A shutting-down view model freezes the controls as they are.
    busy.beginShutdown();
    busy.work(false);
    EXPECT_FALSE(child<QComboBox>("deviceCombo")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("choiceBtn")->isEnabled());
}

TEST_F(MainWindowTest, DocumentScanModesChooseTheCachePanel)
{
    open(true);
    manager->switchModule(ModuleManager::Document);
    auto* document = dynamic_cast<DocumentModule*>(manager->currentModule());
    ASSERT_NE(document, nullptr);
    auto* stack = child<QStackedWidget>("cacheStack");
    auto* merge = window->findChild<MergeCacheWidget*>("mergeCache");
    auto* rightPanel = child<QWidget>("rightPanel");
    struct ModeCase {
        int mode;
        bool panel;
        bool list;
        int layout;
    };
    const ModeCase cases[] = {{1, true, true, -1}, {2, true, false, 2}, {3, true, false, 1},
                              {4, true, false, 0}, {0, false, false, -1}};
    for (const ModeCase& c : cases) {
        document->documentViewModel()->setScanMode(c.mode);
        EXPECT_EQ(window->isCachePanelVisible(), c.panel) << c.mode;
        EXPECT_EQ(rightPanel->width(), c.panel ? 470 : 270) << c.mode;
        if (!c.panel)
            continue;
        EXPECT_EQ(stack->currentWidget() == merge, !c.list) << c.mode;
        EXPECT_EQ(child<QPushButton>("deleteAllBtn")->isVisibleTo(window), c.list) << c.mode;
        if (c.layout >= 0)
            EXPECT_EQ(int(merge->mergeLayout()), c.layout) << c.mode;
    }
    document->documentViewModel()->setScanMode(4);
    manager->switchModule(ModuleManager::Photo);
    EXPECT_FALSE(window->isCachePanelVisible());
    EXPECT_EQ(rightPanel->width(), 270);
}

TEST_F(MainWindowTest, FullScreenRestoresNormalAndMaximisedWindows)
{
    open(true);
    ASSERT_TRUE(previewRuns());
    const QRect normal = window->geometry();
    window->onToggleFullScreen();
    EXPECT_TRUE(window->isInFullScreen());
    EXPECT_FALSE(child<QWidget>("leftPanel")->isVisible());
    window->onToggleFullScreen();
    QTest::qWait(200);
    EXPECT_FALSE(window->isInFullScreen());
    EXPECT_FALSE(window->isMaximized());
    EXPECT_EQ(window->size(), normal.size());
    EXPECT_TRUE(child<QWidget>("leftPanel")->isVisible());

    window->showMaximized();
    QTest::qWait(200);
    window->onToggleFullScreen();
    QTest::keyClick(window, Qt::Key_Escape);
    (void)QTest::qWaitFor([this] { return window->isMaximized(); }, 2000);
    EXPECT_TRUE(window->isMaximized());

    // The full-screen capture button refuses while the module works.
    window->onToggleFullScreen();
    BusyViewModel busy;
    window->registerScanState(ModuleManager::Photo, &busy);
    busy.work(true);
    EXPECT_FALSE(child<QPushButton>("fitWindowBtn")->isEnabled());
    busy.work(false);
    EXPECT_TRUE(child<QPushButton>("fitWindowBtn")->isEnabled());
}

TEST_F(MainWindowTest, ALanguageThatCannotLoadLeavesThePreviousOne)
{
    QTemporaryDir bundle;
    BundleLayout::setRootForTesting(bundle.path());
    open(false);
    auto* photoButton = child<QPushButton>("moduleBtn_0");
    EXPECT_EQ(photoButton->text(), QStringLiteral("拍照"));

    // No translation files at all: English fails, Chinese stays.
    EXPECT_FALSE(window->selectLanguage(2));
    EXPECT_EQ(window->currentLanguage(), 0);
    EXPECT_EQ(photoButton->text(), QStringLiteral("拍照"));

    QDir().mkpath(bundle.filePath("share/leafwright/translations"));
    ASSERT_TRUE(QFile::copy(LEAFWRIGHT_BINARY_DIR "/app/en.qm", bundle.filePath("share/leafwright/translations/en.qm")));
    EXPECT_TRUE(window->selectLanguage(2));
    EXPECT_EQ(window->currentLanguage(), 2);
    EXPECT_EQ(photoButton->text(), "Photo");
    EXPECT_EQ(child<QPushButton>("cameraSettingsBtn")->text(), "Settings");
    EXPECT_EQ(config.value("System/language").toInt(), 3);

    // Russian has no file yet: English stays active and checked.
    EXPECT_FALSE(window->selectLanguage(5));
    EXPECT_EQ(window->currentLanguage(), 2);
    EXPECT_EQ(photoButton->text(), "Photo");
    EXPECT_EQ(config.value("System/language").toInt(), 3);

    EXPECT_TRUE(window->selectLanguage(1));
    EXPECT_EQ(photoButton->text(), QStringLiteral("拍照"));
    BundleLayout::setRootForTesting(QString());
}

} // namespace
