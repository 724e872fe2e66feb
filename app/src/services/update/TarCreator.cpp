#include "services/update/TarCreator.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

namespace Varnel {

namespace {

constexpr int kBlock = 512;
constexpr int kRecord = 10240;
constexpr qint64 kChunk = 65536;
constexpr unsigned long long kFixedTime = 946684800ULL; // 2000-01-01 00:00:00 UTC
// Eleven octal digits hold sizes below 8 GiB.
constexpr qint64 kMaxSize = 077777777777LL;

const char kZeros[kBlock] = {};

void putOctal(char* field, int width, unsigned long long value)
{
    // width digits plus the terminating zero byte.
    std::snprintf(field, static_cast<size_t>(width) + 1, "%0*llo", width, value);
}

void writeHeader(QFile& out, const QByteArray& name, char type, int mode, unsigned long long size,
                 unsigned long long mtime, const QByteArray& linkName)
{
    char h[kBlock];
    std::memset(h, 0, sizeof h);
    std::memcpy(h, name.constData(), static_cast<size_t>(std::min<qsizetype>(name.size(), 100)));
    putOctal(h + 100, 7, static_cast<unsigned long long>(mode));
    putOctal(h + 108, 7, 0);
    putOctal(h + 116, 7, 0);
    putOctal(h + 124, 11, size);
    putOctal(h + 136, 11, mtime);
    h[156] = type;
    std::memcpy(h + 157, linkName.constData(), static_cast<size_t>(std::min<qsizetype>(linkName.size(), 100)));
    std::memcpy(h + 257, "ustar ", 6);
    h[263] = ' ';
    h[264] = '\0';
    std::memset(h + 148, ' ', 8);
    unsigned int sum = 0;
    for (unsigned char c : h)
        sum += c;
    std::snprintf(h + 148, 7, "%06o", sum);
    h[154] = '\0';
    h[155] = ' ';
    out.write(h, kBlock);
}

void padToBlock(QFile& out, qint64 size)
{
    const qint64 rest = size % kBlock;
    if (rest != 0)
        out.write(kZeros, kBlock - rest);
}

// A GNU long-name record: 'L' carries the next entry's name, 'K' its link
// text (readers take an 'L' record as a name, whatever follows).
void writeLongRecord(QFile& out, const QByteArray& text, char type)
{
    writeHeader(out, QByteArrayLiteral("././@LongLink"), type, 0644, static_cast<unsigned long long>(text.size()) + 1, 0,
                QByteArray());
    out.write(text);
    out.write(kZeros, 1);
    padToBlock(out, text.size() + 1);
}

void writeLongLink(QFile& out, const QByteArray& name) { writeLongRecord(out, name, 'L'); }

int deterministicMode(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && (st.st_mode & S_IXUSR))
        return 0755;
    return 0644;
}

QByteArray linkText(const QString& diskPath)
{
    const QFileInfo info(diskPath);
    const QString target = QDir::cleanPath(info.symLinkTarget());
    const QString prefix = info.absolutePath() + QLatin1Char('/');
    if (target.startsWith(prefix))
        return target.mid(prefix.size()).toUtf8();
    return target.toUtf8();
}

} // namespace

bool TarCreator::create(const QString& outputPath, const QString& fileListPath, const QString& baseDir,
                        const QString& bundleName)
{
    QFile list(fileListPath);
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning().noquote() << "[TarCreator]" << "Cannot open file_list:" << fileListPath;
        return false;
    }
    QStringList entries;
    {
        QTextStream in(&list);
        in.setEncoding(QStringConverter::Utf8);
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            if (!line.isEmpty())
                entries.append(line);
        }
    }
    list.close();

    QString prefix;
    if (!entries.isEmpty()) {
        const QString& first = entries.first();
        const int slash = first.indexOf(QLatin1Char('/'));
        prefix = slash > 0 ? first.left(slash) : first;
    }

    QFile out(outputPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qWarning().noquote() << "[TarCreator]" << "Cannot create output:" << outputPath;
        return false;
    }

    const bool remap = !prefix.isEmpty() && prefix != bundleName;
    if (remap)
        qDebug().noquote() << "[TarCreator]" << "Path remap:" << prefix << "->" << bundleName;
    const QString remapFrom = prefix + QLatin1Char('/');

    QByteArray chunk(kChunk, Qt::Uninitialized);
    int skipped = 0;
    for (const QString& entry : entries) {
        const QByteArray name = entry.toUtf8();
        QString relative = entry;
        if (remap && entry.startsWith(remapFrom))
            relative = bundleName + entry.mid(prefix.size());
        const QString diskPath = baseDir + QLatin1Char('/') + relative;
        // The list comes from the network: a name that climbs out of the
        // base folder would pull other files of this machine into the archive.
        if (relative.split(QLatin1Char('/')).contains(QStringLiteral(".."))) {
            qWarning().noquote() << "[TarCreator]" << "Refused path:" << entry;
            ++skipped;
            continue;
        }
        const QFileInfo info(diskPath);

        if (info.isSymLink()) {
            const QByteArray link = linkText(diskPath);
            if (name.size() > 100)
                writeLongLink(out, name);
            if (link.size() > 100)
                writeLongRecord(out, link, 'K');
            writeHeader(out, name, '2', deterministicMode(diskPath), 0, kFixedTime, link);
            continue;
        }
        if (!info.exists()) {
            qWarning().noquote() << "[TarCreator]" << "Missing:" << diskPath;
            ++skipped;
            continue;
        }
        QFile file(diskPath);
        if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
            qWarning().noquote() << "[TarCreator]" << "Cannot read:" << diskPath;
            ++skipped;
            continue;
        }
        const qint64 size = file.size();
        if (size > kMaxSize) {
            // The size field cannot say it; a header that lies would shift
            // every later entry.
            qWarning().noquote() << "[TarCreator]" << "Too large for the archive:" << diskPath;
            ++skipped;
            continue;
        }
        if (name.size() > 100)
            writeLongLink(out, name);
        writeHeader(out, name, '0', deterministicMode(diskPath), static_cast<unsigned long long>(size), kFixedTime,
                    QByteArray());
        qint64 copied = 0;
        while (copied < size) {
            const qint64 n = file.read(chunk.data(), std::min(kChunk, size - copied));
            if (n <= 0)
                break;
            out.write(chunk.constData(), n);
            copied += n;
        }
        // A file that shrank while it was read still fills the size its
        // header announced, so the entries after it stay where they belong.
        while (copied < size) {
            const qint64 n = std::min<qint64>(kBlock, size - copied);
            out.write(kZeros, n);
            copied += n;
        }
        padToBlock(out, size);
    }

    out.write(kZeros, kBlock);
    out.write(kZeros, kBlock);
    while (out.pos() % kRecord != 0)
        out.write(kZeros, kBlock);
    out.close();

    if (skipped > 0)
        qDebug().noquote() << "[TarCreator]" << "Skipped" << skipped << "missing files";
    qDebug().noquote() << "[TarCreator]" << "Created:" << outputPath << "entries:" << entries.size() - skipped;
    return true;
}

} // namespace Varnel
