// Hashing of update packages and the rebuild of the installed application's
// archive, on one core with a warm page cache.

#include "services/update/TarCreator.h"
#include "services/update/UpdateCrypto.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(path.section('/', 0, -2));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
}

QByteArray pattern(qint64 size, quint32 seed)
{
    QByteArray b(size, Qt::Uninitialized);
    quint32 x = seed * 2654435761u + 1;
    for (qint64 i = 0; i < size; i += 4) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        for (int k = 0; k < 4 && i + k < size; ++k)
            b[i + k] = char(x >> (8 * k));
    }
    return b;
}

void BM_Sha256File256MiB(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("package.bin");
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        const QByteArray chunk = pattern(1 << 20, 3);
        for (int i = 0; i < 256; ++i)
            f.write(chunk);
    }
    (void)Varnel::UpdateCrypto::sha256File(path); // warm the page cache
    for (auto _ : state)
        benchmark::DoNotOptimize(Varnel::UpdateCrypto::sha256File(path));
    state.SetBytesProcessed(state.iterations() * (qint64(256) << 20));
}
BENCHMARK(BM_Sha256File256MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

// 2,000 files, 200 MiB in all: a few large libraries and models, many small
// resources, as an installed application is.
struct Bundle {
    QTemporaryDir dir;
    QString list;
    Bundle()
    {
        QStringList entries;
        const qint64 total = qint64(200) << 20;
        qint64 written = 0;
        for (int i = 0; i < 2000; ++i) {
            qint64 size;
            if (i < 10)
                size = qint64(15) << 20; // 150 MiB in ten large files
            else
                size = (total - (qint64(150) << 20)) / 1990;
            const QString rel = QString("Leafwright/share/leafwright/d%1/f%2.bin").arg(i % 40).arg(i);
            writeFile(dir.path() + "/" + rel, pattern(size, quint32(i)));
            entries << rel;
            written += size;
        }
        list = dir.filePath("file_list.txt");
        writeFile(list, entries.join("\n").toUtf8() + "\n");
    }
};

void BM_TarCreatePlusHash2000Files200MiB(benchmark::State& state)
{
    static std::unique_ptr<Bundle> bundle = std::make_unique<Bundle>();
    const QString out = bundle->dir.filePath("old.tar");
    Varnel::TarCreator::create(out, bundle->list, bundle->dir.path(), "Leafwright");
    for (auto _ : state) {
        Varnel::TarCreator::create(out, bundle->list, bundle->dir.path(), "Leafwright");
        benchmark::DoNotOptimize(Varnel::UpdateCrypto::sha256File(out));
    }
}
BENCHMARK(BM_TarCreatePlusHash2000Files200MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
