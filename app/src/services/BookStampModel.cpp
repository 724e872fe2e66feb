#include "services/BookStampModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace bookscan_detail {

QString stampModelPath()
{
    const QString explicitModel = qEnvironmentVariable("VARNEL_BOOKSCAN_SEAL_MODEL");
    if (!explicitModel.isEmpty())
        return explicitModel;

    QStringList candidates;
    const QString modelDir = qEnvironmentVariable("VARNEL_BOOKSCAN_MODEL_DIR");
    if (!modelDir.isEmpty()) {
        // A chosen model folder is the only place looked at, so a model
        // shipped beside the program cannot stand in for a missing one.
        candidates << QDir(modelDir).filePath(QStringLiteral("seal_detector.onnx"));
    } else {
        candidates << QDir(QCoreApplication::applicationDirPath())
                          .filePath(QStringLiteral("bookscan-models/seal_detector.onnx"));
    }
    for (const QString& candidate : candidates) {
        const QFileInfo info(candidate);
        if (info.exists() && info.isFile())
            return candidate;
    }
    return {};
}

} // namespace bookscan_detail
