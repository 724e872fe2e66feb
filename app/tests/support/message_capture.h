#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace testsupport {

// Collects Qt log messages while alive, then restores the previous handler.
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

    const QList<Message>& messages() const { return m_messages; }
    QStringList texts() const
    {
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
        if (current())
            current()->m_messages.append({type, text});
    }

    QtMessageHandler m_previous = nullptr;
    QList<Message> m_messages;
};

} // namespace testsupport
