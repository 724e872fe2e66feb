#pragma once

// What this process holds, read as the system and the allocator report it:
// the memory tests and benchmarks compare these between captures.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace processmemory {

// Resident set size of this process in MB, as the system monitor shows it.
inline double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// The heaps the allocator runs, as it reports them itself (-1 where it
// cannot say).
inline int allocatorHeaps()
{
#if defined(__GLIBC__)
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    if (!out)
        return -1;
    malloc_info(0, out);
    fclose(out);
    int heaps = 0;
    for (const char* at = text; (at = std::strstr(at, "<heap nr=")) != nullptr; ++at)
        ++heaps;
    std::free(text);
    return heaps;
#else
    return -1;
#endif
}

} // namespace processmemory
