#include "utils/BundleLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex& overrideMutex()
{
    static QMutex m;
    return m;
}

QString& rootOverride()
{
    static QString root;
    return root;
}

} // namespace

QString BundleLayout::root()
{
    {
        QMutexLocker lock(&overrideMutex());
        if (!rootOverride().isEmpty())
            return rootOverride();
    }
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
}

QString BundleLayout::rootName() { return QFileInfo(root()).fileName(); }

QString BundleLayout::parentPath() { return QFileInfo(root()).absolutePath(); }

QString BundleLayout::binPath() { return root() + QStringLiteral("/bin"); }
QString BundleLayout::executablePath() { return binPath() + QStringLiteral("/Leafwright"); }
QString BundleLayout::libPath() { return root() + QStringLiteral("/lib"); }
QString BundleLayout::libexecPath() { return root() + QStringLiteral("/libexec"); }
QString BundleLayout::helperPath() { return libexecPath() + QStringLiteral("/VarnelUpdateHelper"); }
QString BundleLayout::dataPath() { return root() + QStringLiteral("/share/leafwright"); }
QString BundleLayout::updateBaselineFile() { return binPath() + QStringLiteral("/update_baseline.sha256"); }

void BundleLayout::setRootForTesting(const QString& root)
{
    QMutexLocker lock(&overrideMutex());
    rootOverride() = root.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(root).absoluteFilePath());
}
