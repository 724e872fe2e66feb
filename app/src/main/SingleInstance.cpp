#include "main/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {
QString runtimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}
} // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent),
      m_name(name),
      m_lockPath(QDir(runtimeFolder()).filePath(name + QStringLiteral(".lock"))),
      m_serverName(QDir(runtimeFolder()).filePath(name)),
      m_lockFile(m_lockPath)
{
    // A held lock never goes stale by age; a lock left by a dead process is
    // still taken over by the lock file's own owner check.
    m_lockFile.setStaleLockTime(0);
}

bool SingleInstance::tryLock()
{
    if (!m_lockFile.tryLock(100))
        return false;
    QLocalServer::removeServer(m_serverName);
    m_server = new QLocalServer(this);
    m_server->listen(m_serverName);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection())
            socket->deleteLater();
        emit raiseRequested();
    });
    return true;
}

void SingleInstance::pingRunningInstance() const
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName, QIODevice::ReadWrite);
    socket.waitForConnected(500);
    socket.disconnectFromServer();
}
