#pragma once

// ZIP archives whose entries are stored uncompressed, with UTF-8 names and no
// timestamps, so the same files in the same order always give the same bytes.
// A failed call leaves no partial archive and never touches an existing file.

#include <QString>
#include <QStringList>

class ZipCreator {
public:
    // Limits of an archive without ZIP64.
    static constexpr int kMaxEntries = 65535;
    static constexpr qint64 kMaxFileSize = 0xFFFFFFFFLL;
    static constexpr int kMaxNameBytes = 65535;

    // Every regular file below the folder (hidden ones included; links to
    // folders are not followed), named relative to it. False when the folder
    // holds no file.
    static bool createFromDirectory(const QString& zipPath, const QString& folder);

    // The files in list order. An entry is the path relative to `baseFolder`
    // when the path lies below it, otherwise the file name alone.
    static bool createFromFiles(const QString& zipPath, const QStringList& files, const QString& baseFolder);

    // The entry name a file gets, or an empty array when it cannot be stored.
    static QByteArray entryName(const QString& filePath, const QString& baseFolder);
};
