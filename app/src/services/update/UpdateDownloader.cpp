#include "services/update/UpdateDownloader.h"

#include "services/update/UpdateChecker.h"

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

void UpdateDownloader::failTransfer(const QString& error)
{
    qWarning().noquote() << "[UpdateDownloader]" << "Download failed:" << error;
    // Forgotten before the abort, so the abort's own report reaches nobody.
    if (QNetworkReply* reply = m_reply.data()) {
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    releaseFile();
    emit failed(error);
}

bool UpdateDownloader::drainReply()
{
    if (!m_file || !m_reply)
        return true;
    const QByteArray data = m_reply->readAll();
    if (data.isEmpty())
        return true;
    if (data.size() > m_maxBytes - m_written) {
        failTransfer(QStringLiteral("Download larger than expected (%1 bytes at most)").arg(m_maxBytes));
        return false;
    }
    if (m_file->write(data) != data.size()) {
        failTransfer(QStringLiteral("Cannot write file: ") + m_filePath + QStringLiteral(": ") + m_file->errorString());
        return false;
    }
    m_written += data.size();
    return true;
}

void UpdateDownloader::download(const QUrl& url, const QString& filePath, int timeoutMs, qint64 maxBytes)
{
    qInfo().noquote() << "[UpdateDownloader]" << "Download:" << url.toString() << "->" << filePath << "timeout:" << timeoutMs << "ms";
    cancel();
    m_filePath = filePath;
    m_timeoutMs = timeoutMs;
    m_maxBytes = maxBytes > 0 ? maxBytes : kDefaultMaxBytes;
    m_written = 0;

    // Packages and file lists come over TLS like the manifest (a plain
    // address only from this machine); file:// and the like never.
    if (!UpdateConfig::isAllowedServerUrl(url.toString())) {
        emit failed(QStringLiteral("Refused download address: ") + url.toString());
        return;
    }

    QDir().mkpath(QFileInfo(filePath).absolutePath());
    auto* file = new QFile(filePath, this);
    if (filePath.isEmpty() || !file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        delete file;
        emit failed(QStringLiteral("Cannot open file: ") + filePath);
        return;
    }
    m_file = file;

    QNetworkRequest request(url);
    // Every hop of a redirect must be an address the first one could be.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    if (timeoutMs > 0)
        request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = m_network->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::readyRead, this, &UpdateDownloader::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &UpdateDownloader::onFinished);
    connect(reply, &QNetworkReply::downloadProgress, this, &UpdateDownloader::progress);
    connect(reply, &QNetworkReply::errorOccurred, this, &UpdateDownloader::onError);
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl& next) {
        if (reply != m_reply)
            return;
        if (!UpdateConfig::isAllowedServerUrl(next.toString())) {
            failTransfer(QStringLiteral("Refused redirect to ") + next.toString());
            return;
        }
        emit reply->redirectAllowed();
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply]() {
        if (reply != m_reply)
            return;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_maxBytes)
            failTransfer(QStringLiteral("Download larger than expected (%1 bytes at most)").arg(m_maxBytes));
    });
}

void UpdateDownloader::onReadyRead()
{
    drainReply();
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
        if (!drainReply())
            return;
        if (!m_file->flush()) {
            failTransfer(QStringLiteral("Cannot write file: ") + m_filePath + QStringLiteral(": ") + m_file->errorString());
            return;
        }
        m_file->close();
        if (m_file->error() != QFileDevice::NoError) {
            failTransfer(QStringLiteral("Cannot write file: ") + m_filePath + QStringLiteral(": ") + m_file->errorString());
            return;
        }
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
