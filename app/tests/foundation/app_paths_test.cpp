#include "support/qt_test_env.h"

#include "utils/AppPaths.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

QString home() { return testsupport::QtAppEnvironment::homePath(); }

TEST(AppPaths, RootAndFoldersUnderTheGenericDataLocation)
{
    const QString root = home() + "/.local/share/Varnel/Leafwright";
    EXPECT_EQ(AppPaths::rootPath(), root);
    EXPECT_EQ(AppPaths::configPath(), root + "/config");
    EXPECT_EQ(AppPaths::configFile(), root + "/config/settings.json");
    EXPECT_EQ(AppPaths::logPath(), root + "/log");
    EXPECT_EQ(AppPaths::crashPath(), root + "/crashes");
    EXPECT_EQ(AppPaths::updateCachePath(), root + "/update_cache");
    EXPECT_EQ(AppPaths::updateBackupPath("2.1.0"), root + "/update_backup/2.1.0");
    EXPECT_EQ(AppPaths::updateBackupPath(""), root + "/update_backup/");
    EXPECT_EQ(AppPaths::updateMarkerFile(), root + "/update_pending");
    EXPECT_EQ(AppPaths::cachePath(), root + "/cache");
    EXPECT_EQ(AppPaths::thumbnailCachePath(), root + "/cache/thumbnails");
    EXPECT_EQ(AppPaths::dataPath(), home() + "/Documents/Leafwright/Capture");
}

TEST(AppPaths, RootIsCleanWhateverTheLocationLooksLike)
{
    const QByteArray messy = (home() + "/x/./y/../share//").toUtf8();
    setenv("XDG_DATA_HOME", messy.constData(), 1);
    const QString root = AppPaths::rootPath();
    EXPECT_EQ(root, home() + "/x/share/Varnel/Leafwright");
    EXPECT_FALSE(root.endsWith('/'));
    EXPECT_FALSE(root.contains("/./"));
    EXPECT_FALSE(root.contains("/../"));
    EXPECT_EQ(AppPaths::logPath(), root + "/log");
}

TEST(AppPaths, ModuleFolderNames)
{
    struct Case {
        int type;
        const char* folder;
        const char* cache;
    };
    const Case cases[] = {{0, "Photograph", "photograph"}, {1, "Document", "document"},
                          {2, "Barcode", "barcode"},       {3, "Whiteboard", "whiteboard"},
                          {4, "Book", "book"},             {7, "Unknown", "unknown"},
                          {-1, "Unknown", "unknown"}};
    for (const Case& c : cases) {
        const auto type = static_cast<ModuleType>(c.type);
        EXPECT_EQ(AppPaths::moduleTypeToString(type), c.folder) << c.type;
        EXPECT_EQ(AppPaths::modulePath(type), AppPaths::dataPath() + "/" + c.folder) << c.type;
        EXPECT_EQ(AppPaths::moduleCachePath(type), AppPaths::rootPath() + "/cache/" + c.cache) << c.type;
    }
}

TEST(AppPaths, EnsureAllPathsCreatesTheListedFoldersOnly)
{
    AppPaths::ensureAllPathsExist();
    const QString root = AppPaths::rootPath();
    for (const QString& folder : {root + "/config", root + "/log", root + "/crashes", root + "/cache/thumbnails",
                                  root + "/cache/document_idc", AppPaths::dataPath() + "/Photograph",
                                  AppPaths::dataPath() + "/Document", AppPaths::dataPath() + "/Barcode",
                                  AppPaths::dataPath() + "/Whiteboard", AppPaths::dataPath() + "/Book"})
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    QStringList cache = QDir(root + "/cache").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    cache.sort();
    EXPECT_EQ(cache, QStringList({"book", "document", "document_idc", "thumbnails"}));
    EXPECT_FALSE(QFileInfo::exists(root + "/update_cache"));
    EXPECT_FALSE(QFileInfo::exists(root + "/update_backup"));
}

class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

TEST(AppPaths, RevealCreatesAndOpensTheFolder)
{
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler("file", &recorder, "open");
    AppPaths::revealInFolder(QString(), QString());
    const QString nested = home() + "/saves/never/written";
    AppPaths::revealInFolder(nested, nested + "/a.jpg");
    QDesktopServices::unsetUrlHandler("file");

    ASSERT_EQ(recorder.urls.size(), 2);
    EXPECT_EQ(recorder.urls[0], QUrl::fromLocalFile(AppPaths::dataPath()));
    EXPECT_TRUE(QFileInfo(AppPaths::dataPath()).isDir());
    EXPECT_EQ(recorder.urls[1], QUrl::fromLocalFile(nested));
    EXPECT_TRUE(QFileInfo(nested).isDir());
}

} // namespace

#include "app_paths_test.moc"
