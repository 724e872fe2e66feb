#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QFile;
class QNetworkAccessManager;

namespace Varnel {

// Streams one file over HTTPS (plain HTTP only from this machine) to disk.
// Every transfer ends with exactly one of finished (complete, non-empty file)
// or failed; a partial file stays on disk for the caller to deal with. A
// transfer that grows beyond its limit, or that cannot be written whole,
// fails.
class UpdateDownloader : public QObject {
    Q_OBJECT
public:
    explicit UpdateDownloader(QObject* parent = nullptr);

    // A limit used when the caller knows no size.
    static constexpr qint64 kDefaultMaxBytes = qint64(1) << 30;

    // timeoutMs > 0 aborts the transfer after that long without data;
    // maxBytes > 0 is the most the file may hold (else kDefaultMaxBytes).
    void download(const QUrl& url, const QString& filePath, int timeoutMs, qint64 maxBytes = 0);
    void cancel();

signals:
    void progress(qint64 bytesReceived, qint64 bytesTotal);
    void finished(const QString& filePath);
    void failed(const QString& error);

private slots:
    void onReadyRead();
    void onFinished();
    void onError(QNetworkReply::NetworkError code);

private:
    // Aborting can report the end of the transfer synchronously to the slots
    // above, which may release what is held; both look again afterwards.
    void releaseReply(bool abort);
    void releaseFile();
    // Ends the running transfer with `error`, reported once.
    void failTransfer(const QString& error);
    // Writes what the reply holds; false (after failTransfer) when the file
    // would grow beyond the limit or a write fails.
    bool drainReply();

    QNetworkAccessManager* m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QPointer<QFile> m_file;
    QString m_filePath;
    int m_timeoutMs = 0;
    qint64 m_maxBytes = kDefaultMaxBytes;
    qint64 m_written = 0;
};

} // namespace Varnel
