#include "utils/ZipCreator.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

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

    int errorCode = 0;
    zip_t* archive = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &errorCode);
    if (!archive)
        return false;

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
            zip_discard(archive);
            return false;
        }
        const zip_int64_t index = zip_file_add(archive, entry.name.constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
        if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) != 0
            || zip_file_set_dostime(archive, static_cast<zip_uint64_t>(index), 0, 0, 0) != 0) {
            zip_discard(archive);
            return false;
        }
    }

    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return false;
    }
    return true;
}
