#pragma once

#include <QString>

// The capture modules as the folder layout knows them; numbered like the
// module bar.
enum ModuleType {
    Photo = 0,
    Document = 1,
    Barcode = 2,
    Whiteboard = 3,
    Book = 4,
};

// Every folder and file path of the application. Nothing is cached: each
// call asks the standard locations again, so the functions are reentrant.
class AppPaths {
public:
    static QString rootPath();
    static QString configPath();
    static QString configFile();
    static QString logPath();
    static QString crashPath();
    static QString updateCachePath();
    static QString updateBackupPath(const QString& version);
    static QString updateMarkerFile();
    static QString cachePath();
    static QString thumbnailCachePath();
    static QString dataPath();
    // Captured pages that could not be saved where the user asked (the save
    // folder gone, read-only or full): kept here, beside the program's other
    // files, so no capture is lost.
    static QString unsavedPath();

    static QString moduleTypeToString(ModuleType type);
    static QString modulePath(ModuleType type);
    static QString moduleCachePath(ModuleType type);

    static void ensureLogPathExists();
    static void ensureAllPathsExist();

    // Opens the folder (created first) in the system file browser; an empty
    // folder means the capture root. The file is not selected.
    // False when no program could show the folder.
    static bool revealInFolder(const QString& folderPath, const QString& filePath);
};
