#include "support/qt_test_env.h"

#include "app/ModuleManager.h"
#include "app/ThemeManager.h"
#include "bookviews/book_view_fixture.h"
#include "modules/BookModule.h"
#include "modules/DocumentModule.h"
#include "services/camera/CameraService.h"
#include "services/output/OutputService.h"
#include "services/system/ConfigService.h"
#include "services/diagnostics/DiagnosticsService.h"
#include "services/system/SystemPermissionService.h"
#include "utils/AppPaths.h"
#include "pedal/pedal_fixture.h"
#include "support/page_fixture.h"
#include "viewmodels/shared/CacheListViewModel.h"
#include "viewmodels/shared/ImageListViewModel.h"
#include "views/shared/preview/OcrProgressPanel.h"
#include "views/shared/panels/ModalPanel.h"
#include "views/shared/panels/NoticeBar.h"
#include "utils/BundleLayout.h"
#include "viewmodels/modules/BookViewModel.h"
#include "viewmodels/modules/DocumentViewModel.h"
#include "viewmodels/shared/BaseViewModel.h"
#include "viewmodels/shared/SharedCameraViewModel.h"
#include "modules/PhotoModule.h"
#include "viewmodels/shared/SelectionViewModel.h"
#include "views/ImageListActions.h"
#include "views/MainWindow.h"
#include "views/shared/dialogs/SettingsDialog.h"
#include "views/shared/dialogs/UpdateDialog.h"
#include "views/modules/photo/PhotoSettingsPanel.h"
#include "views/shared/preview/SharedPreviewWidget.h"
#include "views/shared/panels/ArrowWidget.h"
#include "views/shared/preview/DeviceStatusLabel.h"
#include "views/shared/dialogs/GuideDialog.h"
#include "views/shared/panels/FocusPopup.h"
#include "views/shared/lists/MergeCacheWidget.h"
#include "views/shared/lists/CacheListWidget.h"
#include "views/shared/panels/ToastWidget.h"
#include "views/shared/panels/WatermarkPopup.h"
#include "views/modules/book/BookOverlay.h"
#include "views/modules/book/BookSettingsPanel.h"
#include "modules/WhiteboardModule.h"
#include "views/modules/whiteboard/WhiteboardView.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTimer>
#include <QLabel>
#include <QOpenGLContext>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// Takes the web addresses the window hands to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

namespace {

// A view model whose busy state the test sets.
class BusyViewModel : public BaseViewModel {
public:
    using BaseViewModel::BaseViewModel;
    void work(bool on) { setBusy(on); }
};

// An open book under the camera, as the simulated camera shows it.
QString bookSpreadFile()
{
    static QTemporaryDir dir;
    const QString path = dir.filePath("spread.png");
    if (!QFile::exists(path)) {
        book_spread::Options o;
        o.size = {1920, 1080};
        o.spreadWidth = 0.66;
        o.seed = 23;
        cv::imwrite(path.toStdString(), book_spread::draw(o).image);
    }
    return path;
}

class MainWindowTest : public ::testing::Test {
protected:
    void open(bool withCamera, const QString& picture = QStringLiteral(LEAFWRIGHT_SAMPLE_PAGE))
    {
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs the X display";
        if (withCamera)
            qputenv("FOLICA_SIMULATED_CAMERA", picture.toLocal8Bit());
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
        window = nullptr;
        ModuleManager::destroy();
        manager = nullptr;
        delete camera;
        camera = nullptr;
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
        if (c.layout >= 0) {
            EXPECT_EQ(int(merge->mergeLayout()), c.layout) << c.mode;
        }
    }
    document->documentViewModel()->setScanMode(4);
    manager->switchModule(ModuleManager::Photo);
    EXPECT_FALSE(window->isCachePanelVisible());
    EXPECT_EQ(rightPanel->width(), 270);
}

TEST_F(MainWindowTest, BookModuleIsWiredOnFirstShow)
{
    open(true, bookSpreadFile());
    ASSERT_TRUE(previewRuns());
    auto* settings = child<QStackedWidget>("moduleSettingsStack");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(qobject_cast<BookSettingsPanel*>(settings->widget(4)), nullptr) << "a placeholder until first shown";
    EXPECT_TRUE(manager->findChildren<BookModule*>().isEmpty());

    window->onModuleButtonClicked(4);
    EXPECT_EQ(window->currentModuleIndex(), 4);
    auto* book = dynamic_cast<BookModule*>(manager->currentModule());
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(settings->currentWidget(), book->settingsPanel());
    EXPECT_EQ(settings->count(), 5);
    EXPECT_EQ(book->overlay()->parentWidget(), child<QWidget>("previewWidget"));
    EXPECT_TRUE(book->overlay()->isVisible());
    EXPECT_FALSE(window->isCachePanelVisible());

    // The live detection finds the spread and the overlay dims around it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !book->overlay()->scanRegion().isEmpty(); }, 20000));

    // Several pages at a time use the Book cache list.
    BookViewModel* vm = book->bookViewModel();
    vm->setScanMode(BookScanMulti);
    EXPECT_TRUE(window->isCachePanelVisible());
    auto* caches = child<QStackedWidget>("cacheStack");
    EXPECT_NE(caches->currentWidget(), window->findChild<MergeCacheWidget*>("mergeCache"));
    EXPECT_TRUE(child<QPushButton>("deleteAllBtn")->isVisibleTo(window));
    window->onModuleButtonClicked(0);
    EXPECT_FALSE(window->isCachePanelVisible());
    EXPECT_FALSE(book->overlay()->isVisible());
    vm->setScanMode(BookScanSingle);
    EXPECT_FALSE(window->isCachePanelVisible()) << "the Book rule applies only while Book is shown";
    vm->setScanMode(BookScanMulti);
    window->onModuleButtonClicked(4);
    EXPECT_TRUE(window->isCachePanelVisible());
    EXPECT_EQ(settings->count(), 5) << "installed once";
    vm->setScanMode(BookScanSingle);

    // A Book error is a six-second error toast, whichever module is current.
    window->onModuleButtonClicked(1);
    emit vm->errorOccurred(QStringLiteral("书扫模型不可用，原图已保留。"));
    const QList<ToastWidget*> toasts = ToastWidget::toastsOf(window);
    ASSERT_FALSE(toasts.isEmpty());
    EXPECT_EQ(toasts.last()->property("level").toString(), QStringLiteral("error"));

    // A failed capture stays until it is closed and offers the adjustment it
    // names, on the photo it kept; it is not also a toast.
    {
        // A kept photo that cannot be read: opening it reports at once
        // instead of raising the modal range editor over the test.
        QTemporaryDir kept;
        const QString original = kept.filePath("BOOK_001_original.jpg");
        QFile broken(original);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a photo");
        broken.close();
        const int toastsBefore = ToastWidget::toastsOf(window).size();
        const QString failure = QStringLiteral("书页处理失败，未生成扫描结果。x");
        emit vm->processingFailed(failure, original);
        emit vm->errorOccurred(failure);
        NoticeBar* notice = window->bookNotice();
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->isVisible());
        EXPECT_EQ(notice->textLabel()->text(), failure);
        EXPECT_EQ(notice->actionButton()->text(), QStringLiteral("调整当前书页范围"));
        EXPECT_EQ(ToastWidget::toastsOf(window).size(), toastsBefore);
        QTest::qWait(6500); // longer than an error toast lives
        EXPECT_TRUE(notice->isVisible());
        QSignalSpy errors(vm, &BaseViewModel::errorOccurred);
        QTest::mouseClick(notice->actionButton(), Qt::LeftButton);
        EXPECT_FALSE(notice->isVisible());
        EXPECT_EQ(window->currentModuleIndex(), 4);
        ASSERT_EQ(errors.count(), 1) << "the kept photo was opened for adjustment";
        EXPECT_TRUE(errors.at(0).at(0).toString().startsWith(QStringLiteral("无法打开书籍照片")));
        emit vm->processingFailed(failure, original);
        QTest::mouseClick(notice->closeButton(), Qt::LeftButton);
        EXPECT_FALSE(notice->isVisible());
    }

    // A busy Book view model locks the shared controls everywhere and its own
    // only while Book is current (the failure's action above made it current).
    window->onModuleButtonClicked(1);
    vm->setBusy(true);
    EXPECT_FALSE(child<QComboBox>("deviceCombo")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("choiceBtn")->isEnabled());
    window->onModuleButtonClicked(4);
    EXPECT_FALSE(child<QPushButton>("choiceBtn")->isEnabled());
    vm->setBusy(false);
    EXPECT_TRUE(child<QPushButton>("choiceBtn")->isEnabled());
    EXPECT_TRUE(child<QComboBox>("deviceCombo")->isEnabled());
}

TEST_F(MainWindowTest, FullScreenCaptureScansTheBook)
{
    open(true, bookSpreadFile());
    ASSERT_TRUE(previewRuns());
    window->onModuleButtonClicked(4);
    auto* book = dynamic_cast<BookModule*>(manager->currentModule());
    ASSERT_NE(book, nullptr);
    QSignalSpy started(book->bookViewModel(), &BookViewModel::scanStarted);
    window->onToggleFullScreen();
    QTest::mouseClick(child<QPushButton>("fitWindowBtn"), Qt::LeftButton);
    EXPECT_EQ(started.count(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !book->bookViewModel()->isBusy(); }, 120000));
    window->onToggleFullScreen();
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

TEST_F(MainWindowTest, EveryShippedLanguageRetranslatesTheTitleBarAtRunTime)
{
    struct Case {
        int index;
        const char* file;
        const char* help;
    };
    const Case cases[] = {
        {2, "en", "Help"},           {3, "zh_TW", "說明"},     {4, "jp", "ヘルプ"},     {5, "ru_RU", "Справка"},
        {6, "de_DE", "Hilfe"},       {7, "it_IT", "Aiuto"},    {8, "fr", "Aide"},       {9, "es_ES", "Ayuda"},
        {10, "nl_NL", "Help"},       {11, "pl_PL", "Pomoc"},   {12, "pt_PT", "Ajuda"},  {13, "sv_SE", "Hjälp"},
        {14, "cs_CZ", "Nápověda"},   {15, "ro_RO", "Ajutor"},  {16, "tr_TR", "Yardım"}, {17, "ko_KR", "도움말"},
    };
    QTemporaryDir bundle;
    BundleLayout::setRootForTesting(bundle.path());
    const QString dir = bundle.filePath("share/leafwright/translations");
    QDir().mkpath(dir);
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.file) + ".qm";
        ASSERT_TRUE(QFile::copy(LEAFWRIGHT_BINARY_DIR "/app/" + name, dir + "/" + name)) << c.file;
    }
    open(false);
    auto* help = child<QPushButton>("titleHelpBtn");
    auto* settings = child<QPushButton>("titleSettingsBtn");
    ASSERT_EQ(help->toolTip(), QStringLiteral("帮助"));

    for (const Case& c : cases) {
        ASSERT_TRUE(window->selectLanguage(c.index)) << c.file;
        EXPECT_EQ(window->currentLanguage(), c.index) << c.file;
        EXPECT_EQ(help->toolTip(), QString::fromUtf8(c.help)) << c.file;
        EXPECT_NE(settings->toolTip(), QStringLiteral("设置")) << c.file;
        EXPECT_EQ(config.value("System/language").toInt(), c.index + 1) << c.file;
    }
    EXPECT_TRUE(window->selectLanguage(1));
    EXPECT_EQ(help->toolTip(), QStringLiteral("帮助"));
    BundleLayout::setRootForTesting(QString());
}

TEST_F(MainWindowTest, GuideTourWalksTheStepsAndEnds)
{
    open(false);
    QWidget* mask = window->guideMask();
    ArrowWidget* bubble = window->guideArrow();
    ASSERT_NE(mask, nullptr);
    EXPECT_FALSE(mask->isVisible());

    QTest::mouseClick(child<QPushButton>("titleGuideBtn"), Qt::LeftButton);
    EXPECT_EQ(window->guideIndex(), 0);
    EXPECT_EQ(window->guideStepCount(), 11);
    EXPECT_TRUE(mask->isVisible());
    EXPECT_EQ(mask->size(), window->size());
    EXPECT_TRUE(bubble->isVisible());
    auto* first = child<QPushButton>("moduleBtn_0");
    const QRect firstRect(mask->mapFromGlobal(first->mapToGlobal(QPoint(0, 0))), first->size());
    EXPECT_EQ(window->guideHighlight()->geometry(), firstRect);
    EXPECT_EQ(bubble->arrowPos(), 1);
    EXPECT_EQ(bubble->y(), firstRect.bottom() + 1 + 10);
    EXPECT_EQ(window->guideDialog()->messageLabel()->text(), QStringLiteral("拍摄文件保存成图片JPG、PNG或BMP格式"));
    EXPECT_TRUE(bubble->geometry().left() >= 0 && bubble->geometry().right() < window->width());

    auto* next = window->guideDialog()->nextButton();
    for (int i = 0; i < 8; ++i)
        QTest::mouseClick(next, Qt::LeftButton);
    // Step 9: the left panel, bubble to its right with the pointer on the left edge.
    EXPECT_EQ(window->guideIndex(), 8);
    EXPECT_EQ(bubble->arrowPos(), 4);
    auto* left = child<QWidget>("leftPanel");
    EXPECT_EQ(bubble->x(), mask->mapFromGlobal(left->mapToGlobal(QPoint(0, 0))).x() + left->width() + 10);
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(bubble->arrowPos(), 3);
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(bubble->arrowPos(), 2);
    EXPECT_TRUE(mask->isVisible());
    // Next on the last step ends the tour.
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_FALSE(mask->isVisible());
    EXPECT_FALSE(bubble->isVisible());
    EXPECT_EQ(window->guideIndex(), 11);

    // A new start begins at the first step again; skip ends it at once.
    QTest::mouseClick(child<QPushButton>("titleGuideBtn"), Qt::LeftButton);
    EXPECT_EQ(window->guideIndex(), 0);
    EXPECT_TRUE(mask->isVisible());
    QTest::mouseClick(window->guideDialog()->skipButton(), Qt::LeftButton);
    EXPECT_FALSE(mask->isVisible());
    EXPECT_FALSE(bubble->isVisible());
    EXPECT_EQ(window->guideIndex(), 0);
}

TEST_F(MainWindowTest, PedalClicksTheCaptureButtonOnlyWhenNothingChanged)
{
    open(true);
    ASSERT_TRUE(previewRuns());
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    auto backendOwned = std::make_unique<FakePedalBackend>();
    FakePedalBackend* backend = backendOwned.get();
    ScanPedalInput* pedal = window->usePedalBackend(std::move(backendOwned));
    backend->plug(pedaltest::device("a", "pci-0:1"));
    ASSERT_TRUE(pedal->beginLearning([] { return true; }));
    pedal->source()->synchronize();
    backend->key("a", pedaltest::kUsageF13, false, 1000);
    backend->key("a", pedaltest::kUsageF13, true, 1080);
    ASSERT_TRUE(pedal->commitLearning());
    ASSERT_EQ(pedal->connection(), ScanPedalInput::Connected);
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->canCaptureFromPedal(); }, 5000));

    int clicks = 0;
    for (QPushButton* button : window->findChildren<QPushButton*>(QStringLiteral("photoButton")))
        QObject::connect(button, &QPushButton::clicked, window, [&clicks] { ++clicks; });

    // The click is deferred by one turn of the event loop.
    emit pedal->capturePressed();
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(QTest::qWaitFor([&clicks] { return clicks == 1; }, 2000));
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->canCaptureFromPedal(); }, 10000));

    // Pedal settings reloaded before the click arrives: nothing is clicked.
    emit pedal->capturePressed();
    pedal->loadSettings();
    QTest::qWait(100);
    EXPECT_EQ(clicks, 1);

    // A module change in between cancels it too.
    ASSERT_TRUE(window->canCaptureFromPedal());
    emit pedal->capturePressed();
    window->onModuleButtonClicked(1);
    QTest::qWait(100);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(window->currentModuleIndex(), 1);
}

// The whole window in both themes: each module, the cache panel, full screen,
// no camera and the tour. The pictures are for looking at; the checks make
// sure each one shows what it is named after.
class MainWindowShots : public MainWindowTest, public ::testing::WithParamInterface<ThemeManager::Mode> {
protected:
    void SetUp() override
    {
        ThemeManager::instance()->setMode(GetParam());
        ThemeManager::instance()->applyStyleSheet();
        QDir().mkpath(LEAFWRIGHT_SCREENSHOT_DIR);
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        ThemeManager::instance()->setMode(ThemeManager::Light);
        ThemeManager::instance()->applyStyleSheet();
    }
    QImage shoot(const QString& name)
    {
        QTest::qWait(200);
        const QImage image = window->grab().toImage();
        image.save(QStringLiteral(LEAFWRIGHT_SCREENSHOT_DIR "/window_%1_%2.png")
                       .arg(name, GetParam() == ThemeManager::Dark ? "dark" : "light"));
        return image;
    }
};

// A failed Book capture's notice lies across the top of the preview. In
// either theme it stands on a card of the theme's own colour, so the photo
// does not show through beside its text (the window's style makes every
// widget transparent unless it says otherwise).
TEST_P(MainWindowShots, TheBookFailureNoticeStandsOnItsOwnCard)
{
    // A page held up before the camera, taller than wide: the picture fills
    // the preview's height, so the notice lies over the photo itself.
    open(true, QStringLiteral(LEAFWRIGHT_SOURCE_DIR "/sdk/tests/data/real/openbook_hard/booksnap_guns_debacle_window.jpg"));
    ASSERT_TRUE(previewRuns());
    window->onModuleButtonClicked(4);
    auto* book = dynamic_cast<BookModule*>(manager->currentModule());
    ASSERT_NE(book, nullptr);
    emit book->bookViewModel()->processingFailed(QStringLiteral("书页处理失败，未生成扫描结果。"),
                                                 QStringLiteral("/nonexistent/BOOK_001_original.jpg"));
    NoticeBar* notice = window->bookNotice();
    ASSERT_NE(notice, nullptr);
    ASSERT_TRUE(notice->isVisible());
    const QImage image = shoot("book_notice");
    // Along the card's padding below its text, over the photo (its window's
    // white and its frame's brown both lie behind it).
    const QRgb card = ThemeManager::instance()->color(QStringLiteral("bg-card")).rgb();
    for (int x = notice->width() * 3 / 10; x <= notice->width() * 7 / 10; x += notice->width() / 20) {
        const QPoint inside = notice->mapTo(window, QPoint(x, notice->height() - 4));
        EXPECT_EQ(image.pixelColor(inside * image.devicePixelRatio()).rgb(), card) << x;
    }
    QTest::mouseClick(notice->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(notice->isVisible());
}

TEST_P(MainWindowShots, NoCamera)
{
    open(false);
    shoot("no_camera");
    EXPECT_TRUE(child<QLabel>("deviceStatusLabel")->isVisible());
}

TEST_P(MainWindowShots, ModulesCachePanelFullScreenAndGuide)
{
    open(true);
    ASSERT_TRUE(previewRuns());
    const char* names[] = {"photo", "document", "barcode", "whiteboard"};
    for (int i = 0; i < 4; ++i) {
        window->onModuleButtonClicked(i);
        EXPECT_EQ(window->currentModuleIndex(), i);
        const QImage image = shoot(names[i]);
        // The page of the sample picture is white in the middle of the preview.
        auto* preview = child<QWidget>("previewWidget");
        const QPoint centre = preview->mapTo(window, preview->rect().center());
        EXPECT_GT(qGray(image.pixel(centre * image.devicePixelRatio())), 180) << names[i];
    }
    window->onModuleButtonClicked(1);
    auto* document = dynamic_cast<DocumentModule*>(manager->getModule(ModuleManager::Document));
    ASSERT_NE(document, nullptr);
    document->documentViewModel()->setScanMode(1);
    EXPECT_TRUE(window->isCachePanelVisible());
    shoot("document_cache");
    document->documentViewModel()->setScanMode(3);
    shoot("document_merge");
    document->documentViewModel()->setScanMode(0);

    window->onModuleButtonClicked(0);
    window->beginGuide();
    shoot("guide_step1");
    for (int i = 0; i < 8; ++i)
        QTest::mouseClick(window->guideDialog()->nextButton(), Qt::LeftButton);
    shoot("guide_step9");
    QTest::mouseClick(window->guideDialog()->nextButton(), Qt::LeftButton);
    shoot("guide_step10");
    QTest::mouseClick(window->guideDialog()->skipButton(), Qt::LeftButton);

    window->onToggleFullScreen();
    // Without a window manager the size stays; the side panels go.
    EXPECT_FALSE(child<QWidget>("leftPanel")->isVisible());
    shoot("full_screen");
    window->onToggleFullScreen();
}

TEST_P(MainWindowShots, BookModuleDimsAroundTheSpread)
{
    open(true, bookSpreadFile());
    ASSERT_TRUE(previewRuns());
    window->onModuleButtonClicked(4);
    auto* book = dynamic_cast<BookModule*>(manager->currentModule());
    ASSERT_NE(book, nullptr);
    // Both pages stay bright only in a two-page mode; an earlier test of this
    // program may have left another one in the shared settings.
    book->bookViewModel()->setPageMode(BookPageTwoLeft);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !book->overlay()->scanRegion().isEmpty(); }, 20000));
    const QImage image = shoot("book");
    // Inside the spread the page stays bright, the desk outside is dimmed.
    auto* preview = child<SharedPreviewWidget>("previewWidget");
    const QRectF pages = book->overlay()->scanRegion().boundingRect();
    const QTransform toWidget = preview->imageTransform();
    const QPoint inside = preview->mapTo(window, toWidget.map(pages.center() + QPointF(pages.width() / 4, 0)).toPoint());
    const QPoint desk = preview->mapTo(window, toWidget.map(QPointF(pages.left() / 2, pages.center().y())).toPoint());
    EXPECT_GT(qGray(image.pixel(inside * image.devicePixelRatio())), 150);
    EXPECT_LT(qGray(image.pixel(desk * image.devicePixelRatio())), 60);
    book->bookViewModel()->setScanMode(BookScanMulti);
    shoot("book_cache");
    book->bookViewModel()->setScanMode(BookScanSingle);
}

INSTANTIATE_TEST_SUITE_P(Themes, MainWindowShots, ::testing::Values(ThemeManager::Light, ThemeManager::Dark),
                         [](const auto& info) { return info.param == ThemeManager::Dark ? "Dark" : "Light"; });

TEST_F(MainWindowTest, CropChoicesTurnSelectionEditingOnAndOff)
{
    open(false);
    auto* preview = child<SharedPreviewWidget>("previewWidget");
    SelectionViewModel* selection = manager->selectionViewModel();
    auto* photo = dynamic_cast<PhotoModule*>(manager->getModule(ModuleManager::Photo));
    ASSERT_TRUE(preview && selection && photo && photo->settingsPanel());

    emit photo->settingsPanel()->cropModeChanged(true, 4, 0);
    EXPECT_TRUE(preview->isSelectionEnabled());
    EXPECT_EQ(selection->selectionType(), SelectionRegion::Rectangle);
    emit photo->settingsPanel()->cropModeChanged(true, 3, 0);
    EXPECT_EQ(selection->selectionType(), SelectionRegion::Polygon);
    emit photo->settingsPanel()->cropModeChanged(true, 1, 0);
    EXPECT_FALSE(preview->isSelectionEnabled());

    // Document's own crop choice counts only while it is the current module.
    auto* document = dynamic_cast<DocumentModule*>(manager->getModule(ModuleManager::Document));
    ASSERT_NE(document, nullptr);
    document->documentViewModel()->setCropSelection(3);
    EXPECT_FALSE(preview->isSelectionEnabled());
    manager->switchModule(ModuleManager::Document);
    EXPECT_TRUE(preview->isSelectionEnabled());
    document->documentViewModel()->setCropSelection(1);
    EXPECT_FALSE(preview->isSelectionEnabled());
    document->documentViewModel()->setCropSelection(4);
    EXPECT_TRUE(preview->isSelectionEnabled());
    // Whiteboard starts without a selection.
    manager->switchModule(ModuleManager::Whiteboard);
    EXPECT_FALSE(preview->isSelectionEnabled());
    document->documentViewModel()->setCropSelection(1);
}

// A receipt photographed upright with a phone: portrait, larger than the screen.
QString receiptFile()
{
    static QTemporaryDir dir;
    const QString path = dir.filePath("receipt.jpg");
    if (!QFile::exists(path)) {
        QImage receipt(2448, 3264, QImage::Format_RGB32);
        QPainter p(&receipt);
        QLinearGradient desk(0, 0, 2448, 3264);
        desk.setColorAt(0, QColor(120, 96, 70));
        desk.setColorAt(1, QColor(84, 64, 48));
        p.fillRect(receipt.rect(), desk);
        p.fillRect(QRect(500, 300, 1400, 2700), QColor(238, 236, 228));
        p.setPen(QColor(40, 40, 40));
        p.setFont(QFont("DejaVu Sans", 40));
        for (int y = 420; y < 2900; y += 90)
            p.drawText(560, y, QStringLiteral("ITEM %1 ........ 12.%2").arg(y / 90).arg(y % 97));
        p.end();
        receipt.save(path, "JPG", 85);
    }
    return path;
}

// The red pixels of a composited picture: where the saved capture holds the annotation.
QRect redBounds(const QImage& image)
{
    QRect bounds;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if (qRed(line[x]) > 180 && qGreen(line[x]) < 110 && qBlue(line[x]) < 110)
                bounds |= QRect(x, y, 1, 1);
    }
    return bounds;
}

TEST_F(MainWindowTest, WhiteboardCaptureHoldsTheRectangleWhereItWasDrawn)
{
    struct Case {
        const char* name;
        bool receipt;
        float rotation;
        float zoom; // 0: fit to the window
        QPointF pan;
        QRectF onFrame; // the rectangle drawn, in frame pixels
    };
    const Case cases[] = {
        {"page fit", false, 0, 0, {}, QRectF(1500, 700, 260, 260)},
        {"page zoomed", false, 0, 1.5f, {}, QRectF(900, 480, 160, 120)},
        {"page zoomed and panned", false, 0, 2.0f, {-120, 60}, QRectF(1000, 500, 120, 90)},
        {"page rotated", false, 90, 0, {}, QRectF(1400, 600, 300, 240)},
        {"page rotated and zoomed", false, 270, 1.2f, {}, QRectF(800, 400, 200, 200)},
        {"receipt fit", true, 0, 0, {}, QRectF(700, 2500, 600, 300)},
        {"receipt rotated", true, 180, 0, {}, QRectF(600, 500, 900, 400)},
    };
    bool receiptOpen = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!window || c.receipt != receiptOpen) {
            if (window)
                TearDown();
            open(true, c.receipt ? receiptFile() : QStringLiteral(LEAFWRIGHT_SAMPLE_PAGE));
            receiptOpen = c.receipt;
            ASSERT_TRUE(previewRuns());
            manager->switchModule(ModuleManager::Whiteboard);
        }
        auto* module = dynamic_cast<WhiteboardModule*>(manager->getModule(ModuleManager::Whiteboard));
        ASSERT_NE(module, nullptr);
        WhiteboardView* board = module->whiteboardView();
        auto* preview = window->findChild<SharedPreviewWidget*>();
        // The camera view model outlives the window and may still hold the
        // previous picture's frame: the view is set once the new one shows.
        const QSize pictureSize =
            QImageReader(c.receipt ? receiptFile() : QStringLiteral(LEAFWRIGHT_SAMPLE_PAGE)).size();
        ASSERT_TRUE(QTest::qWaitFor([&] { return preview->frame().size() == pictureSize; }, 20000));
        preview->setRotation(c.rotation);
        if (c.zoom > 0)
            preview->setZoomAt(preview->minZoom() * c.zoom, QPointF(preview->width() / 2.0, preview->height() / 2.0));
        else
            preview->fitToWindow();
        if (!c.pan.isNull())
            preview->panBy(c.pan);
        QTest::qWait(50);
        board->clearAnnotations();
        board->setCurrentTool(ToolRect);
        board->setPenColor(QColor(240, 20, 20));
        board->setPenWidth(6);

        const QTransform t = preview->imageTransform();
        const QPoint a = t.map(c.onFrame.topLeft()).toPoint();
        const QPoint b = t.map(c.onFrame.bottomRight()).toPoint();
        QWidget* vp = board->viewport();
        ASSERT_TRUE(vp->rect().contains(a) && vp->rect().contains(b)) << "the rectangle is off the screen";
        QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, a);
        for (int i = 1; i <= 6; ++i)
            QTest::mouseMove(vp, a + (b - a) * i / 6);
        QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, b);
        ASSERT_TRUE(board->hasAnnotations());

        // What the capture saves: the annotations over a frame of the camera's size.
        const QImage frame = SharedCameraViewModel::instance()->currentFrame();
        ASSERT_FALSE(frame.isNull());
        QImage white(frame.size(), QImage::Format_RGB32);
        white.fill(Qt::white);
        const QRect saved = redBounds(board->compositeImage(white));
        ASSERT_FALSE(saved.isEmpty());
        // Whole screen pixels are mapped back, so each corner is within a
        // screen pixel's worth of frame pixels, plus half the pen.
        const double slack = 2.0 / preview->zoom() + 4.0;
        EXPECT_NEAR(saved.left(), c.onFrame.left(), slack);
        EXPECT_NEAR(saved.top(), c.onFrame.top(), slack);
        EXPECT_NEAR(saved.right(), c.onFrame.right(), slack);
        EXPECT_NEAR(saved.bottom(), c.onFrame.bottom(), slack);
    }
}

TEST_F(MainWindowTest, TheWheelOverAFieldWithoutFocusScrollsInsteadOfChangingIt)
{
    open(false);
    auto* panel = window->findChild<PhotoSettingsPanel*>();
    ASSERT_NE(panel, nullptr);
    QComboBox* combo = nullptr;
    for (QComboBox* candidate : panel->findChildren<QComboBox*>())
        if (candidate->isVisible() && candidate->count() > 2) {
            combo = candidate;
            break;
        }
    ASSERT_NE(combo, nullptr);
    EXPECT_NE(combo->focusPolicy(), Qt::WheelFocus);
    combo->setCurrentIndex(0);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->setFocus();
    const auto turn = [&] {
        const QPointF at(combo->width() / 2.0, combo->height() / 2.0);
        QWheelEvent wheel(at, combo->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(combo, &wheel);
    };
    ASSERT_FALSE(combo->hasFocus());
    turn();
    turn();
    EXPECT_EQ(combo->currentIndex(), 0);

    // Once the user has chosen the field, the wheel steps through it.
    combo->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return combo->hasFocus(); }, 2000));
    turn();
    EXPECT_EQ(combo->currentIndex(), 1);
}

// Every text a user can see on a widget and the widgets inside it: labels,
// buttons, every entry of every list, place-holders, tool tips, titles.
QStringList visibleTexts(QWidget* root)
{
    QStringList texts;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (!w->isVisible())
            continue;
        const QString where = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        const auto add = [&](const QString& text) {
            if (!text.isEmpty())
                texts << where + ": " + text;
        };
        add(w->toolTip());
        if (w->isWindow())
            add(w->windowTitle());
        if (auto* label = qobject_cast<QLabel*>(w))
            add(label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            add(button->text());
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            add(edit->placeholderText());
            add(edit->text());
        }
        if (auto* box = qobject_cast<QGroupBox*>(w))
            add(box->title());
        if (auto* combo = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < combo->count(); ++i)
                add(combo->itemText(i));
        for (QAction* action : w->actions())
            add(action->text());
    }
    return texts;
}

void addMenuTexts(const QMenu* menu, QStringList& texts)
{
    for (const QAction* action : menu->actions()) {
        if (!action->text().isEmpty())
            texts << QStringLiteral("menu: ") + action->text();
        if (action->menu())
            addMenuTexts(action->menu(), texts);
    }
}

QStringList withChinese(const QStringList& texts)
{
    static const QRegularExpression cjk(QStringLiteral("[\\x{3000}-\\x{303f}\\x{3400}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    QStringList found;
    for (const QString& text : texts)
        if (text.contains(cjk))
            found << text;
    found.removeDuplicates();
    return found;
}

TEST_F(MainWindowTest, TheEnglishInterfaceShowsNoChineseAnywhere)
{
    QTemporaryDir bundle;
    BundleLayout::setRootForTesting(bundle.path());
    QDir().mkpath(bundle.filePath("share/leafwright/translations"));
    ASSERT_TRUE(QFile::copy(LEAFWRIGHT_BINARY_DIR "/app/en.qm", bundle.filePath("share/leafwright/translations/en.qm")));
    open(true);
    ASSERT_TRUE(previewRuns());
    ASSERT_TRUE(window->selectLanguage(2));
    QStringList seen;
    // Pictures of the walk, for a person to look at.
    QDir().mkpath(LEAFWRIGHT_SCREENSHOT_DIR);
    const auto shoot = [](QWidget* root, const QString& name) {
        root->grab().save(QStringLiteral(LEAFWRIGHT_SCREENSHOT_DIR "/english_%1.png").arg(name));
    };
    const auto look = [&](const char* what, QWidget* root) {
        QCoreApplication::processEvents();
        const QStringList chinese = withChinese(visibleTexts(root));
        EXPECT_TRUE(chinese.isEmpty()) << what << ":\n" << chinese.join('\n').toStdString();
        seen << visibleTexts(root);
    };

    // Every module with its panel, toolbars and lists, with a captured item in the list.
    const ModuleManager::ModuleType modules[] = {ModuleManager::Photo, ModuleManager::Document, ModuleManager::Barcode,
                                                 ModuleManager::Whiteboard, ModuleManager::BookScan};
    for (ModuleManager::ModuleType type : modules) {
        manager->switchModule(type);
        QTest::qWait(100);
        look(qPrintable(ModuleManager::sectionName(type)), window);
        shoot(window, ModuleManager::sectionName(type));
    }
    // The scan modes that show more controls.
    manager->switchModule(ModuleManager::Document);
    auto* document = dynamic_cast<DocumentModule*>(manager->getModule(ModuleManager::Document));
    ASSERT_NE(document, nullptr);
    for (int mode : {1, 2}) {
        document->documentViewModel()->setScanMode(mode);
        QTest::qWait(50);
        look("Document scan modes", window);
    }
    document->documentViewModel()->setScanMode(0);
    manager->switchModule(ModuleManager::BookScan);
    if (auto* book = dynamic_cast<BookModule*>(manager->getModule(ModuleManager::BookScan)))
        for (int mode : {0, 1, 3}) {
            book->bookViewModel()->setPageMode(BookPageMode(mode));
            book->bookViewModel()->setScanMode(BookScanMode(mode == 3 ? 1 : 0));
            QTest::qWait(50);
            look("Book page and scan modes", window);
            shoot(window, QStringLiteral("Book_mode%1").arg(mode));
        }

    // The image list's context menu, for one item and for several.
    manager->switchModule(ModuleManager::Photo);
    ImageListViewModel* list = manager->imageListViewModel(ModuleManager::Photo);
    ASSERT_NE(list, nullptr);
    QImage picture(320, 200, QImage::Format_RGB32);
    picture.fill(QColor(200, 190, 170));
    const int first = list->addImage(picture);
    list->addImage(picture);
    QStringList menus;
    std::unique_ptr<QMenu> one(window->imageListActions()->createContextMenu(first));
    ASSERT_NE(one, nullptr);
    addMenuTexts(one.get(), menus);
    list->selectAll();
    std::unique_ptr<QMenu> several(window->imageListActions()->createContextMenu(first));
    ASSERT_NE(several, nullptr);
    addMenuTexts(several.get(), menus);
    list->clear();

    // The settings menu of the title bar, closed as soon as it is up.
    QTimer::singleShot(300, [&menus] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            addMenuTexts(menu, menus);
            menu->close();
        }
    });
    QTest::mouseClick(child<QPushButton>("titleSettingsBtn"), Qt::LeftButton);
    EXPECT_TRUE(withChinese(menus).isEmpty()) << withChinese(menus).join('\n').toStdString();
    EXPECT_GE(menus.size(), 8) << menus.join('\n').toStdString();

    // The guide's every step.
    window->beginGuide();
    for (int i = 0; i < window->guideStepCount(); ++i) {
        look("guide", window->guideDialog()->window());
        QTest::mouseClick(window->guideDialog()->nextButton(), Qt::LeftButton);
    }

    // The dialogs: settings with each of its pages, the update dialog in its states.
    {
        SystemPermissionService permissions;
        DiagnosticsService diagnostics(nullptr, &permissions);
        SettingsDialog settings(&config, window, &permissions, &diagnostics, window->pedalInput());
        settings.show();
        for (int page = 0; page < settings.pageStack()->count(); ++page) {
            settings.pageStack()->setCurrentIndex(page);
            look("settings", &settings);
            shoot(&settings, QStringLiteral("settings_%1").arg(page));
        }
    }
    {
        UpdateDialog update(window);
        update.show();
        update.resetToChecking();
        look("update: checking", &update);
        update.failedState(QCoreApplication::translate("MainWindow", "更新失败: %1").arg("Host not found"));
        look("update: failed", &update);
        shoot(&update, QStringLiteral("update_failed"));
    }
    BundleLayout::setRootForTesting(QString());
    // Nothing at all was seen would make the walk pass by itself.
    EXPECT_GT(seen.size(), 200);
}

// Several text pages queued for recognition into one text file, in a folder
// of their own; nullptr when this machine has no OCR.
DocumentViewModel* startOcrExport(ModuleManager* manager, const QString& folder, int pages)
{
    manager->switchModule(ModuleManager::Document);
    auto* document = dynamic_cast<DocumentModule*>(manager->getModule(ModuleManager::Document));
    if (!document)
        return nullptr;
    DocumentViewModel* vm = document->documentViewModel();
    vm->checkOcrAvailable();
    if (!QTest::qWaitFor([vm] { return vm->ocrAvailable(); }, 10000))
        return nullptr;
    vm->setSavePath(folder);
    vm->setScanMode(1);
    vm->setOutputFormat(5);
    vm->setOcrLanguage(QStringLiteral("English"));
    testsupport::PageFixtureOptions o;
    o.size = QSize(1600, 1000);
    for (int i = 0; i < pages; ++i) {
        o.seed = 40 + i;
        document->cacheListViewModel()->addImage(testsupport::renderCapturedPage(
            {QStringLiteral("Page %1 of the minutes").arg(i + 1), QStringLiteral("The committee met on Tuesday"),
             QStringLiteral("and agreed on the budget")},
            o));
    }
    vm->exportCache();
    return vm;
}

// The progress panel comes up when the job has begun.
bool panelShows(OcrProgressPanel* panel)
{
    return panel && QTest::qWaitFor([panel] { return panel->isVisible(); }, 20000);
}

QStringList filesIn(const QString& folder)
{
    QStringList files;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files))
        files << QStringLiteral("%1 (%2 bytes)").arg(info.fileName()).arg(info.size());
    return files;
}

TEST_F(MainWindowTest, RecognitionShowsItsPagesAndCanBeCancelledWithoutAFile)
{
    open(true);
    ASSERT_TRUE(previewRuns());
    QTemporaryDir folder;
    DocumentViewModel* vm = startOcrExport(manager, folder.path(), 6);
    if (!vm)
        GTEST_SKIP() << "no OCR on this machine";
    OcrProgressPanel* panel = window->ocrProgressPanel();
    ASSERT_TRUE(panelShows(panel));
    // The panel names the page it is on, in the window's language.
    EXPECT_TRUE(panel->textLabel()->text().contains(QStringLiteral("6"))) << panel->textLabel()->text().toStdString();
    ASSERT_TRUE(panel->cancelButton()->isVisible());
    ASSERT_TRUE(panel->cancelButton()->isEnabled());
    QTest::mouseClick(panel->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([panel, vm] { return !panel->isVisible() && !vm->isBusy() && vm->scanProcessingCount() == 0; },
                                120000));
    EXPECT_TRUE(filesIn(folder.path()).isEmpty()) << filesIn(folder.path()).join('\n').toStdString();
}

// Answers the question box the window raises with the button of that text,
// keeping the question; stops looking when the object goes.
struct Answer : QObject {
    QString question;
    bool asked = false;
    Answer(const QString& button)
    {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, timer, button] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<AppMessageBox*>(w);
                if (!box || !box->isVisible())
                    continue;
                for (QPushButton* b : box->findChildren<QPushButton*>())
                    if (b->text() == button) {
                        for (QLabel* label : box->findChildren<QLabel*>())
                            question += label->text() + QLatin1Char('|');
                        asked = true;
                        timer->stop();
                        QTest::mouseClick(b, Qt::LeftButton);
                        return;
                    }
            }
        });
        timer->start(20);
    }
};

// Closing mid-export asks; "wait" keeps the window and the export, and the
// window closes by itself once the export has ended.
TEST_F(MainWindowTest, ClosingDuringAnExportAsksAndWaitKeepsItRunning)
{
    open(true);
    ASSERT_TRUE(previewRuns());
    QTemporaryDir folder;
    DocumentViewModel* vm = startOcrExport(manager, folder.path(), 12);
    if (!vm)
        GTEST_SKIP() << "no OCR on this machine";
    OcrProgressPanel* panel = window->ocrProgressPanel();
    ASSERT_TRUE(panelShows(panel));
    {
        Answer wait(QString::fromUtf8("等待"));
        window->close();
        EXPECT_TRUE(wait.asked);
        EXPECT_TRUE(wait.question.contains(QString::fromUtf8("正在导出"))) << wait.question.toStdString();
    }
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(vm->isExporting());
    EXPECT_TRUE(panel->isVisible()) << "the export goes on";
    // The export ends (here cancelled from its own panel): the window goes.
    QTest::mouseClick(panel->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window->isVisible(); }, 120000));
    EXPECT_FALSE(vm->isExporting());

    // Nothing running: closing asks nothing.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    Answer none(QString::fromUtf8("等待"));
    window->close();
    EXPECT_FALSE(none.asked);
    EXPECT_FALSE(window->isVisible());
}

// "Cancel and quit" closes the window at once; whatever the series had
// written by then stays whole and no claimed name is left behind empty.
// (Where it stops is the output service's test.)
TEST_F(MainWindowTest, CancelAndQuitClosesAndLeavesOnlyWholeFiles)
{
    open(true);
    ASSERT_TRUE(previewRuns());
    QTemporaryDir folder;
    manager->switchModule(ModuleManager::Document);
    auto* document = dynamic_cast<DocumentModule*>(manager->getModule(ModuleManager::Document));
    ASSERT_TRUE(document);
    DocumentViewModel* vm = document->documentViewModel();
    vm->setSavePath(folder.path());
    vm->setScanMode(1);
    vm->setOutputFormat(3); // TIFF
    const int pages = 24;
    for (int i = 0; i < pages; ++i) {
        QImage page(1200, 900, QImage::Format_RGB32);
        page.fill(QColor(200 + i % 50, 190, 180));
        document->cacheListViewModel()->addImage(page);
    }
    vm->exportCache();
    ASSERT_TRUE(vm->isExporting());
    Answer quit(QString::fromUtf8("取消并退出"));
    window->close();
    EXPECT_TRUE(quit.asked);
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([vm] { return !vm->isExporting(); }, 120000));
    EXPECT_TRUE(manager->outputService()->exportsCancelled());
    for (const QFileInfo& info : QDir(folder.path()).entryInfoList(QDir::Files))
        EXPECT_GT(info.size(), 0) << info.fileName().toStdString();
}

TEST_F(MainWindowTest, ClosingDuringRecognitionStopsAtOnceAndLeavesNoFile)
{
    open(true);
    ASSERT_TRUE(previewRuns());
    QTemporaryDir folder;
    if (!startOcrExport(manager, folder.path(), 12))
        GTEST_SKIP() << "no OCR on this machine";
    // Closed while the job is truly running.
    ASSERT_TRUE(panelShows(window->ocrProgressPanel()));

    QElapsedTimer closing;
    closing.start();
    Answer quit(QString::fromUtf8("取消并退出"));
    window->close();
    EXPECT_TRUE(quit.asked);
    delete window;
    window = nullptr;
    ModuleManager::destroy();
    manager = nullptr;
    // Generous: one page at most is finished after the close, even on a busy machine.
    EXPECT_LT(closing.elapsed(), 10000);
    EXPECT_FALSE(SharedCameraViewModel::instance()->isPreviewRunning());
    EXPECT_TRUE(filesIn(folder.path()).isEmpty()) << filesIn(folder.path()).join('\n').toStdString();
}

template <typename T>
T* topLevel()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<T*>(w))
            return found;
    return nullptr;
}

QStringList entryTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << action->text();
    return texts;
}

QMenu* submenu(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action->menu();
    return nullptr;
}

QAction* entry(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

TEST_F(MainWindowTest, OpenPopupsGoWithTheWindowAfterTheManager)
{
    open(true);
    ASSERT_TRUE(previewRuns());
    QTest::mouseClick(child<QPushButton>("watermarkBtn"), Qt::LeftButton);
    QPointer<WatermarkPopup> watermark = topLevel<WatermarkPopup>();
    ASSERT_TRUE(watermark);
    EXPECT_TRUE(watermark->isVisible());
    QTest::mouseClick(child<QPushButton>("focusBtn"), Qt::LeftButton);
    QPointer<FocusPopup> focus = topLevel<FocusPopup>();
    ASSERT_TRUE(focus);
    EXPECT_TRUE(focus->isVisible());

    // The order of the program's exit: the manager and its view models first.
    ModuleManager::destroy();
    manager = nullptr;
    QTest::qWait(50);
    delete window;
    window = nullptr;
    EXPECT_FALSE(watermark);
    EXPECT_FALSE(focus);
    EXPECT_EQ(topLevel<WatermarkPopup>(), nullptr);
    EXPECT_EQ(topLevel<FocusPopup>(), nullptr);
}

TEST_F(MainWindowTest, GlobalMenuBarHoldsPreferencesLanguagesAndHelp)
{
    ThemeManager* theme = ThemeManager::instance();
    theme->setMode(ThemeManager::Light);
    open(false);
    QMenuBar* bar = window->globalMenuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->parent(), nullptr);
    QStringList menus;
    for (QAction* action : bar->actions())
        menus << action->text();
    EXPECT_EQ(menus, (QStringList{"偏好设置", "语言", "帮助"}));

    const QMenu* preferences = bar->actions().at(0)->menu();
    EXPECT_EQ(entryTexts(preferences), (QStringList{"设置", "主题", "检查更新", "导出"}));
    QAction* settings = entry(preferences, "设置");
    EXPECT_EQ(settings->shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));
    EXPECT_EQ(settings->menuRole(), QAction::NoRole);
    EXPECT_TRUE(window->actions().contains(settings));
    EXPECT_EQ(entryTexts(submenu(preferences, "导出")), QStringList{"日志与诊断"});
    EXPECT_EQ(bar->actions().at(1)->menu()->actions().size(), 18);
    EXPECT_EQ(entryTexts(bar->actions().at(2)->menu()), (QStringList{"新手引导", "在线帮助"}));

    // The theme entries toggle: the checked one unchecks itself and the mode
    // stays; the other one switches and clears its partner.
    QMenu* themes = submenu(preferences, "主题");
    QAction* light = entry(themes, "浅色");
    QAction* dark = entry(themes, "深色");
    ASSERT_TRUE(light && dark);
    EXPECT_TRUE(light->isChecked());
    EXPECT_FALSE(dark->isChecked());
    light->trigger();
    EXPECT_FALSE(light->isChecked());
    EXPECT_FALSE(dark->isChecked());
    EXPECT_EQ(theme->mode(), ThemeManager::Light);
    dark->trigger();
    EXPECT_EQ(theme->mode(), ThemeManager::Dark);
    EXPECT_TRUE(dark->isChecked());
    EXPECT_FALSE(light->isChecked());
    // A change from elsewhere shows in the bar only once it is rebuilt.
    theme->setMode(ThemeManager::Light);
    EXPECT_TRUE(dark->isChecked());
    ASSERT_TRUE(window->selectLanguage(1));
    QMenu* rebuilt = submenu(window->globalMenuBar()->actions().at(0)->menu(), "主题");
    EXPECT_TRUE(entry(rebuilt, "浅色")->isChecked());
    EXPECT_FALSE(entry(rebuilt, "深色")->isChecked());

    // The guide entry starts the tour from the first step.
    entry(window->globalMenuBar()->actions().at(2)->menu(), "新手引导")->trigger();
    EXPECT_TRUE(window->guideMask()->isVisible());
    EXPECT_EQ(window->guideIndex(), 0);
    QTest::mouseClick(window->guideDialog()->skipButton(), Qt::LeftButton);
}

TEST_F(MainWindowTest, SettingsButtonOpensTheSettingsMenu)
{
    ThemeManager* theme = ThemeManager::instance();
    theme->setMode(ThemeManager::Dark);
    open(false);
    QStringList entries, themeEntries, exportEntries;
    QList<bool> checks;
    int width = 0;
    QPoint shownAt;
    QTimer::singleShot(200, window, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        entries = entryTexts(menu);
        width = menu->minimumWidth();
        shownAt = menu->pos();
        QMenu* themes = submenu(menu, "主题");
        if (themes) {
            themeEntries = entryTexts(themes);
            for (QAction* action : themes->actions())
                checks << action->isChecked();
            entry(themes, "浅色")->trigger();
        }
        if (QMenu* exports = submenu(menu, "导出"))
            exportEntries = entryTexts(exports);
        menu->close();
    });
    QTest::mouseClick(child<QPushButton>("titleSettingsBtn"), Qt::LeftButton);
    EXPECT_EQ(entries, (QStringList{"设置", "主题", "检查更新", "导出"}));
    EXPECT_EQ(width, 220);
    EXPECT_EQ(themeEntries, (QStringList{"浅色", "深色"}));
    EXPECT_EQ(checks, (QList<bool>{false, true}));
    EXPECT_EQ(exportEntries, QStringList{"日志与诊断"});
    EXPECT_EQ(theme->mode(), ThemeManager::Light);
    // Below the button (the screen edge may push it sideways).
    auto* button = child<QPushButton>("titleSettingsBtn");
    EXPECT_NEAR(shownAt.y(), button->mapToGlobal(QPoint(0, button->height())).y(), 2);
}

TEST_F(MainWindowTest, OnlineHelpOpensOnlyAWebPage)
{
    open(false);
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    QDesktopServices::setUrlHandler("http", &catcher, "open");
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    const struct {
        QString stored;
        QString opened;
    } cases[] = {{"https://help.example.org/leafwright/", "https://help.example.org/leafwright/"},
                 {"  http://intranet.example/help  ", "http://intranet.example/help"},
                 {"", window->onlineHelpUrl().toString()},
                 {"file:///etc/passwd", window->onlineHelpUrl().toString()},
                 {"javascript:alert(1)", window->onlineHelpUrl().toString()},
                 {"https://", window->onlineHelpUrl().toString()}};
    ASSERT_TRUE(window->onlineHelpUrl().scheme() == "https");
    for (const auto& c : cases) {
        config.setValue("Help/OnlineUrl", c.stored);
        catcher.urls.clear();
        QTest::mouseClick(child<QPushButton>("titleHelpBtn"), Qt::LeftButton);
        entry(window->globalMenuBar()->actions().at(2)->menu(), "在线帮助")->trigger();
        ASSERT_EQ(catcher.urls.size(), 2) << c.stored.toStdString();
        EXPECT_EQ(catcher.urls.at(0).toString(), c.opened) << c.stored.toStdString();
        EXPECT_EQ(catcher.urls.at(1), catcher.urls.at(0));
    }
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("file");
}

bool showsImage(const QPushButton* button, const QIcon& icon)
{
    const QSize size(20, 20);
    return button->icon().pixmap(size).toImage() == icon.pixmap(size).toImage();
}

bool showsImage(const QPushButton* button, const char* path) { return showsImage(button, QIcon(QLatin1String(path))); }

TEST_F(MainWindowTest, FullScreenAndFitButtonsShowWhatTheyDoNext)
{
    open(true);
    ASSERT_TRUE(previewRuns());
    auto* fit = child<QPushButton>("fitWindowBtn");
    auto* full = child<QPushButton>("fullScreenBtn");
    EXPECT_TRUE(showsImage(fit, ":/images/display.svg"));
    EXPECT_EQ(fit->toolTip(), "1:1 显示");
    QTest::mouseClick(fit, Qt::LeftButton);
    EXPECT_TRUE(showsImage(fit, ":/images/fit_screen.svg"));
    EXPECT_EQ(fit->toolTip(), "适应屏幕");
    EXPECT_FALSE(full->property("fullscreen").toBool());

    QTest::mouseClick(full, Qt::LeftButton);
    ASSERT_TRUE(window->isInFullScreen());
    EXPECT_TRUE(full->property("fullscreen").toBool());
    EXPECT_EQ(full->toolTip(), "退出全屏");
    EXPECT_TRUE(showsImage(fit, ThemeManager::svgIcon(":/images/photo.svg", Qt::white, QSize(20, 20))));
    EXPECT_EQ(fit->toolTip(), "拍照");

    QTest::mouseClick(full, Qt::LeftButton);
    ASSERT_FALSE(window->isInFullScreen());
    EXPECT_FALSE(full->property("fullscreen").toBool());
    EXPECT_EQ(full->toolTip(), "全屏");
    // Back to the display mode it left: 1:1, so the button offers fitting.
    EXPECT_TRUE(showsImage(fit, ":/images/fit_screen.svg"));
    EXPECT_EQ(fit->toolTip(), "适应屏幕");
}

TEST_F(MainWindowTest, CamerasThatComeAndGoAreNamedEvenWithoutAName)
{
    open(false);
    SharedCameraViewModel* camera = manager->sharedCameraViewModel();
    const struct {
        int type;
        QString name, address, id;
        bool added;
        QString toast;
    } cases[] = {{0, "Desk Cam", "", "usb:1", true, "设备已连接：Desk Cam"},
                 {1, "", "192.168.1.20", "wifi://192.168.1.20", true, "WiFi 设备已连接：192.168.1.20"},
                 {1, "", "", "wifi://lost", false, "WiFi 设备已断开：wifi://lost"},
                 {0, "", "", "usb:7", false, "设备已断开：usb:7"}};
    for (const auto& c : cases) {
        DeviceInfo device;
        device.type = c.type;
        device.name = c.name;
        device.wifiAddress = c.address;
        device.id = c.id;
        if (c.added)
            emit camera->deviceAdded(device);
        else
            emit camera->deviceRemoved(device);
        QStringList shown;
        for (ToastWidget* toast : ToastWidget::toastsOf(window))
            if (auto* text = toast->findChild<QLabel*>("toastText"))
                shown << text->text();
        EXPECT_TRUE(shown.contains(c.toast)) << c.toast.toStdString() << " in " << shown.join(" | ").toStdString();
    }
}

// Without any program to hand files and folders to (no launcher on the
// path), "Browse" and "Open" say so and name what they could not open.
TEST_F(MainWindowTest, OpeningWithoutALauncherSaysSo)
{
    open(true);
    QTemporaryDir folder;
    manager->setCurrentSavePath(folder.path());
    const QString file = folder.filePath("IMG_001.png");
    QImage picture(120, 90, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(file));
    ImageListViewModel* list = manager->imageListViewModel();
    ASSERT_TRUE(list);
    const int row = list->addImage(picture, file);

    QTemporaryDir emptyBin;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", emptyBin.path().toLocal8Bit());
    const auto shown = [this] {
        QStringList texts;
        for (ToastWidget* toast : ToastWidget::toastsOf(window))
            if (auto* text = toast->findChild<QLabel*>("toastText"))
                texts << text->text();
        return texts.join(" | ");
    };
    QTest::mouseClick(child<QPushButton>("browseBtn"), Qt::LeftButton);
    const QString afterBrowse = shown();
    ASSERT_TRUE(QMetaObject::invokeMethod(window, "openImageWithDefaultApp", Q_ARG(int, row)));
    const QString afterOpen = shown();
    qputenv("PATH", path);
    EXPECT_TRUE(afterBrowse.contains(QString::fromUtf8("没有可以打开文件夹的程序")) && afterBrowse.contains(folder.path()))
        << afterBrowse.toStdString();
    EXPECT_TRUE(afterOpen.contains(QString::fromUtf8("没有可以打开此文件的程序")) && afterOpen.contains(file))
        << afterOpen.toStdString();
}

} // namespace

#include "main_window_test.moc"
