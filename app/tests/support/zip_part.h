#pragma once

// One part of a ZIP package (DOCX, XLSX), read with libzip; empty when the
// package or the part is missing.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <zip.h>

namespace testsupport {

inline QByteArray zipPart(const QString& path, const char* part)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return {};
    QByteArray bytes;
    zip_stat_t st;
    if (zip_stat(archive, part, 0, &st) == 0) {
        zip_file_t* f = zip_fopen(archive, part, 0);
        bytes.resize(static_cast<qsizetype>(st.size));
        zip_fread(f, bytes.data(), st.size);
        zip_fclose(f);
    }
    zip_discard(archive);
    return bytes;
}

} // namespace testsupport
