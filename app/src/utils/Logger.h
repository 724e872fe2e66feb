#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <functional>

// The process-wide Qt message handler: one line per message in a daily file
// of the log folder, warnings and worse copied to standard error.
class Logger {
public:
    static void install();
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);

    // The clock the handler reads; tests replace it to cross a day boundary.
    // An empty function restores the local clock.
    static void setClock(std::function<QDateTime()> clock);
};
