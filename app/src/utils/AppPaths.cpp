#include "utils/AppPaths.h"

#include <QDesktopServices>
#include <QDir>
#include <QStandardPaths>
#include <QUrl>

namespace {
const char* const kMakerFolder = "/Varnel/";
const char* const kProductFolder = "Leafwright";
} // namespace

QString AppPaths::rootPath()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + "/.local/share";
    return QDir::cleanPath(base + kMakerFolder + kProductFolder);
}

QString AppPaths::configPath() { return rootPath() + "/config"; }
QString AppPaths::configFile() { return rootPath() + "/config" + "/settings.json"; }
QString AppPaths::logPath() { return rootPath() + "/log"; }
QString AppPaths::crashPath() { return rootPath() + "/crashes"; }
QString AppPaths::updateCachePath() { return rootPath() + "/update_cache"; }
QString AppPaths::updateBackupPath(const QString& version) { return rootPath() + "/update_backup/" + version; }
QString AppPaths::updateMarkerFile() { return rootPath() + "/update_pending"; }
QString AppPaths::cachePath() { return rootPath() + "/cache"; }
QString AppPaths::thumbnailCachePath() { return rootPath() + "/cache" + "/thumbnails"; }
QString AppPaths::unsavedPath() { return rootPath() + "/unsaved"; }

QString AppPaths::dataPath()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (base.isEmpty())
        base = QDir::homePath() + "/Documents";
    return base + "/" + kProductFolder + "/Capture";
}

QString AppPaths::moduleTypeToString(ModuleType type)
{
    switch (type) {
    case Photo: return QStringLiteral("Photograph");
    case Document: return QStringLiteral("Document");
    case Barcode: return QStringLiteral("Barcode");
    case Whiteboard: return QStringLiteral("Whiteboard");
    case Book: return QStringLiteral("Book");
    }
    return QStringLiteral("Unknown");
}

QString AppPaths::modulePath(ModuleType type) { return dataPath() + "/" + moduleTypeToString(type); }

QString AppPaths::moduleCachePath(ModuleType type)
{
    return rootPath() + "/cache" + "/" + moduleTypeToString(type).toLower();
}

void AppPaths::ensureLogPathExists() { QDir().mkpath(logPath()); }

void AppPaths::ensureAllPathsExist()
{
    QDir dir;
    dir.mkpath(configPath());
    ensureLogPathExists();
    dir.mkpath(crashPath());
    dir.mkpath(cachePath());
    dir.mkpath(dataPath());
    for (int t = Photo; t <= Book; ++t)
        dir.mkpath(modulePath(static_cast<ModuleType>(t)));
    dir.mkpath(moduleCachePath(Document));
    dir.mkpath(moduleCachePath(Book));
    dir.mkpath(cachePath() + "/document_idc");
    dir.mkpath(thumbnailCachePath());
}

bool AppPaths::revealInFolder(const QString& folderPath, const QString& /*filePath*/)
{
    const QString folder = folderPath.isEmpty() ? dataPath() : folderPath;
    QDir().mkpath(folder);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}
