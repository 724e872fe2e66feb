#include "utils/ZipCreator.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr qint64 kBlockSize = 1 << 20;

// One file streamed into the archive while libzip writes it. The size is
// fixed when the entry is added; a file that changes size in between makes
// the read fail, so the archive can never claim bytes it does not hold.
struct FileSource {
    QString path;
    qint64 expectedSize = 0;
    qint64 delivered = 0;
    QFile file;
    zip_error_t error;

    FileSource() { zip_error_init(&error); }
    ~FileSource() { zip_error_fini(&error); }
};

zip_int64_t fail(FileSource* source, int code)
{
    zip_error_set(&source->error, code, 0);
    return -1;
}

zip_int64_t fileSourceCallback(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* source = static_cast<FileSource*>(userdata);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        source->delivered = 0;
        source->file.setFileName(source->path);
        if (!source->file.open(QIODevice::ReadOnly))
            return fail(source, ZIP_ER_OPEN);
        return 0;
    case ZIP_SOURCE_READ: {
        const qint64 wanted = static_cast<qint64>(qMin<zip_uint64_t>(length, kBlockSize));
        const qint64 got = source->file.read(static_cast<char*>(data), wanted);
        if (got < 0)
            return fail(source, ZIP_ER_READ);
        source->delivered += got;
        if (source->delivered > source->expectedSize)
            return fail(source, ZIP_ER_INCONS);
        if (got == 0 && wanted > 0 && source->delivered != source->expectedSize)
            return fail(source, ZIP_ER_INCONS);
        return got;
    }
    case ZIP_SOURCE_CLOSE:
        source->file.close();
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = static_cast<zip_uint64_t>(source->expectedSize);
        st->comp_method = ZIP_CM_STORE;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_FREE:
        delete source;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        return fail(source, ZIP_ER_OPNOTSUPP);
    }
}

quint32 le32(const uchar* p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

quint16 le16(const uchar* p)
{
    return static_cast<quint16>(p[0] | (p[1] << 8));
}

// Every entry carries the same fixed time, so that the same files always give
// the same bytes: 1 January 1980, 00:00, the first date a ZIP can hold. A
// date field of 0 (month 0, day 0) is no date at all and shows as
// "1980-00-00" in archive tools. libzip would put the current time, so the
// fields are written here, in every local and central header. The checksums
// do not cover them.
bool stampTimes(const QString& path, int expectedEntries)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const qint64 size = file.size();
    const qint64 tailSize = std::min<qint64>(size, 22 + 65535);
    if (tailSize < 22 || !file.seek(size - tailSize))
        return false;
    const QByteArray tail = file.read(tailSize);
    const int eocd = tail.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (eocd < 0 || eocd + 22 > tail.size())
        return false;
    const auto* e = reinterpret_cast<const uchar*>(tail.constData() + eocd);
    const int entries = le16(e + 10);
    const qint64 cdSize = le32(e + 12);
    const qint64 cdOffset = le32(e + 16);
    if (entries != expectedEntries || cdOffset + cdSize > size || !file.seek(cdOffset))
        return false;
    QByteArray directory = file.read(cdSize);
    if (directory.size() != cdSize)
        return false;
    // DOS time 0, then DOS date (1980 - 1980) << 9 | 1 << 5 | 1, little-endian.
    static const char stamp[4] = {0, 0, 0x21, 0};
    qint64 at = 0;
    for (int i = 0; i < entries; ++i) {
        if (at + 46 > directory.size() || le32(reinterpret_cast<const uchar*>(directory.constData() + at)) != 0x02014B50u)
            return false;
        const auto* h = reinterpret_cast<const uchar*>(directory.constData() + at);
        const qint64 local = le32(h + 42);
        std::memcpy(directory.data() + at + 12, stamp, 4);
        if (local + 30 > size || !file.seek(local + 10) || file.write(stamp, 4) != 4)
            return false;
        at += 46 + le16(h + 28) + le16(h + 30) + le16(h + 32);
    }
    return file.seek(cdOffset) && file.write(directory) == directory.size() && file.flush();
}

} // namespace

QByteArray ZipCreator::entryName(const QString& filePath, const QString& baseFolder)
{
    QString name;
    if (!baseFolder.isEmpty() && filePath.startsWith(baseFolder, Qt::CaseSensitive)) {
        name = filePath.mid(baseFolder.size());
        if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
            name.remove(0, 1);
    } else {
        name = QFileInfo(filePath).fileName();
    }
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QByteArray utf8 = name.toUtf8();
    if (utf8.isEmpty() || utf8.size() > kMaxNameBytes)
        return {};
    return utf8;
}

bool ZipCreator::createFromDirectory(const QString& zipPath, const QString& folder)
{
    const QString base = QDir::cleanPath(folder) + QLatin1Char('/');
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!it.fileInfo().isFile())
            continue;
        files << QDir::cleanPath(path);
    }
    if (files.isEmpty())
        return false;
    return createFromFiles(zipPath, files, base);
}

bool ZipCreator::createFromFiles(const QString& zipPath, const QStringList& files, const QString& baseFolder)
{
    if (files.isEmpty() || files.size() > kMaxEntries)
        return false;

    // Every entry is checked before the archive is opened, so a refused list
    // creates nothing; libzip itself writes to a temporary file and renames it
    // into place only when the whole archive is written.
    struct Planned {
        QString path;
        QByteArray name;
        qint64 size;
    };
    QList<Planned> planned;
    planned.reserve(files.size());
    for (const QString& path : files) {
        QFile probe(path);
        if (!probe.open(QIODevice::ReadOnly))
            return false;
        const qint64 size = probe.size();
        probe.close();
        if (size < 0 || size > kMaxFileSize)
            return false;
        const QByteArray name = entryName(path, baseFolder);
        if (name.isEmpty())
            return false;
        planned.append({path, name, size});
    }

    // Written beside the target and renamed over it only when complete.
    QString temporary;
    {
        QTemporaryFile probe(QFileInfo(zipPath).absoluteFilePath() + QStringLiteral(".XXXXXX"));
        if (!probe.open())
            return false;
        temporary = probe.fileName();
        probe.setAutoRemove(false);
    }
    int errorCode = 0;
    zip_t* archive = zip_open(QFile::encodeName(temporary).constData(), ZIP_CREATE | ZIP_TRUNCATE, &errorCode);
    if (!archive) {
        QFile::remove(temporary);
        return false;
    }
    auto fail = [&]() {
        zip_discard(archive);
        QFile::remove(temporary);
        return false;
    };

    for (const Planned& entry : planned) {
        auto* state = new FileSource;
        state->path = entry.path;
        state->expectedSize = entry.size;
        zip_error_t sourceError;
        zip_error_init(&sourceError);
        zip_source_t* source = zip_source_function_create(fileSourceCallback, state, &sourceError);
        zip_error_fini(&sourceError);
        if (!source) {
            delete state;
            return fail();
        }
        const zip_int64_t index = zip_file_add(archive, entry.name.constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            return fail();
        }
        if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) != 0
            || zip_file_set_dostime(archive, static_cast<zip_uint64_t>(index), 0, 0, 0) != 0)
            return fail();
    }

    if (zip_close(archive) != 0)
        return fail();
    if (!stampTimes(temporary, static_cast<int>(planned.size()))
        || std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(zipPath).constData()) != 0) {
        QFile::remove(temporary);
        return false;
    }
    // A temporary file is private to its owner; an archive is not.
    QFile::setPermissions(zipPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                       | QFileDevice::ReadOther);
    return true;
}
