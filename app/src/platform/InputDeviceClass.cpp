#include "platform/InputDeviceClass.h"

#include <QDir>
#include <QFile>

namespace inputclass {

bool hasKeyboardKeys(const QString& keyBitmap)
{
    const QStringList words = keyBitmap.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const int bitsPerWord = int(sizeof(unsigned long) * 8);
    // Word i from the end holds key codes i*bits .. i*bits+bits-1; keys run
    // from 1 (Escape) to 0xff, buttons start at 0x100.
    for (int i = 0; i < words.size(); ++i) {
        const int index = words.size() - 1 - i;
        bool ok = false;
        const quint64 word = words.at(index).toULongLong(&ok, 16);
        if (!ok)
            return false;
        for (int bit = 0; bit < bitsPerWord; ++bit) {
            const int code = i * bitsPerWord + bit;
            if (code >= 0x100)
                return false;
            if (code > 0 && (word >> bit) & 1u)
                return true;
        }
    }
    return false;
}

QStringList keyboardEventNodes(const QString& sysClassInput, const QString& devInput)
{
    QStringList nodes;
    const QStringList names =
        QDir(sysClassInput).entryList({QStringLiteral("event*")}, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        QFile caps(sysClassInput + QLatin1Char('/') + name + QStringLiteral("/device/capabilities/key"));
        if (!caps.open(QIODevice::ReadOnly))
            continue;
        if (hasKeyboardKeys(QString::fromLatin1(caps.readAll())))
            nodes << devInput + QLatin1Char('/') + name;
    }
    return nodes;
}

} // namespace inputclass
