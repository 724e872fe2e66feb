// The controls around a capture, driven in the real main window as a user
// drives them: the save folder's two buttons, the failure toasts, the live
// outline of the detected sheet and the watermark popup during a capture.
#include "support/qt_test_env.h"

#include "app/ModuleManager.h"
#include "modules/BookModule.h"
#include "modules/DocumentModule.h"
#include "views/modules/document/DocumentSettingsPanel.h"
#include "modules/PhotoModule.h"
#include "modules/WhiteboardModule.h"
#include "views/modules/whiteboard/WhiteboardSettingsPanel.h"
#include "services/capture/CaptureProcessor.h"
#include "views/modules/photo/PhotoSettingsPanel.h"
#include "services/camera/CameraService.h"
#include "services/output/OutputService.h"
#include "services/system/ConfigService.h"
#include "utils/AppPaths.h"
#include "viewmodels/modules/BookViewModel.h"
#include "viewmodels/modules/DocumentViewModel.h"
#include "viewmodels/modules/PhotoSettingsViewModel.h"
#include "viewmodels/modules/PhotoViewModel.h"
#include "viewmodels/shared/ImageListViewModel.h"
#include "viewmodels/shared/SharedCameraViewModel.h"
#include "views/MainWindow.h"
#include "views/shared/lists/ImageListWidget.h"
#include "views/shared/panels/ToastWidget.h"
#include "views/shared/panels/WatermarkPopup.h"
#include "views/shared/preview/SharedPreviewWidget.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "../../../sdk/tests/effects/page_fixtures.h"
#include "../../../sdk/tests/support/read_only_folder.h"

// Takes the folders the window hands to the desktop's file browser.
class FolderCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

namespace {

QString documentPhoto()
{
    return QStringLiteral(LEAFWRIGHT_SOURCE_DIR "/sdk/tests/data/real/document/a4set1_0.jpg");
}

// What the folder dialog showed, once it was answered.
struct FolderQuestion {
    bool asked = false;
    QString title;
    QString startFolder;
};

// Answers the next folder dialog: accepted on `folder`, or cancelled when it
// is empty. A dialog that never comes is not waited for past the deadline.
void answerFolderDialog(const QString& folder, FolderQuestion* question)
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, folder, question] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog || !dialog->isVisible())
                continue;
            question->asked = true;
            question->title = dialog->windowTitle();
            question->startFolder = dialog->directory().absolutePath();
            if (folder.isEmpty()) {
                dialog->reject();
            } else {
                dialog->setDirectory(folder);
                QMetaObject::invokeMethod(dialog, "accept");
            }
            break;
        }
        if (question->asked || clock->elapsed() > 20000) {
            timer->stop();
            timer->deleteLater();
            delete clock;
        }
    });
    timer->start();
}

QStringList toastTexts(const QWidget* window, ToastWidget::Level level)
{
    QStringList texts;
    for (const ToastWidget* toast : ToastWidget::toastsOf(window))
        if (toast->level() == level)
            texts << toast->text();
    return texts;
}

// Every error toast the window shows, as it shows it. A toast lives six
// seconds; a loaded machine may hold the test's polling off longer than that.
class ShownErrorToasts : public QObject {
public:
    explicit ShownErrorToasts(const QWidget* window)
        : m_window(window)
    {
        qApp->installEventFilter(this);
    }
    ~ShownErrorToasts() override { qApp->removeEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* toast = qobject_cast<ToastWidget*>(object))
                if (toast->level() == ToastWidget::Error && ToastWidget::toastsOf(m_window).contains(toast))
                    texts << toast->text();
        return false;
    }

private:
    const QWidget* m_window;
};

void closeToasts(const QWidget* window)
{
    for (ToastWidget* toast : ToastWidget::toastsOf(window))
        toast->close();
    EXPECT_TRUE(QTest::qWaitFor([window] { return ToastWidget::toastsOf(window).isEmpty(); }, 10000));
}

QStringList listedFiles(const ImageListViewModel* list)
{
    QStringList files;
    for (int i = 0; i < list->count(); ++i)
        files << list->imageAt(i).filePath;
    return files;
}

class CaptureControlsTest : public ::testing::Test {
public:
    void open(const QString& picture)
    {
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs the X display";
        qputenv("FOLICA_SIMULATED_CAMERA", picture.toLocal8Bit());
        AppPaths::ensureAllPathsExist();
        camera = new CameraService();
        ModuleManager::initialize(camera, &config);
        manager = ModuleManager::instance();
        manager->switchModule(ModuleManager::Photo);
        window = new MainWindow(manager);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        ASSERT_TRUE(QTest::qWaitFor([] { return SharedCameraViewModel::instance()->isPreviewRunning(); }, 10000));
        preview = window->findChild<SharedPreviewWidget*>(QStringLiteral("previewWidget"));
        ASSERT_NE(preview, nullptr);
    }
    void TearDown() override
    {
        if (window)
            closeToasts(window);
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
    // The capture button of the settings page on show.
    QPushButton* captureButton() const
    {
        auto* stack = child<QStackedWidget>("moduleSettingsStack");
        QWidget* page = stack ? stack->currentWidget() : nullptr;
        return page ? page->findChild<QPushButton*>(QStringLiteral("photoButton")) : nullptr;
    }
    PhotoViewModel* photo() const
    {
        auto* module = dynamic_cast<PhotoModule*>(manager->getModule(ModuleManager::Photo));
        return module ? module->photoViewModel() : nullptr;
    }
    // Opens the Book module with its defaults, saving into `folder`, clicks
    // Scan and gives the one page saved (empty where not one was saved).
    QString scanOneBookPage(const QString& folder)
    {
        click("moduleBtn_4");
        EXPECT_EQ(window->currentModuleIndex(), ModuleManager::BookScan);
        manager->setCurrentSavePath(folder);
        auto* book = dynamic_cast<BookModule*>(manager->currentModule());
        BookViewModel* vm = book ? book->bookViewModel() : nullptr;
        QPushButton* scan = captureButton();
        if (!vm || !scan) {
            ADD_FAILURE() << "no Book module or Scan button";
            return {};
        }
        if (!QTest::qWaitFor([&] { return scan->isEnabled(); }, 15000)) {
            ADD_FAILURE() << "Scan stayed disabled";
            return {};
        }
        QTest::mouseClick(scan, Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return !QDir(folder).entryList({"*.png"}).isEmpty() && !vm->isBusy(); }, 120000)) {
            ADD_FAILURE() << "no page saved";
            return {};
        }
        const QStringList pages = QDir(folder).entryList({"*.png"});
        EXPECT_EQ(pages.size(), 1) << pages.join('|').toStdString();
        return pages.size() == 1 ? QDir(folder).absoluteFilePath(pages.first()) : QString();
    }
    // The page one Book scan into `folder` saved, in grey; null when none was.
    QImage scanOneBookPageInGrey(const QString& folder)
    {
        const QString saved = scanOneBookPage(folder);
        return saved.isEmpty() ? QImage() : QImage(saved).convertToFormat(QImage::Format_Grayscale8);
    }
    // The processing record the Book scan into `folder` wrote beside the
    // page's original; empty, with a failure, unless there is exactly one.
    QJsonObject bookRecord(const QString& folder)
    {
        const QStringList records = QDir(folder + "/Originals").entryList({"*.bookscan.json"});
        if (records.size() != 1) {
            ADD_FAILURE() << records.size() << " processing records";
            return {};
        }
        QFile file(folder + "/Originals/" + records.first());
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "cannot read " << records.first().toStdString();
            return {};
        }
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    void click(const char* name)
    {
        auto* button = child<QPushButton>(name);
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    ConfigService config;
    CameraService* camera = nullptr;
    ModuleManager* manager = nullptr;
    MainWindow* window = nullptr;
    SharedPreviewWidget* preview = nullptr;
};

TEST_F(CaptureControlsTest, AChosenFolderIsListedAndReceivesTheNextCapture)
{
    open(QStringLiteral(LEAFWRIGHT_SAMPLE_PAGE));
    ImageListViewModel* list = manager->imageListViewModel(ModuleManager::Photo);
    ASSERT_NE(list, nullptr);
    const QString before = manager->currentSavePath();
    QTemporaryDir chosen;
    QImage earlier(64, 48, QImage::Format_RGB32);
    earlier.fill(Qt::darkCyan);
    ASSERT_TRUE(earlier.save(chosen.filePath("earlier.jpg")));

    // Cancelled: nothing changes.
    FolderQuestion cancelled;
    answerFolderDialog(QString(), &cancelled);
    click("choiceBtn");
    ASSERT_TRUE(cancelled.asked);
    EXPECT_EQ(cancelled.title, QStringLiteral("选择保存路径"));
    EXPECT_EQ(QDir(cancelled.startFolder), QDir(before));
    EXPECT_EQ(manager->currentSavePath(), before);

    FolderQuestion question;
    answerFolderDialog(chosen.path(), &question);
    click("choiceBtn");
    ASSERT_TRUE(question.asked);
    EXPECT_EQ(QDir(manager->currentSavePath()), QDir(chosen.path()));
    // The list is that folder's now, in the widget as in its model.
    EXPECT_EQ(listedFiles(list), QStringList{QDir(chosen.path()).absoluteFilePath("earlier.jpg")});
    auto* listWidget = child<ImageListWidget>("imageList_0");
    ASSERT_NE(listWidget, nullptr);
    auto* view = listWidget->findChild<QAbstractItemView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->model()->rowCount(), 1);

    // The next capture lands there and joins the list.
    QPushButton* capture = captureButton();
    ASSERT_NE(capture, nullptr);
    QTest::mouseClick(capture, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [list] { return list->count() == 2 && !list->imageAt(1).filePath.isEmpty(); }, 30000))
        << listedFiles(list).join(' ').toStdString();
    const QFileInfo saved(list->imageAt(1).filePath);
    EXPECT_TRUE(saved.exists());
    EXPECT_GT(saved.size(), 0);
    EXPECT_EQ(QDir(saved.absolutePath()), QDir(chosen.path()));
    EXPECT_EQ(view->model()->rowCount(), 2);
}

// A name longer than the file system allows is refused with the reason, and
// the name editor opens again with what was typed, so the user shortens it
// instead of typing it again.
TEST_F(CaptureControlsTest, ATooLongNameSaysWhyAndKeepsWhatWasTyped)
{
    open(QStringLiteral(LEAFWRIGHT_SAMPLE_PAGE));
    QTemporaryDir folder;
    const QString original = QDir(folder.path()).absoluteFilePath("page.jpg");
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(original));
    ImageListViewModel* list = manager->imageListViewModel(ModuleManager::Photo);
    ASSERT_NE(list, nullptr);
    list->clear();
    list->addImage(QImage(), original);
    auto* listWidget = child<ImageListWidget>("imageList_0");
    ASSERT_NE(listWidget, nullptr);
    auto* view = listWidget->findChild<QAbstractItemView*>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([view] { return view->model()->rowCount() == 1; }, 5000));
    const auto editor = [view] {
        auto* line = view->viewport()->findChild<QLineEdit*>(QStringLiteral("imageListEditor"));
        return line && line->isVisible() ? line : nullptr;
    };

    // The user picks the card, presses F2 and types over the name.
    const QRect card = view->visualRect(view->model()->index(0, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, card.center());
    QTest::keyClick(view, Qt::Key_F2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor() != nullptr; }, 5000));
    QTest::qWait(50);
    QTest::keyClick(editor(), Qt::Key_A, Qt::ControlModifier);
    const QString typed = QString(300, QLatin1Char('n')) + QStringLiteral(".jpg");
    // The card changes under the editor (its picture arrives) while the name
    // is typed: what was typed stays.
    const auto cardChanges = [&] { list->updateImage(0, picture); };
    QTest::keyClicks(editor(), typed.left(150));
    cardChanges();
    QTest::keyClicks(editor(), typed.mid(150));
    cardChanges();
    ASSERT_EQ(editor()->text(), typed);
    QTest::keyClick(editor(), Qt::Key_Return);

    ASSERT_TRUE(QTest::qWaitFor([this] { return !toastTexts(window, ToastWidget::Error).isEmpty(); }, 5000));
    EXPECT_EQ(toastTexts(window, ToastWidget::Error),
              QStringList{QStringLiteral("重命名失败：文件名过长，请缩短后重试")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor() != nullptr; }, 5000)) << "the editor did not open again";
    cardChanges();
    EXPECT_EQ(editor()->text(), typed);
    EXPECT_EQ(list->imageAt(0).filePath, original);
    EXPECT_TRUE(QFileInfo::exists(original));

    // Shortened, the name is taken.
    QTest::keyClick(editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor(), QStringLiteral("short"));
    QTest::keyClick(editor(), Qt::Key_Return);
    const QString renamed = QDir(folder.path()).absoluteFilePath("short.jpg");
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->imageAt(0).filePath == renamed; }, 5000))
        << list->imageAt(0).filePath.toStdString();
    EXPECT_TRUE(QFileInfo::exists(renamed));
    EXPECT_FALSE(QFileInfo::exists(original));
    EXPECT_EQ(editor(), nullptr);
}

TEST_F(CaptureControlsTest, OpenRevealsTheSaveFolderAndMakesItFirst)
{
    open(QStringLiteral(LEAFWRIGHT_SAMPLE_PAGE));
    FolderCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    QTemporaryDir root;
    const QString folder = root.filePath("not/yet");
    manager->setCurrentSavePath(folder);
    click("browseBtn");
    EXPECT_TRUE(QFileInfo(folder).isDir());
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls.first(), QUrl::fromLocalFile(folder));
    EXPECT_TRUE(ToastWidget::toastsOf(window).isEmpty());

    // A folder that cannot be made (under a regular file) is said.
    QFile blocker(root.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString impossible = root.filePath("blocker/scans");
    manager->setCurrentSavePath(impossible);
    click("browseBtn");
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_EQ(toastTexts(window, ToastWidget::Error), QStringList{QStringLiteral("无法创建目录: %1").arg(impossible)});
}

// The save folder would lie under a regular file, which no user (root
// included) can make: each module's capture says so instead of looking done.
TEST_F(CaptureControlsTest, ACaptureThatCannotBeSavedSaysWhy)
{
    open(QStringLiteral(LEAFWRIGHT_SAMPLE_PAGE));
    QTemporaryDir root;
    QFile blocker(root.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const struct {
        const char* name;
        ModuleManager::ModuleType module;
        const char* moduleWords; // the module's own report, when it has one
        bool keepsThePage;       // a capture's page is kept among the unsaved pages
    } cases[] = {
        {"Photo", ModuleManager::Photo, "保存图像失败", true},
        {"Document", ModuleManager::Document, nullptr, true},
        {"Whiteboard", ModuleManager::Whiteboard, "保存图像失败", false},
    };
    const QString kept = QString::fromUtf8("\n此页未丢失，已保存到文件夹：%1")
                             .arg(QDir::toNativeSeparators(AppPaths::unsavedPath()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        closeToasts(window);
        manager->switchModule(c.module);
        const QString folder = root.filePath(QStringLiteral("blocker/%1").arg(c.name));
        manager->setCurrentSavePath(folder);
        ImageListViewModel* list = manager->imageListViewModel(c.module);
        const int rows = list->count();
        QPushButton* capture = captureButton();
        ASSERT_NE(capture, nullptr);
        QTest::mouseClick(capture, Qt::LeftButton);
        const QString reason = QStringLiteral("无法创建目录: %1").arg(folder) + (c.keepsThePage ? kept : QString());
        EXPECT_TRUE(QTest::qWaitFor([&] { return toastTexts(window, ToastWidget::Error).contains(reason); }, 30000))
            << toastTexts(window, ToastWidget::Error).join('|').toStdString();
        if (c.moduleWords) {
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return toastTexts(window, ToastWidget::Error).contains(QString::fromUtf8(c.moduleWords)); },
                10000));
        }
        // Finished, and no row stands for a file that is not there.
        IModule* module = manager->getModule(c.module);
        ASSERT_TRUE(QTest::qWaitFor([module] { return !module->viewModel()->isBusy(); }, 30000));
        EXPECT_EQ(list->count(), rows);
        // The same failure again while it is still on screen adds no second toast.
        if (c.module == ModuleManager::Photo) {
            QTest::mouseClick(capture, Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([module] { return !module->viewModel()->isBusy(); }, 30000));
            EXPECT_EQ(toastTexts(window, ToastWidget::Error).count(reason), 1);
        }
    }
}

// A folder that takes no file: refused when chosen, with the reason, and a
// capture into it (the folder became read-only after it was chosen) says why
// in its toast, in the Photo and the Document module.
TEST_F(CaptureControlsTest, AReadOnlyFolderIsRefusedWhenChosenAndACaptureThereSaysWhy)
{
    open(QStringLiteral(LEAFWRIGHT_SAMPLE_PAGE));
    QTemporaryDir chosen;
    testsupport::ReadOnlyFolder locked(QFile::encodeName(chosen.path()).toStdString());
    if (!locked.ok())
        GTEST_SKIP() << "no way to make a folder read-only here";
    const QString before = manager->currentSavePath();
    const QString readOnly = QString::fromUtf8("保存文件夹不可写入");

    FolderQuestion question;
    answerFolderDialog(chosen.path(), &question);
    click("choiceBtn");
    ASSERT_TRUE(question.asked);
    EXPECT_EQ(manager->currentSavePath(), before);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toastTexts(window, ToastWidget::Error).isEmpty(); }, 10000));
    EXPECT_EQ(toastTexts(window, ToastWidget::Error),
              QStringList{QString::fromUtf8("无法使用此文件夹保存：%1（%2）").arg(chosen.path(), readOnly)});

    for (const ModuleManager::ModuleType module : {ModuleManager::Photo, ModuleManager::Document}) {
        SCOPED_TRACE(module == ModuleManager::Photo ? "Photo" : "Document");
        closeToasts(window);
        manager->switchModule(module);
        manager->setCurrentSavePath(chosen.path());
        QPushButton* capture = captureButton();
        ASSERT_NE(capture, nullptr);
        QTest::mouseClick(capture, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (const QString& text : toastTexts(window, ToastWidget::Error))
                    if (text.startsWith(QString::fromUtf8("保存失败: ")) && text.contains(readOnly))
                        return true;
                return false;
            },
            30000))
            << toastTexts(window, ToastWidget::Error).join('|').toStdString();
        IModule* current = manager->getModule(module);
        ASSERT_TRUE(QTest::qWaitFor([current] { return !current->viewModel()->isBusy(); }, 30000));
        EXPECT_TRUE(QDir(chosen.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

// The save folder stops taking files after it was chosen: the processed page
// is not lost. It is kept in the program's folder of unsaved pages, the toast
// gives the reason and names that folder, and the kept file is the processed
// page (as large as a good save of the same capture). A folder removed after
// it was chosen is made again and receives the page.
TEST_F(CaptureControlsTest, APageItsFolderNoLongerTakesIsKeptAndTheToastSaysWhere)
{
    open(QStringLiteral(LEAFWRIGHT_SAMPLE_PAGE));
    manager->switchModule(ModuleManager::Document);
    ImageListViewModel* list = manager->imageListViewModel(ModuleManager::Document);
    ASSERT_NE(list, nullptr);
    IModule* module = manager->getModule(ModuleManager::Document);
    QPushButton* capture = captureButton();
    ASSERT_NE(capture, nullptr);
    const QString unsaved = QDir::toNativeSeparators(AppPaths::unsavedPath());
    const QString keptLine = QString::fromUtf8("此页未丢失，已保存到文件夹：%1").arg(unsaved);
    const auto unsavedFiles = [] { return QDir(AppPaths::unsavedPath()).entryList(QDir::Files | QDir::Hidden); };
    const auto captured = [&](int rows) {
        return QTest::qWaitFor(
            [&] { return list->count() == rows + 1 && !list->imageAt(rows).filePath.isEmpty(); }, 30000);
    };

    // A good save of the capture: the size its page has.
    QTemporaryDir good;
    manager->setCurrentSavePath(good.path());
    int rows = list->count();
    QTest::mouseClick(capture, Qt::LeftButton);
    ASSERT_TRUE(captured(rows)) << listedFiles(list).join(' ').toStdString();
    const QSize page = QImage(list->imageAt(rows).filePath).size();
    ASSERT_FALSE(page.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([module] { return !module->viewModel()->isBusy(); }, 30000));

    struct Case {
        const char* name;
        // Spoils the chosen folder; false when this machine cannot.
        std::function<bool(const QString& folder, std::unique_ptr<testsupport::ReadOnlyFolder>& lock)> spoil;
        // The toast's first line: exact, or its end after the wanted name.
        std::function<bool(const QString& line, const QString& folder)> says;
        bool kept;
        // Where the machine has no way to make a folder read-only (run as
        // root on a file system without the immutable flag).
        bool mayBeImpossible = false;
    };
    const std::vector<Case> cases = {
        {"made read-only",
         [](const QString& folder, std::unique_ptr<testsupport::ReadOnlyFolder>& lock) {
             lock = std::make_unique<testsupport::ReadOnlyFolder>(QFile::encodeName(folder).toStdString());
             return lock->ok();
         },
         [](const QString& line, const QString& folder) {
             return line.startsWith(QString::fromUtf8("保存失败: %1/").arg(folder))
                    && line.endsWith(QString::fromUtf8("（保存文件夹不可写入）"));
         },
         true, true},
        {"replaced by a file",
         [](const QString& folder, std::unique_ptr<testsupport::ReadOnlyFolder>&) {
             QFile file(folder);
             return QDir(folder).removeRecursively() && file.open(QIODevice::WriteOnly);
         },
         [](const QString& line, const QString& folder) {
             return line == QString::fromUtf8("无法创建目录: %1").arg(folder);
         },
         true},
        {"removed",
         [](const QString& folder, std::unique_ptr<testsupport::ReadOnlyFolder>&) {
             return QDir(folder).removeRecursively();
         },
         {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        closeToasts(window);
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("chosen"));
        ASSERT_TRUE(QDir().mkpath(folder));
        manager->setCurrentSavePath(folder);
        std::unique_ptr<testsupport::ReadOnlyFolder> lock;
        if (!c.spoil(folder, lock)) {
            if (!c.mayBeImpossible)
                ADD_FAILURE() << "the folder could not be spoilt";
            continue;
        }
        const QStringList before = unsavedFiles();
        rows = list->count();
        ShownErrorToasts shown(window);
        QTest::mouseClick(capture, Qt::LeftButton);
        if (!c.kept) {
            ASSERT_TRUE(captured(rows)) << listedFiles(list).join(' ').toStdString();
            EXPECT_EQ(QDir(QFileInfo(list->imageAt(rows).filePath).absolutePath()), QDir(folder));
            EXPECT_EQ(QImage(list->imageAt(rows).filePath).size(), page);
            EXPECT_TRUE(shown.texts.isEmpty()) << shown.texts.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(unsavedFiles(), before);
            ASSERT_TRUE(QTest::qWaitFor([module] { return !module->viewModel()->isBusy(); }, 30000));
            continue;
        }
        QString toast;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (const QString& text : shown.texts)
                    if (text.endsWith(QLatin1Char('\n') + keptLine))
                        toast = text;
                return !toast.isEmpty();
            },
            30000))
            << shown.texts.join('|').toStdString();
        const QStringList lines = toast.split(QLatin1Char('\n'));
        EXPECT_EQ(lines.size(), 2) << toast.toStdString();
        EXPECT_TRUE(c.says(lines.first(), folder)) << lines.first().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([module] { return !module->viewModel()->isBusy(); }, 30000));
        EXPECT_EQ(list->count(), rows) << "no row stands for a file the folder does not hold";
        // The page is where the toast says, whole.
        QStringList added = unsavedFiles();
        for (const QString& name : before)
            added.removeOne(name);
        EXPECT_EQ(added.size(), 1) << added.join(' ').toStdString();
        if (!added.isEmpty())
            EXPECT_EQ(QImage(QDir(AppPaths::unsavedPath()).filePath(added.first())).size(), page);
    }
}

// A prefix that would make names longer than the file system takes is said
// while it is typed, in the field and once in a toast.
TEST_F(CaptureControlsTest, ThePrefixFieldSaysWhenANameWouldBeTooLong)
{
    open(QStringLiteral(LEAFWRIGHT_SAMPLE_PAGE));
    auto* stack = child<QStackedWidget>("moduleSettingsStack");
    ASSERT_NE(stack, nullptr);
    QLineEdit* prefix = stack->currentWidget()->findChild<QLineEdit*>(QStringLiteral("settingsEdit"));
    ASSERT_NE(prefix, nullptr);
    const QString warning = QString::fromUtf8("命名前缀过长：文件名将超出文件系统允许的长度");
    prefix->setFocus();
    prefix->selectAll();
    QTest::keyClicks(prefix, QString(200, QLatin1Char('p')));
    EXPECT_TRUE(toastTexts(window, ToastWidget::Warning).isEmpty());
    EXPECT_TRUE(prefix->toolTip().isEmpty());
    QTest::keyClicks(prefix, QString(100, QLatin1Char('q')));
    EXPECT_EQ(prefix->toolTip(), warning);
    EXPECT_EQ(toastTexts(window, ToastWidget::Warning), QStringList{warning});
    // Shortened again: the field no longer warns.
    for (int i = 0; i < 100; ++i)
        QTest::keyClick(prefix, Qt::Key_Backspace);
    EXPECT_TRUE(prefix->toolTip().isEmpty());
}

QComboBox* comboWithItem(QWidget* panel, const QString& text)
{
    for (QComboBox* combo : panel->findChildren<QComboBox*>())
        if (combo->findText(text) >= 0)
            return combo;
    return nullptr;
}

// A failure of the recognition is a warning, whatever the letter case of its
// "OCR"; every other save failure is an error. The first one comes from a
// recognised scan of a desk without any text.
TEST_F(CaptureControlsTest, RecognitionFailuresAreWarningsAndOtherSaveFailuresErrors)
{
    QTemporaryDir pictures;
    // A smooth fall of light across it: a frame of one level would be
    // refused before any recognition as a camera that shows no picture, and
    // grain would give the recogniser specks to read as letters, the more so
    // where the crop the live outline gave lands on a different patch.
    QImage desk(1280, 720, QImage::Format_RGB32);
    for (int y = 0; y < desk.height(); ++y)
        for (int x = 0; x < desk.width(); ++x) {
            const int shade = 80 + x * 30 / desk.width() + y * 10 / desk.height();
            desk.setPixelColor(x, y, QColor(shade + 16, shade + 8, shade));
        }
    const QString deskFile = pictures.filePath("empty-desk.png");
    ASSERT_TRUE(desk.save(deskFile));
    open(deskFile);
    QTemporaryDir folder;
    QTest::mouseClick(child<QPushButton>("moduleBtn_1"), Qt::LeftButton);
    manager->setCurrentSavePath(folder.path());
    QComboBox* format = comboWithItem(child<QStackedWidget>("moduleSettingsStack")->currentWidget(), "Text(OCR)");
    ASSERT_NE(format, nullptr);
    format->setCurrentIndex(format->findText("Text(OCR)"));
    QPushButton* scan = captureButton();
    ASSERT_NE(scan, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([scan] { return scan->isEnabled(); }, 10000));
    // Clicked as a user does, with the desk in the preview: on a busy machine
    // the first frames can reach the window after the button is enabled.
    SharedCameraViewModel* camera = SharedCameraViewModel::instance();
    ASSERT_TRUE(QTest::qWaitFor(
        [camera] {
            const QImage frame = camera->currentFrame();
            return !frame.isNull() && camera->noPictureReason(frame).isEmpty();
        },
        30000));
    QSignalSpy scanned(manager->getModule(ModuleManager::Document)->viewModel(), &BaseViewModel::busyChanged);
    QTest::mouseClick(scan, Qt::LeftButton);
    ASSERT_FALSE(scanned.isEmpty()) << "the scan did not start";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !toastTexts(window, ToastWidget::Warning).filter(QStringLiteral("OCR")).isEmpty(); }, 120000))
        << "warnings: " << toastTexts(window, ToastWidget::Warning).join('|').toStdString()
        << " errors: " << toastTexts(window, ToastWidget::Error).join('|').toStdString();
    EXPECT_TRUE(toastTexts(window, ToastWidget::Error).filter(QStringLiteral("OCR")).isEmpty());
    IModule* document = manager->getModule(ModuleManager::Document);
    ASSERT_TRUE(QTest::qWaitFor([document] { return !document->viewModel()->isBusy(); }, 60000));

    const struct {
        const char* message;
        ToastWidget::Level level;
    } reports[] = {{"ocr engine stopped", ToastWidget::Warning},
                   {"Ocr 语言未安装", ToastWidget::Warning},
                   {"保存失败: /tmp/x.jpg", ToastWidget::Error}};
    for (const auto& r : reports) {
        const QString message = QString::fromUtf8(r.message);
        emit manager->outputService()->saveError(message);
        EXPECT_TRUE(toastTexts(window, r.level).contains(message)) << r.message;
        EXPECT_FALSE(toastTexts(window, r.level == ToastWidget::Warning ? ToastWidget::Error : ToastWidget::Warning)
                         .contains(message))
            << r.message;
    }
}

// Choosing a save folder in the Document module lists that folder there and
// makes the Photo module count on from what its own folder holds now.
TEST_F(CaptureControlsTest, AFolderChosenInTheDocumentModuleAlsoRenewsThePhotoSerial)
{
    open(QStringLiteral(LEAFWRIGHT_SAMPLE_PAGE));
    PhotoViewModel* vm = photo();
    ASSERT_NE(vm, nullptr);
    const ImageProcessParams params = manager->photoSettingsViewModel()->params();
    ASSERT_EQ(params.namingRule, NamingSerial);
    const int before = vm->nextSerial();
    // Another program put a later serial into the Photo folder meanwhile.
    QDir().mkpath(params.savePath);
    const QString later = QDir(params.savePath)
                              .filePath(QStringLiteral("%1_%2.jpg").arg(params.customPrefix).arg(before + 6, 3, 10, QLatin1Char('0')));
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(later));
    EXPECT_EQ(vm->nextSerial(), before);

    QTest::mouseClick(child<QPushButton>("moduleBtn_1"), Qt::LeftButton);
    QTemporaryDir chosen;
    ASSERT_TRUE(picture.save(chosen.filePath("DOC_001.jpg")));
    FolderQuestion question;
    answerFolderDialog(chosen.path(), &question);
    click("choiceBtn");
    ASSERT_TRUE(question.asked);
    EXPECT_EQ(QDir(manager->savePath(ModuleManager::Document)), QDir(chosen.path()));
    EXPECT_EQ(listedFiles(manager->imageListViewModel(ModuleManager::Document)),
              QStringList{QDir(chosen.path()).absoluteFilePath("DOC_001.jpg")});
    EXPECT_EQ(vm->nextSerial(), before + 7);
    QFile::remove(later);
}

TEST_F(CaptureControlsTest, TheDetectedSheetIsOutlinedWhileAutomaticCropIsChosen)
{
    open(documentPhoto());
    click("moduleBtn_1");
    ASSERT_EQ(window->currentModuleIndex(), ModuleManager::Document);
    auto* document = dynamic_cast<DocumentModule*>(manager->getModule(ModuleManager::Document));
    ASSERT_NE(document, nullptr);
    QWidget* panel = document->settingsPanel();
    ASSERT_NE(panel, nullptr);
    QComboBox* crop = comboWithItem(panel, QStringLiteral("自动裁剪"));
    ASSERT_NE(crop, nullptr);
    const auto choose = [crop](const char* item) { crop->setCurrentIndex(crop->findText(QString::fromUtf8(item))); };
    const auto outline = [this] { return preview->detectionOverlay().contours(); };

    choose("不裁剪");
    QTest::qWait(300);
    EXPECT_TRUE(outline().isEmpty());

    choose("自动裁剪");
    ASSERT_TRUE(QTest::qWaitFor([&] { return outline().size() == 1 && outline().first().size() == 4; }, 15000));
    // The sheet's corners as marked on the photo, in the frame the camera
    // fitted it into (its aspect kept, centred).
    const QSize frame = preview->frame().size();
    const double scale = std::min(frame.width() / 400.0, frame.height() / 538.0);
    const double ox = (frame.width() - 400.0 * scale) / 2, oy = (frame.height() - 538.0 * scale) / 2;
    const auto at = [&](double x, double y) { return QPointF(ox + x * scale, oy + y * scale); };
    const QPointF truth[] = {at(36, 33), at(314, 46), at(315, 441), at(11, 439)};
    const QPolygonF quad = outline().first();
    for (const QPointF& corner : truth) {
        double nearest = 1e9;
        for (const QPointF& p : quad)
            nearest = std::min(nearest, std::hypot((p.x() - corner.x()) / frame.width(),
                                                   (p.y() - corner.y()) / frame.height()));
        EXPECT_LT(nearest, 0.04) << corner.x() << "," << corner.y();
    }

    // Another crop choice, another camera and another module each take it away.
    choose("不裁剪");
    EXPECT_TRUE(outline().isEmpty());
    QTest::qWait(300);
    EXPECT_TRUE(outline().isEmpty());

    choose("自动裁剪");
    ASSERT_TRUE(QTest::qWaitFor([&] { return outline().size() == 1; }, 15000));
    window->onDeviceChanged(child<QComboBox>("deviceCombo")->currentIndex());
    EXPECT_TRUE(outline().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return outline().size() == 1; }, 15000));

    // Photo crops nothing, so nothing of its own is drawn after the switch.
    auto* photoModule = dynamic_cast<PhotoModule*>(manager->getModule(ModuleManager::Photo));
    QComboBox* photoCrop = comboWithItem(photoModule->settingsPanel(), QStringLiteral("自动裁剪"));
    ASSERT_NE(photoCrop, nullptr);
    photoCrop->setCurrentIndex(photoCrop->findText(QStringLiteral("不裁剪")));
    ASSERT_EQ(int(photo()->cropMode()), 0);
    click("moduleBtn_0");
    EXPECT_TRUE(outline().isEmpty());
    // A result of a module that is not on show draws nothing.
    DetectionResult stray;
    stray.valid = true;
    stray.corners = quad;
    emit document->documentViewModel()->detectionUpdated(stray);
    EXPECT_TRUE(outline().isEmpty());
}

// Picks `item` in the panel's combo that offers it, as a user's choice.
void pick(QWidget* panel, const char* item)
{
    QComboBox* combo = comboWithItem(panel, QString::fromUtf8(item));
    ASSERT_NE(combo, nullptr) << item;
    combo->setCurrentIndex(combo->findText(QString::fromUtf8(item)));
    emit combo->activated(combo->currentIndex());
}

// The sheet in a saved frame (the camera keeps the picture's aspect and
// centres it), a twentieth of it trimmed off each side.
QRect sheetIn(const QImage& image, QSize picture)
{
    const double scale = std::min(double(image.width()) / picture.width(), double(image.height()) / picture.height());
    const QSizeF size(picture.width() * scale, picture.height() * scale);
    const QRectF sheet(QPointF((image.width() - size.width()) / 2, (image.height() - size.height()) / 2), size);
    return sheet.adjusted(size.width() / 20, size.height() / 20, -size.width() / 20, -size.height() / 20).toRect();
}

// Shares of the sheet's pixels that are black, and that are neither black nor white.
std::pair<double, double> blackAndGreyShares(const QString& path, QSize picture)
{
    const QImage image = QImage(path).convertToFormat(QImage::Format_Grayscale8);
    if (image.isNull())
        return {-1, -1};
    const QRect sheet = sheetIn(image, picture);
    qint64 black = 0, grey = 0;
    for (int y = sheet.top(); y <= sheet.bottom(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = sheet.left(); x <= sheet.right(); ++x) {
            black += row[x] == 0;
            grey += row[x] != 0 && row[x] != 255;
        }
    }
    const double area = double(sheet.width()) * sheet.height();
    return {black / area, grey / area};
}

// Two columns of text photographed in dim light, captured in Document and
// Whiteboard with "黑白" into PNG files: the page that is faint but clear
// enough keeps its print in black and white with nothing to say; the page too
// faint to threshold is saved grey and the user is told.
void captureFaintPage(CaptureControlsTest& test, double inkReflectance, bool grey)
{
    QTemporaryDir pictures;
    const QString picture = pictures.filePath("page.png");
    const QSize kPicture(1200, 1600);
    ASSERT_TRUE(cv::imwrite(picture.toStdString(),
                            fixtures::dimTwoColumnPage({kPicture.width(), kPicture.height()}, inkReflectance, 1.0)));
    test.open(picture);
    if (test.IsSkipped())
        return;
    // The page itself is on the preview, not a first dark frame.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage frame = SharedCameraViewModel::instance()->currentFrame();
            return !frame.isNull() && qGray(frame.pixel(sheetIn(frame, kPicture).center())) > 20;
        },
        10000));
    QTemporaryDir root;
    const QString notice = CaptureProcessor::faintPrintNotice();
    const struct {
        const char* name;
        ModuleManager::ModuleType module;
        const char* button;
    } modules[] = {{"Document", ModuleManager::Document, "moduleBtn_1"},
                   {"Whiteboard", ModuleManager::Whiteboard, "moduleBtn_3"}};
    for (const auto& m : modules) {
        SCOPED_TRACE(m.name);
        closeToasts(test.window);
        test.click(m.button);
        ASSERT_EQ(test.window->currentModuleIndex(), m.module);
        IModule* module = test.manager->getModule(m.module);
        QWidget* panel = m.module == ModuleManager::Document
            ? static_cast<QWidget*>(dynamic_cast<DocumentModule*>(module)->settingsPanel())
            : static_cast<QWidget*>(dynamic_cast<WhiteboardModule*>(module)->settingsPanel());
        pick(panel, "黑白");
        pick(panel, "PNG");
        if (m.module == ModuleManager::Document)
            pick(panel, "不裁剪");
        const QString folder = root.filePath(QString::fromUtf8(m.name));
        test.manager->setCurrentSavePath(folder);
        ImageListViewModel* list = test.manager->imageListViewModel(m.module);
        const int rows = list->count();
        QPushButton* capture = test.captureButton();
        ASSERT_NE(capture, nullptr);
        QTest::mouseClick(capture, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !QDir(folder).entryList({"*.png"}).isEmpty() && !module->viewModel()->isBusy(); }, 30000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return list->count() == rows + 1; }, 10000));
        const QString file = QDir(folder).absoluteFilePath(QDir(folder).entryList({"*.png"}).first());
        const auto [black, greyShare] = blackAndGreyShares(file, kPicture);
        if (grey) {
            EXPECT_GT(greyShare, 0.5);
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return toastTexts(test.window, ToastWidget::Warning).contains(notice); }, 10000))
                << toastTexts(test.window, ToastWidget::Warning).join('|').toStdString();
        } else {
            // Pure black and white, with the print's black on the sheet.
            EXPECT_EQ(greyShare, 0.0);
            EXPECT_GT(black, 0.02);
            EXPECT_LT(black, 0.3);
            QTest::qWait(200);
            EXPECT_FALSE(toastTexts(test.window, ToastWidget::Warning).contains(notice));
        }
    }
}

TEST_F(CaptureControlsTest, BlackAndWhiteOfAFaintPageKeepsItsPrint) { captureFaintPage(*this, 0.8, false); }

TEST_F(CaptureControlsTest, BlackAndWhiteOfATooFaintPageIsSavedGreyAndSaysSo) { captureFaintPage(*this, 0.93, true); }

TEST_F(CaptureControlsTest, TheWatermarkPopupClosesWhenTheCaptureStarts)
{
    open(QStringLiteral(LEAFWRIGHT_SAMPLE_PAGE));
    auto* popup = window->findChild<WatermarkPopup*>();
    ASSERT_NE(popup, nullptr);
    click("watermarkBtn");
    ASSERT_TRUE(QTest::qWaitFor([popup] { return popup->isVisible(); }, 2000));
    QTest::qWait(200);
    ASSERT_TRUE(popup->isVisible());
    // As a timed series starts its capture: without a click that would
    // close the popup on its own.
    photo()->capture();
    EXPECT_FALSE(popup->isVisible());
    EXPECT_FALSE(child<QPushButton>("watermarkBtn")->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !photo()->isBusy(); }, 30000));
    EXPECT_TRUE(child<QPushButton>("watermarkBtn")->isEnabled());
}

} // namespace

#include "window_capture_controls_test.moc"

// An open paperback photographed with its left page running off the frame
// (the right page whole, its top corner at the photo's edge), captured in
// the Book module with its defaults: single page, the side left to it,
// black and white. The saved page is the right page alone: before, the
// default capture kept the whole paper area, both pages and the desk.
TEST_F(CaptureControlsTest, TheBookModuleSavesTheWholePageOfASpreadWhoseOtherPageRunsOffTheFrame)
{
    const QString picture = QStringLiteral(LEAFWRIGHT_SOURCE_DIR "/sdk/tests/data/real/book/rapiddoc_book_01.jpg");
    const QSize kPicture(1080, 1440);
    open(picture);
    if (IsSkipped())
        return;
    // The camera's picture at its own size, as a document camera gives it.
    auto* resolution = child<QComboBox>("resolutionCombo");
    ASSERT_NE(resolution, nullptr);
    const int own = resolution->findText(QStringLiteral("1080 x 1440"));
    ASSERT_GE(own, 0);
    resolution->setCurrentIndex(own);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return SharedCameraViewModel::instance()->currentFrame().size() == kPicture; }, 15000));
    QTemporaryDir root;
    const QString folder = root.filePath("Book");
    const QString saved = scanOneBookPage(folder);
    ASSERT_FALSE(saved.isEmpty());
    const QImage page(saved);
    ASSERT_FALSE(page.isNull());
    // One page of the spread: far narrower than the photo, upright.
    EXPECT_LT(page.width(), 0.7 * kPicture.width());
    EXPECT_GT(page.height(), 1.6 * page.width());
    // The page's outline in the processing record lies right of the gutter
    // (which runs from about x = 440 to 570 down the photo).
    const QJsonObject record = bookRecord(folder);
    const QJsonArray detected = record.value("detection").toObject().value("pages").toArray();
    ASSERT_EQ(detected.size(), 1);
    const QJsonArray quad = detected.first().toObject().value("quad").toArray();
    ASSERT_EQ(quad.size(), 4);
    for (const QJsonValue& corner : quad)
        EXPECT_GT(corner.toArray().at(0).toDouble(), 400.0) << QJsonDocument(quad).toJson().toStdString();
}

// A photo smaller than the camera's largest size, taken at that size: the
// simulated camera scales it to the frame's height between black bars. The
// Book module with its defaults saves the left page of the cookbook spread,
// as it does from the photo at its own size. Before, its outer side was put
// some 230 pixels into its print, and a third of the page was cut off.
TEST_F(CaptureControlsTest, TheBookModuleSavesThePageOfAPhotoShownBetweenBlackBars)
{
    const QString picture =
        QStringLiteral(LEAFWRIGHT_SOURCE_DIR "/sdk/tests/data/real/openbook_hard/soviet_cookbook_394.jpg");
    open(picture);
    if (IsSkipped())
        return;
    const QSize kFrame(1920, 1080);
    auto* resolution = child<QComboBox>("resolutionCombo");
    ASSERT_NE(resolution, nullptr);
    EXPECT_EQ(resolution->currentText(), QStringLiteral("1920 x 1080"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return SharedCameraViewModel::instance()->currentFrame().size() == kFrame; }, 15000));
    QTemporaryDir root;
    const QString folder = root.filePath("Book");
    const QImage page = scanOneBookPageInGrey(folder);
    ASSERT_FALSE(page.isNull());
    // No bar down either side of the saved page: its outer columns are paper.
    for (const int x0 : {0, page.width() - page.width() / 25}) {
        double sum = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = x0; x < x0 + page.width() / 25; ++x)
                sum += page.constScanLine(y)[x];
        EXPECT_GT(sum / (page.height() * (page.width() / 25)), 128.0) << "columns from " << x0;
    }
    // The left page, where it stands in the frame: the photo (1600 x 988) is
    // scaled by 1080 / 988 and set 85 pixels in from the frame's left side.
    const double scale = 1080.0 / 988.0, left = 85.0;
    const QPointF marked[4] = {{92, 52}, {797, 24}, {797, 950}, {43, 962}};
    const QJsonObject record = bookRecord(folder);
    const QJsonObject detection = record.value("detection").toObject();
    EXPECT_EQ(detection.value("source_width").toInt(), kFrame.width());
    // Both pages, the left one first; the left one is saved.
    const QJsonArray detected = detection.value("pages").toArray();
    ASSERT_EQ(detected.size(), 2);
    const QJsonArray quad = detected.first().toObject().value("quad").toArray();
    ASSERT_EQ(quad.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const QPointF at(quad.at(i).toArray().at(0).toDouble(), quad.at(i).toArray().at(1).toDouble());
        const QPointF expected(marked[i].x() * scale + left, marked[i].y() * scale);
        EXPECT_LT(QLineF(at, expected).length(), 0.05 * kFrame.width())
            << "corner " << i << ": " << QJsonDocument(quad).toJson().toStdString();
    }
}

// The Book module's black and white of a captured page keeps no strokes
// along its border from what lay beyond the page. The cookbook spread's left
// page, saved with the defaults, had the facing page's edge along its top
// and a dark line down its right side (a seventh and a fifth of its outer
// rows and columns black).
TEST_F(CaptureControlsTest, TheBookModulesBlackAndWhitePageKeepsNoStrokesAlongItsBorder)
{
    open(QStringLiteral(LEAFWRIGHT_SOURCE_DIR "/sdk/tests/data/real/openbook/soviet_cookbook_22.jpg"));
    if (IsSkipped())
        return;
    QTemporaryDir root;
    const QString folder = root.filePath("Book");
    const QImage page = scanOneBookPageInGrey(folder);
    ASSERT_FALSE(page.isNull());
    const int w = page.width(), h = page.height(), band = std::max(4, std::min(w, h) / 100);
    const auto blackShare = [&](const QRect& r) {
        int black = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                black += page.constScanLine(y)[x] < 128;
        return double(black) / (r.width() * r.height());
    };
    EXPECT_LT(blackShare(QRect(0, 0, w, band)), 0.05) << "top";
    EXPECT_LT(blackShare(QRect(w - band, 0, band, h)), 0.05) << "right side";
    // The print is there.
    EXPECT_GT(blackShare(QRect(w / 10, h / 10, w * 8 / 10, h * 8 / 10)), 0.03);
    const QJsonArray artifacts = bookRecord(folder).value("page_artifacts").toArray();
    ASSERT_EQ(artifacts.size(), 1);
    EXPECT_GT(artifacts.first().toObject().value("enhancement").toObject().value("border_stroke_pixels").toInt(), 0);
}
