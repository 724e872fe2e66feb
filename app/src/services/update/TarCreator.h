#pragma once

#include <QString>

namespace Varnel {

// Writes the archive of an installed application exactly as the update server
// built it: GNU tar layout, entries in file-list order, owners, times and
// permission details fixed by rule, so that equal installations give equal
// bytes.
class TarCreator {
public:
    // Entries of the file list are read below baseDir. The list names the
    // top folder as the server did; when the installed folder is called
    // bundleName instead, entries are read from there and keep their listed
    // names. False only when the list cannot be read or the output created.
    static bool create(const QString& outputPath, const QString& fileListPath, const QString& baseDir,
                       const QString& bundleName);
};

} // namespace Varnel
