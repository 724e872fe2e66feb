#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QtGlobal>

namespace testsupport {

// Collects Qt log messages while alive, then restores the previous handler.
// Any thread may log while the test reads.
class MessageCapture {
public:
    struct Message {
        QtMsgType type;
        QString text;
    };

    MessageCapture() { m_previous = qInstallMessageHandler(&MessageCapture::handle); current() = this; }
    ~MessageCapture()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }

    QList<Message> messages() const
    {
        QMutexLocker lock(&m_mutex);
        return m_messages;
    }
    QStringList texts() const
    {
        QMutexLocker lock(&m_mutex);
        QStringList out;
        for (const Message& m : m_messages)
            out << m.text;
        return out;
    }

private:
    static MessageCapture*& current()
    {
        static MessageCapture* c = nullptr;
        return c;
    }
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (MessageCapture* c = current()) {
            QMutexLocker lock(&c->m_mutex);
            c->m_messages.append({type, text});
        }
    }

    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QList<Message> m_messages;
};

} // namespace testsupport
