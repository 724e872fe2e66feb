#include "services/update/UpdateDownloader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace Varnel {

UpdateDownloader::UpdateDownloader(QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
}

void UpdateDownloader::releaseReply(bool abort)
{
    if (!m_reply)
        return;
    if (abort)
        m_reply->abort();
    // A slot run from inside abort() may have released it already.
    if (QNetworkReply* reply = m_reply.data()) {
        m_reply = nullptr;
        reply->disconnect(this);
        reply->deleteLater();
    }
}

void UpdateDownloader::releaseFile()
{
    if (QFile* file = m_file.data()) {
        m_file = nullptr;
        file->close();
        file->deleteLater();
    }
}

void UpdateDownloader::cancel()
{
    releaseReply(true);
    releaseFile();
}

void UpdateDownloader::download(const QUrl& url, const QString& filePath, int timeoutMs)
{
    qInfo().noquote() << "[UpdateDownloader]" << "Download:" << url.toString() << "->" << filePath << "timeout:" << timeoutMs << "ms";
    cancel();
    m_filePath = filePath;
    m_timeoutMs = timeoutMs;

    QDir().mkpath(QFileInfo(filePath).absolutePath());
    auto* file = new QFile(filePath, this);
    if (filePath.isEmpty() || !file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        delete file;
        emit failed(QStringLiteral("Cannot open file: ") + filePath);
        return;
    }
    m_file = file;

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (timeoutMs > 0)
        request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = m_network->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::readyRead, this, &UpdateDownloader::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &UpdateDownloader::onFinished);
    connect(reply, &QNetworkReply::downloadProgress, this, &UpdateDownloader::progress);
    connect(reply, &QNetworkReply::errorOccurred, this, &UpdateDownloader::onError);
}

void UpdateDownloader::onReadyRead()
{
    if (m_file && m_reply)
        m_file->write(m_reply->readAll());
}

void UpdateDownloader::onFinished()
{
    if (!m_reply)
        return;
    if (m_reply->error() != QNetworkReply::NoError) {
        qWarning().noquote() << "[UpdateDownloader]" << "Download failed:" << m_reply->errorString();
        releaseReply(false);
        releaseFile();
        return;
    }
    if (m_file) {
        m_file->write(m_reply->readAll());
        m_file->close();
    }
    const QFileInfo info(m_filePath);
    if (!info.exists() || info.size() <= 0) {
        qWarning().noquote() << "[UpdateDownloader]" << "Download produced empty file:" << m_filePath;
        releaseReply(false);
        releaseFile();
        emit failed(QStringLiteral("Downloaded file is empty"));
        return;
    }
    m_reply->disconnect(this);
    m_reply->deleteLater();
    m_reply = nullptr;
    if (m_file) {
        m_file->deleteLater();
        m_file = nullptr;
    }
    emit finished(m_filePath);
}

void UpdateDownloader::onError(QNetworkReply::NetworkError)
{
    const QString error = m_reply ? m_reply->errorString() : QStringLiteral("Download error");
    // The reply has failed already; it is dropped without an abort, which
    // would report the same transfer a second time.
    if (QNetworkReply* reply = m_reply.data()) {
        m_reply = nullptr;
        reply->disconnect(this);
        reply->deleteLater();
    }
    releaseFile();
    emit failed(error);
}

} // namespace Varnel
