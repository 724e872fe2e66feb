#include "support/qt_test_env.h"

#include "app/ModuleManager.h"
#include "modules/BaseModule.h"
#include "modules/BookModule.h"
#include "modules/DocumentModule.h"
#include "modules/PhotoModule.h"
#include "modules/WhiteboardModule.h"
#include "viewmodels/modules/WhiteboardViewModel.h"
#include "services/system/ConfigService.h"
#include "utils/AppPaths.h"
#include "viewmodels/modules/BookViewModel.h"
#include "viewmodels/modules/DocumentViewModel.h"
#include "views/modules/book/BookOverlay.h"
#include "viewmodels/modules/PhotoSettingsViewModel.h"
#include "viewmodels/shared/BaseViewModel.h"
#include "viewmodels/shared/CacheListViewModel.h"
#include "views/MainWindow.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ModuleManagerTest : public ::testing::Test {
protected:
    void SetUp() override { AppPaths::ensureAllPathsExist(); }
    void start()
    {
        ModuleManager::initialize(nullptr, &config);
        manager = ModuleManager::instance();
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override { ModuleManager::destroy(); }

    ConfigService config;
    ModuleManager* manager = nullptr;
};

TEST_F(ModuleManagerTest, FirstSwitchToPhotoAnnouncesItOnce)
{
    start();
    QSignalSpy about(manager, &ModuleManager::moduleAboutToChange);
    QSignalSpy changed(manager, &ModuleManager::moduleChanged);
    manager->switchModule(ModuleManager::Photo);
    ASSERT_EQ(about.count(), 1);
    EXPECT_EQ(about.at(0).at(0).value<ModuleManager::ModuleType>(), ModuleManager::Photo);
    EXPECT_EQ(about.at(0).at(1).value<ModuleManager::ModuleType>(), ModuleManager::Photo);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<ModuleManager::ModuleType>(), ModuleManager::Photo);
    EXPECT_TRUE(manager->currentModule()->isActive());

    manager->switchModule(ModuleManager::Photo);
    EXPECT_EQ(about.count(), 1);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ModuleManagerTest, DocumentIsBuiltOnceAndPhotoComesBackUnchanged)
{
    start();
    manager->switchModule(ModuleManager::Photo);
    IModule* photo = manager->currentModule();
    EXPECT_TRUE(manager->findChildren<DocumentModule*>().isEmpty());

    manager->switchModule(ModuleManager::Document);
    IModule* document = manager->currentModule();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->moduleId(), "document");
    EXPECT_FALSE(photo->isActive());
    EXPECT_TRUE(document->isActive());
    auto* concrete = dynamic_cast<DocumentModule*>(document);
    ASSERT_NE(concrete, nullptr);
    EXPECT_EQ(concrete->mergeCacheListViewModel()->maxCount(), 2);

    manager->switchModule(ModuleManager::Photo);
    EXPECT_EQ(manager->currentModule(), photo);
    EXPECT_TRUE(photo->isActive());
    EXPECT_FALSE(document->isActive());
    manager->switchModule(ModuleManager::Document);
    EXPECT_EQ(manager->currentModule(), document);
    EXPECT_EQ(manager->findChildren<DocumentModule*>().size(), 1);
}

TEST_F(ModuleManagerTest, BookModuleIsMadeOnFirstUseAndOutOfRangeIsNone)
{
    QJsonObject book;
    book.insert("page_mode", 2);
    book.insert("output_format", 4);
    config.setModuleConfig("Book", book);
    start();
    EXPECT_TRUE(manager->findChildren<BookModule*>().isEmpty()) << "not built with the manager";
    auto* module = dynamic_cast<BookModule*>(manager->getModule(ModuleManager::BookScan));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(manager->getModule(ModuleManager::BookScan), module);
    ASSERT_NE(module->bookViewModel(), nullptr);
    EXPECT_EQ(module->bookViewModel()->bookScanService(), manager->bookScanService());
    EXPECT_EQ(module->bookViewModel()->savePath(), AppPaths::modulePath(::Book));
    EXPECT_EQ(module->bookViewModel()->pageMode(), BookPageTwoRight) << "settings loaded";
    EXPECT_EQ(module->bookViewModel()->outputFormat(), BookFormatPdf);
    EXPECT_EQ(module->cacheListViewModel()->cacheDir(), AppPaths::moduleCachePath(::Book));
    EXPECT_NE(module->settingsPanel(), nullptr);
    EXPECT_NE(qobject_cast<BookOverlay*>(module->overlayWidget()), nullptr);

    QSignalSpy changed(manager, &ModuleManager::moduleChanged);
    manager->switchModule(ModuleManager::BookScan);
    EXPECT_TRUE(module->isActive());
    EXPECT_TRUE(module->bookViewModel()->isModuleActive());
    EXPECT_TRUE(module->handleShortcut(Qt::Key_Space, 0));
    manager->switchModule(ModuleManager::Photo);
    EXPECT_FALSE(module->isActive());
    EXPECT_FALSE(module->handleShortcut(Qt::Key_Space, 0));

    EXPECT_EQ(manager->getModule(static_cast<ModuleManager::ModuleType>(7)), nullptr);
    manager->switchModule(static_cast<ModuleManager::ModuleType>(7));
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(manager->currentModule(), nullptr);
    EXPECT_EQ(int(manager->currentModuleType()), 7);
}

TEST_F(ModuleManagerTest, BookSettingsAreStoredAtShutdown)
{
    start();
    auto* module = dynamic_cast<BookModule*>(manager->getModule(ModuleManager::BookScan));
    ASSERT_NE(module, nullptr);
    manager->switchModule(ModuleManager::BookScan);
    QTemporaryDir target;
    manager->setCurrentSavePath(target.path());
    EXPECT_EQ(module->bookViewModel()->savePath(), target.path());
    module->bookViewModel()->setNamePrefix("SPREAD");
    ModuleManager::destroy();
    manager = nullptr;
    EXPECT_EQ(config.moduleConfig("Book").value("name_prefix").toString(), QStringLiteral("SPREAD"));
    EXPECT_EQ(config.moduleConfig("Book").value("save_path").toString(), target.path());
}

TEST_F(ModuleManagerTest, SavePathIsStoredForTheCurrentModuleOnly)
{
    start();
    manager->switchModule(ModuleManager::Document);
    QSignalSpy spy(manager, &ModuleManager::savePathChanged);
    const QString current = manager->currentSavePath();
    manager->setCurrentSavePath(current);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(config.moduleConfig("Document").value("save_path").toString().isEmpty());

    QTemporaryDir target;
    manager->setCurrentSavePath(target.path());
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(config.moduleConfig("Document").value("save_path").toString(), target.path());
    auto* document = dynamic_cast<DocumentModule*>(manager->currentModule());
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->documentViewModel()->savePath(), target.path());
    EXPECT_NE(manager->photoSettingsViewModel()->savePath(), target.path());
    EXPECT_EQ(manager->savePath(ModuleManager::Photo), AppPaths::modulePath(::Photo));
}

TEST_F(ModuleManagerTest, StoredFolderThatIsGoneFallsBackToTheDefault)
{
    QTemporaryDir kept;
    config.setModuleConfig("Photo", QJsonObject{{"save_path", "/nonexistent/leafwright/photos"}});
    config.setModuleConfig("Barcode", QJsonObject{{"save_path", kept.path()}});
    start();
    EXPECT_EQ(manager->savePath(ModuleManager::Photo), AppPaths::modulePath(::Photo));
    EXPECT_EQ(manager->photoSettingsViewModel()->savePath(), AppPaths::modulePath(::Photo));
    EXPECT_EQ(manager->savePath(ModuleManager::Barcode), kept.path());
    // The stored value itself is left alone.
    EXPECT_EQ(config.moduleConfig("Photo").value("save_path").toString(), "/nonexistent/leafwright/photos");
}

TEST_F(ModuleManagerTest, ShortcutsAnswerOnlyWhileActive)
{
    start();
    IModule* photo = manager->getModule(ModuleManager::Photo);
    IModule* document = manager->getModule(ModuleManager::Document);
    EXPECT_FALSE(photo->handleShortcut(Qt::Key_Space, 0));
    manager->switchModule(ModuleManager::Photo);
    EXPECT_TRUE(photo->handleShortcut(Qt::Key_Space, 0));
    EXPECT_TRUE(photo->handleShortcut(Qt::Key_Return, Qt::ShiftModifier));
    EXPECT_FALSE(photo->handleShortcut(Qt::Key_Enter, 0));
    EXPECT_FALSE(photo->handleShortcut(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_FALSE(document->handleShortcut(Qt::Key_Space, 0));
    manager->switchModule(ModuleManager::Document);
    EXPECT_TRUE(document->handleShortcut(Qt::Key_Space, 0));
    EXPECT_FALSE(document->handleShortcut(Qt::Key_Return, 0));
    EXPECT_FALSE(photo->handleShortcut(Qt::Key_Space, 0));
}

TEST_F(ModuleManagerTest, WhiteboardUndoRedoKeys)
{
    start();
    auto* whiteboard = dynamic_cast<WhiteboardModule*>(manager->getModule(ModuleManager::Whiteboard));
    ASSERT_NE(whiteboard, nullptr);
    QSignalSpy undo(whiteboard->whiteboardViewModel(), &WhiteboardViewModel::undoRequested);
    QSignalSpy redo(whiteboard->whiteboardViewModel(), &WhiteboardViewModel::redoRequested);
    EXPECT_FALSE(whiteboard->handleShortcut(Qt::Key_Z, Qt::ControlModifier));
    manager->switchModule(ModuleManager::Whiteboard);
    EXPECT_TRUE(whiteboard->handleShortcut(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(redo.count(), 1);
    EXPECT_EQ(undo.count(), 0);
    EXPECT_TRUE(whiteboard->handleShortcut(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_EQ(undo.count(), 1);
    EXPECT_FALSE(whiteboard->handleShortcut(Qt::Key_Z, 0));
    EXPECT_FALSE(whiteboard->handleShortcut(Qt::Key_Z, Qt::ShiftModifier));
    EXPECT_EQ(undo.count(), 1);
    EXPECT_EQ(redo.count(), 1);
}

TEST_F(ModuleManagerTest, ModuleSettingsReachTheFileAtShutdown)
{
    start();
    manager->photoSettingsViewModel()->setJpegQuality(61);
    ModuleManager::destroy();
    EXPECT_FALSE(config.moduleConfig("Photo").isEmpty());
}

// A module that records the order of its activation steps.
class RecordingViewModel : public BaseViewModel {
public:
    using BaseViewModel::BaseViewModel;
    QStringList* log = nullptr;
    void setModuleActive(bool active) override
    {
        log->append(QStringLiteral("vm:%1").arg(active));
        BaseViewModel::setModuleActive(active);
    }
};

class FakeModule : public BaseModule {
public:
    FakeModule(bool withViewModel)
    {
        if (withViewModel) {
            vm = new RecordingViewModel(this);
            vm->log = &log;
        }
        connect(this, &BaseModule::activated, this, [this] { log.append("activated"); });
        connect(this, &BaseModule::deactivated, this, [this] { log.append("deactivated"); });
    }
    QString moduleId() const override { return "fake"; }
    QString moduleName() const override { return "fake"; }
    QIcon moduleIcon() const override { return {}; }
    bool initialize() override
    {
        m_initialized = true;
        return true;
    }
    bool initialized() const { return m_initialized; }
    QWidget* overlayWidget() override { return nullptr; }
    QWidget* toolbarWidget() override { return nullptr; }
    BaseViewModel* viewModel() override { return vm; }
    void onActivate() override { log.append(QStringLiteral("onActivate:%1").arg(isActive())); }
    void onDeactivate() override { log.append(QStringLiteral("onDeactivate:%1").arg(isActive())); }

    RecordingViewModel* vm = nullptr;
    QStringList log;
};

TEST(BaseModuleTest, ActivationAndDeactivationMirrorEachOther)
{
    FakeModule module(true);
    module.activate();
    module.activate();
    EXPECT_EQ(module.log, (QStringList{"vm:1", "onActivate:1", "activated"}));
    module.log.clear();
    module.deactivate();
    module.deactivate();
    EXPECT_EQ(module.log, (QStringList{"onDeactivate:1", "vm:0", "deactivated"}));
    EXPECT_EQ(qobject_cast<IModule*>(static_cast<QObject*>(&module)), static_cast<IModule*>(&module));
}

TEST(BaseModuleTest, CleanupDeactivatesAndForgetsInitialisation)
{
    FakeModule module(false);
    module.initialize();
    module.activate();
    EXPECT_EQ(module.log, (QStringList{"onActivate:1", "activated"}));
    module.log.clear();
    module.cleanup();
    EXPECT_EQ(module.log, (QStringList{"onDeactivate:1", "deactivated"}));
    EXPECT_FALSE(module.initialized());
    module.log.clear();
    module.initialize();
    module.cleanup();
    EXPECT_TRUE(module.log.isEmpty());
    EXPECT_FALSE(module.initialized());
}

struct AreaCase {
    QSize container;
    QSize toolbar;
    bool atBottom;
    QRect expected;
};

TEST(ToolbarAreaTest, FitsCentresOrScrolls)
{
    const AreaCase cases[] = {
        {{800, 600}, {400, 60}, true, {200, 540, 400, 60}},
        {{800, 600}, {400, 60}, false, {200, 0, 400, 60}},
        {{300, 600}, {400, 60}, true, {0, 528, 300, 72}},
        {{300, 600}, {400, 60}, false, {0, 0, 300, 72}},
        {{401, 200}, {400, 60}, true, {0, 140, 400, 60}},
        {{400, 200}, {400, 60}, true, {0, 140, 400, 60}},
    };
    for (const AreaCase& c : cases)
        EXPECT_EQ(toolbarAreaGeometry(c.container, c.toolbar, 12, c.atBottom), c.expected)
            << c.container.width() << "x" << c.container.height();
}

struct GuideCase {
    const char* name;
    QRect target;
    QSize window;
    QPoint position;
    int arrowPos;
    int startPos;
};

TEST(GuideBubbleTest, PlacesClampsAndAimsThePointer)
{
    const QSize bubble(360, 200);
    const QSize win(1280, 720);
    const GuideCase cases[] = {
        // Each target kind on its own side.
        {"leftPanel", {0, 80, 240, 600}, win, {250, 280}, 4, 90},
        {"rightPanel", {1040, 80, 240, 600}, win, {670, 280}, 2, 90},
        {"bottomToolbar", {440, 640, 400, 40}, win, {460, 430}, 3, 170},
        {"moduleBtn_0", {10, 40, 80, 30}, win, {0, 80}, 1, 40},
        // Pushed back from the right edge: the pointer would pass the
        // bubble's end, so it stops at its extent minus 40.
        {"titleSettingsBtn", {1250, 5, 20, 20}, win, {920, 35}, 1, 320},
        // A hidden 20 x 20 button at the corner: pointer never before 20.
        {"titleGuideBtn", {0, 0, 20, 20}, win, {0, 30}, 1, 20},
        {"moduleBtn_1", {0, 100, 62, 20}, win, {0, 130}, 1, 21},
        // A tall side target near the bottom: pushed up, offset capped.
        {"leftPanel", {0, 600, 240, 200}, win, {250, 520}, 4, 160},
        {"rightPanel", {900, 0, 300, 30}, win, {530, 10}, 2, 20},
        // A window smaller than the bubble: the far edges win.
        {"moduleBtn_2", {100, 50, 20, 20}, {300, 150}, {-60, -50}, 1, 160},
    };
    for (const GuideCase& c : cases) {
        const GuideBubblePlacement p = guideBubblePlacement(c.target, QLatin1String(c.name), bubble, c.window);
        EXPECT_EQ(p.position, c.position) << c.name << " " << c.target.x() << "," << c.target.y();
        EXPECT_EQ(p.arrowPos, c.arrowPos) << c.name;
        EXPECT_EQ(p.startPos, c.startPos) << c.name << " " << c.target.x() << "," << c.target.y();
    }
}

} // namespace
