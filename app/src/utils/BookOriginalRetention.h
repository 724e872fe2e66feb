#pragma once

// Temporary book originals: the photo of every capture is written first so a
// failed run loses nothing, and deleted only after its pages are saved and
// only while it is still the very file this table registered.

#include <QByteArray>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

class BookOriginalRetention {
public:
    struct Entry {
        QString directory;
        QByteArray hash;
        int state = 0; // 0 in use, 1 waiting in the scan cache, 2 saved
        QList<QString> cacheItems;
    };

    QHash<QString, Entry> entries;

    // Beside an original kept for the review of its pages: the page files
    // and the original's hash, so a later run knows it is still waiting.
    static QString reviewPagesRecord(const QString& original)
    {
        return original + QStringLiteral(".bookscan-review-pages.json");
    }

    static QString normalized(const QString& path)
    {
        if (path.isEmpty())
            return {};
        const QFileInfo info(path);
        const QString canonical = info.canonicalFilePath();
        return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
    }

    static QByteArray fileHash(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (!hash.addData(&file) || file.error() != QFileDevice::NoError)
            return {};
        return hash.result();
    }

    void trackGenerated(const QString& path)
    {
        const QFileInfo info(path);
        const QString canonical = info.canonicalFilePath();
        if (canonical.isEmpty() || info.isSymLink())
            return;
        const QFileInfo real(canonical);
        if (real.suffix() != QLatin1String("png") || QUuid::fromString(real.completeBaseName()).isNull()
            || real.dir().dirName() != QLatin1String("Originals"))
            return;
        const QByteArray hash = fileHash(canonical);
        if (hash.isEmpty())
            return;
        entries.insert(canonical, Entry{QFileInfo(real.absolutePath()).canonicalFilePath(), hash, 0, {}});
    }

    void beginUse(const QString& path)
    {
        auto it = entries.find(normalized(path));
        if (it == entries.end())
            return;
        it->state = 0;
        it->cacheItems.clear();
    }

    void cached(const QString& originalPath, const QList<QString>& itemIds)
    {
        auto it = entries.find(normalized(originalPath));
        if (itemIds.isEmpty() || it == entries.end())
            return;
        it->state = 1;
        it->cacheItems = itemIds;
    }

    void saved(const QString& originalPath)
    {
        auto it = entries.find(normalized(originalPath));
        if (it == entries.end())
            return;
        it->state = 2;
        it->cacheItems.clear();
    }

    QMap<QString, QList<QString>> cacheSnapshot() const
    {
        QMap<QString, QList<QString>> snapshot;
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            if (it->state == 1)
                snapshot.insert(it.key(), it->cacheItems);
        return snapshot;
    }

    void cacheSaved(const QMap<QString, QList<QString>>& snapshot, const QList<QString>& exportedIds)
    {
        for (auto s = snapshot.cbegin(); s != snapshot.cend(); ++s) {
            auto it = entries.find(s.key());
            if (it == entries.end() || it->state != 1)
                continue;
            bool unchanged = true;
            for (const QString& item : it->cacheItems)
                unchanged = unchanged && s->contains(item);
            if (!unchanged)
                continue;
            for (const QString& id : exportedIds)
                it->cacheItems.removeOne(id);
            if (it->cacheItems.isEmpty())
                it->state = 2;
        }
    }

    void cleanup(const QString& except)
    {
        const QString key = normalized(except);
        for (auto it = entries.begin(); it != entries.end();) {
            if (it->state != 2 || it.key() == key) {
                ++it;
                continue;
            }
            const QString path = it.key();
            const QFileInfo info(path);
            const bool same = !info.isSymLink() && info.canonicalFilePath() == path
                && QFileInfo(info.absolutePath()).canonicalFilePath() == it->directory && fileHash(path) == it->hash;
            if (!same) {
                qWarning() << "Book original cleanup skipped: file identity changed:" << path;
                it = entries.erase(it);
                continue;
            }
            if (!QFile::remove(path)) {
                qWarning() << "Book original cleanup failed:" << path;
                ++it;
                continue;
            }
            for (const QString& record : {path + QStringLiteral(".bookscan.json"),
                                          path + QStringLiteral(".bookscan-review.json"), reviewPagesRecord(path)})
                if (!QFileInfo(record).isSymLink())
                    QFile::remove(record);
            removeArtifacts(path + QStringLiteral(".bookscan-artifacts"), it->directory);
            qInfo() << "Temporary book original cleaned after successful output:" << path;
            it = entries.erase(it);
        }
    }

private:
    static void removeArtifacts(const QString& folder, const QString& directory)
    {
        const QFileInfo info(folder);
        if (info.isSymLink() || !info.isDir() || info.canonicalFilePath() != folder
            || QFileInfo(info.absolutePath()).canonicalFilePath() != directory)
            return;
        const QDir dir(folder);
        for (const char* page : {"page-1", "page-2"})
            for (const char* suffix :
                 {"-grid.yml", "-coverage.png", "-picture-support.png", "-stamp-support.png", "-sampled-gray.png"}) {
                const QString name = dir.filePath(QString::fromLatin1(page) + QString::fromLatin1(suffix));
                if (!QFileInfo(name).isSymLink())
                    QFile::remove(name);
            }
        QDir(info.absolutePath()).rmdir(info.fileName());
    }
};
