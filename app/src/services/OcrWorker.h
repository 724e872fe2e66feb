#pragma once

// Runs every OCR job of the application, one after another, on the OCR thread
// that the image processing service owns.

#include <QImage>
#include <QList>
#include <QObject>
#include <QStringList>

class OcrWorker : public QObject {
    Q_OBJECT
public:
    explicit OcrWorker(QObject* parent = nullptr);

    // Recognises every image as one page into one file of the library's OCR
    // format (0 TXT, 1 DOCX, 2 XLSX); true only when the library succeeded and
    // left a non-empty regular file.
    bool exportBatch(const QList<QImage>& images, const QString& path, int format, const QString& language);

signals:
    void availabilityChecked(bool available);
    void languagesLoaded(QStringList languages);

public slots:
    void checkAndLoadLanguages();
    void loadLanguages();

private:
    static QStringList installedLanguages();
};
