#include "utils/Logger.h"

#include "utils/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>

namespace {

QMutex& clockMutex()
{
    static QMutex m;
    return m;
}

std::function<QDateTime()>& clockOverride()
{
    static std::function<QDateTime()> f;
    return f;
}

QDateTime now()
{
    QMutexLocker lock(&clockMutex());
    if (clockOverride())
        return clockOverride()();
    return QDateTime::currentDateTime();
}

// Book-scan icons that are looked up on purpose before their fallbacks; their
// missing-file warnings are noise.
bool isKnownBookScanMissingIconWarning(QtMsgType type, const QString& message)
{
    if (type != QtWarningMsg)
        return false;
    static const QString prefix = QStringLiteral("Cannot open file ':/icons/");
    static const QString suffix = QStringLiteral("', because: No such file or directory");
    if (!message.startsWith(prefix) || !message.endsWith(suffix)
        || message.size() < prefix.size() + suffix.size())
        return false;
    static const QSet<QString> dropped = {
        QStringLiteral("object-rotate-left.svg"),
        QStringLiteral("object-rotate-right.svg"),
        QStringLiteral("single_page_uncut.svg"),
        QStringLiteral("right_page_plus_offcut.svg"),
        QStringLiteral("two_pages.svg"),
        QStringLiteral("stock-vchain.svg"),
        QStringLiteral("stock-gravity-north-west.svg"),
        QStringLiteral("stock-gravity-north.svg"),
        QStringLiteral("stock-gravity-north-east.svg"),
        QStringLiteral("stock-gravity-west.svg"),
        QStringLiteral("stock-center.svg"),
        QStringLiteral("stock-gravity-east.svg"),
        QStringLiteral("stock-gravity-south-west.svg"),
        QStringLiteral("stock-gravity-south.svg"),
        QStringLiteral("stock-gravity-south-east.svg"),
    };
    const QString name = message.mid(prefix.size(), message.size() - prefix.size() - suffix.size());
    return dropped.contains(name);
}

const char* levelTag(QtMsgType type)
{
    switch (type) {
    case QtInfoMsg: return "INF";
    case QtWarningMsg: return "WRN";
    case QtCriticalMsg: return "CRT";
    case QtFatalMsg: return "FTL";
    case QtDebugMsg:
    default: return "DBG";
    }
}

} // namespace

void Logger::install() { qInstallMessageHandler(&Logger::handler); }

void Logger::setClock(std::function<QDateTime()> clock)
{
    QMutexLocker lock(&clockMutex());
    clockOverride() = std::move(clock);
}

void Logger::handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (isKnownBookScanMissingIconWarning(type, message))
        return;

    const QDateTime stamp = now();
    const QString file = context.file ? QFileInfo(QString::fromUtf8(context.file)).fileName()
                                      : QStringLiteral("?");
    // The message goes in last and on its own, so "%1" inside it stays as written.
    const QString line = QStringLiteral("%1 [%2] %3:%4 %5")
                             .arg(stamp.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")),
                                  QString::fromLatin1(levelTag(type)),
                                  file.isEmpty() ? QStringLiteral("?") : file)
                             .arg(context.line)
                             .arg(message);

    static QMutex mutex;
    mutex.lock();

    const QString folder = AppPaths::logPath();
    QDir().mkpath(folder);
    QFile out(folder + "/" + stamp.date().toString(QStringLiteral("yyyy-MM-dd")) + ".log");
    if (out.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        QTextStream stream(&out);
        stream << line << '\n';
        stream.flush();
        out.close();
    }

    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", line.toUtf8().constData());
        std::fflush(stderr);
    }
    if (type == QtFatalMsg)
        std::abort();

    mutex.unlock();
}
