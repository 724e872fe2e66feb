#pragma once

// Shared pieces of the image list and scan cache tests: camera-like photos,
// files with chosen modification times, and a log of signal names in order.

#include "support/desk_scene.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

namespace testsupport {

// A photographed desk page of the given size, saved as JPEG like a capture.
inline QString writePhoto(const QString& path, int w, int h, int seed = 1, const QDateTime& modified = {})
{
    const QImage scene = deskScene(seed, w, h);
    const bool ok = scene.save(path, nullptr, 88);
    if (!ok)
        return {};
    if (modified.isValid()) {
        QFile file(path);
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(modified, QFileDevice::FileModificationTime);
    }
    return QFileInfo(path).absoluteFilePath();
}

inline void setModified(const QString& path, const QDateTime& when)
{
    QFile file(path);
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(when, QFileDevice::FileModificationTime);
}

inline void writeBytes(const QString& path, const QByteArray& bytes, const QDateTime& modified = {})
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    file.close();
    if (modified.isValid())
        setModified(path, modified);
}

// Records the names of signals in the order they come, with their argument.
class SignalLog {
public:
    QStringList entries;
    void add(const QString& name) { entries.append(name); }
    template <typename Obj, typename... Args>
    void watch(Obj* obj, void (Obj::*signal)(Args...), const QString& name)
    {
        QObject::connect(obj, signal, [this, name](Args... args) {
            QString text = name;
            ((text += QStringLiteral("(") + QVariant::fromValue(args).toString() + QStringLiteral(")")), ...);
            entries.append(text);
        });
    }
    void clear() { entries.clear(); }
};

} // namespace testsupport
