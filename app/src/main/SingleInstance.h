#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalServer;

// One running instance per user: a lock file decides which process is first,
// and a local socket lets a later one ask the first to come to the front.
// Both live in the user's runtime folder.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& name, QObject* parent = nullptr);

    bool tryLock();
    // Asks the instance that holds the lock to come forward: the connection
    // itself is the message. Gives up after 500 ms; false when nobody answered.
    bool pingRunningInstance() const;
    // Lets the next start run: called once the window is gone, while the
    // process may still be finishing its work.
    void release();
    QString lockFilePath() const { return m_lockPath; }
    QString serverName() const { return m_serverName; }

signals:
    void raiseRequested();

private:
    QString m_name;
    QString m_lockPath;
    QString m_serverName;
    QLockFile m_lockFile;
    QLocalServer* m_server = nullptr;
};
