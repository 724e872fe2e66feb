#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for the update tests: serves a folder,
// answers chosen paths with 404, 500, an empty 200 or silence, and records every
// request path.

#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

namespace updatetest {

class HttpServer : public QObject {
public:
    enum class Answer { File, NotFound, ServerError, Empty, Stall, Redirect };

    explicit HttpServer(const QString& root)
        : m_root(root)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this]() {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                m_sockets.append(socket);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { onRead(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    ~HttpServer() override
    {
        for (const QPointer<QTcpSocket>& s : m_sockets)
            if (s)
                s->abort();
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    QString url(const QString& path) const { return base() + path; }
    void answer(const QString& path, Answer a) { m_answers.insert(path, a); }
    // A 302 from `path` to `location`.
    void redirect(const QString& path, const QString& location)
    {
        m_answers.insert(path, Answer::Redirect);
        m_locations.insert(path, location);
    }
    QStringList requests() const { return m_requests; }
    int count(const QString& path) const { return m_requests.count(path); }
    void clearRequests() { m_requests.clear(); }

private:
    void onRead(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
        buffer.clear();
        const QString path = requestLine.size() > 1 ? QString::fromUtf8(requestLine.at(1)) : QString();
        m_requests.append(path);
        const Answer a = m_answers.value(path, Answer::File);
        if (a == Answer::Stall)
            return;
        QByteArray status = "200 OK";
        QByteArray body;
        QByteArray extra;
        if (a == Answer::Redirect) {
            status = "302 Found";
            extra = "Location: " + m_locations.value(path).toUtf8() + "\r\n";
        }
        if (a == Answer::NotFound) {
            status = "404 Not Found";
            body = "not here";
        } else if (a == Answer::ServerError) {
            status = "500 Internal Server Error";
            body = "broken";
        } else if (a == Answer::File) {
            QFile f(m_root + path);
            if (f.open(QIODevice::ReadOnly)) {
                body = f.readAll();
            } else {
                status = "404 Not Found";
                body = "not here";
            }
        }
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\n" + extra + "Connection: close\r\n\r\n");
        socket->write(body);
        socket->disconnectFromHost();
    }

    QString m_root;
    QTcpServer m_server;
    QHash<QString, Answer> m_answers;
    QHash<QString, QString> m_locations;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<QPointer<QTcpSocket>> m_sockets;
    QStringList m_requests;
};

} // namespace updatetest
