#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QFile;
class QNetworkAccessManager;

namespace Varnel {

// Streams one file over HTTP(S) to disk. Every transfer ends with exactly one
// of finished (complete, non-empty file) or failed; a partial file stays on
// disk for the caller to deal with.
class UpdateDownloader : public QObject {
    Q_OBJECT
public:
    explicit UpdateDownloader(QObject* parent = nullptr);

    // timeoutMs > 0 aborts the transfer after that long without data.
    void download(const QUrl& url, const QString& filePath, int timeoutMs);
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

    QNetworkAccessManager* m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QPointer<QFile> m_file;
    QString m_filePath;
    int m_timeoutMs = 0;
};

} // namespace Varnel
