// The restore list of a save with many backups, from the command to the list on the screen, and
// on until every row's 内容 has its answer, beside what it cannot do without: the folder's listing
// (for the rows) and a read of every backup of the save's size compared with the save (for 内容).
// Two folders: 1000 backups of 327 KB, and 20 of 20 MiB; every backup of the save's size, the
// newest its very bytes, the others differing in their last byte, so that each is read whole.
// Warm: the files in the page cache. Rounds taken in turns with the anchors; medians.
#include "app/application.h"
#include "bench_desktop.h"
#include "forms/restore.h"
#include "forms/unit8.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Folder {
    const char* label;
    int count;
    qint64 size;
    QString save;
};

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

bool writeFile(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool makeFolder(const QString& dir, Folder& folder)
{
    if (!QDir().mkpath(dir))
        return false;
    QByteArray bytes(folder.size, Qt::Uninitialized);
    for (qint64 i = 0; i < folder.size; ++i)
        bytes[i] = char((i * 131) % 251);
    folder.save = dir + QStringLiteral("/data1.dat");
    if (!writeFile(folder.save, bytes))
        return false;
    QByteArray other = bytes;
    other[other.size() - 1] = char(other[other.size() - 1] ^ 1);
    for (int i = 0; i < folder.count; ++i) {
        // One a minute, backwards from the newest.
        const QString stamp = QDateTime(QDate(2025, 1, 1), QTime(0, 0))
                                  .addSecs(-60 * i)
                                  .toString(QStringLiteral("yyyyMMdd-HHmmss"));
        if (!writeFile(folder.save + u'.' + stamp + QStringLiteral(".bak"), i == 0 ? bytes : other))
            return false;
    }
    return true;
}

// The rows' floor: the folder listed with each entry's size and kind.
double listing(const Folder& folder)
{
    const Clock::time_point start = Clock::now();
    const QFileInfoList entries
        = QDir(QFileInfo(folder.save).absolutePath())
              .entryInfoList(
                  QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    qint64 total = 0;
    for (const QFileInfo& entry : entries)
        total += entry.isFile() ? entry.size() : 0;
    const double took = ms(Clock::now() - start);
    if (total <= 0)
        std::fprintf(stderr, "nothing listed\n");
    return took;
}

// 内容's floor: the save read once, every backup read in blocks and compared with it.
double readAndCompare(const Folder& folder)
{
    const Clock::time_point start = Clock::now();
    QFile save(folder.save);
    if (!save.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = save.readAll();
    const QStringList names = QDir(QFileInfo(folder.save).absolutePath())
                                  .entryList({ QStringLiteral("*.bak") }, QDir::Files, QDir::Unsorted);
    std::vector<char> block(65536);
    int same = 0;
    for (const QString& name : names) {
        QFile file(QFileInfo(folder.save).absolutePath() + u'/' + name);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return 0;
        qint64 done = 0;
        bool equal = true;
        for (qint64 n; equal && (n = file.read(block.data(), qint64(block.size()))) > 0; done += n)
            equal = std::memcmp(block.data(), bytes.constData() + done, std::size_t(n)) == 0;
        same += equal && done == bytes.size();
    }
    const double took = ms(Clock::now() - start);
    if (same != 1)
        std::fprintf(stderr, "%d backups the same instead of 1\n", same);
    return took;
}

struct ListTimes {
    double shown = 0;
    double filled = 0;
};

ListTimes openList(TForm8& form, const Folder& folder)
{
    ListTimes times;
    const Clock::time_point start = Clock::now();
    TfrmRestore dialog(&form, folder.save);
    dialog.show();
    QCoreApplication::processEvents();
    times.shown = ms(Clock::now() - start);
    while (!dialog.Compared())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    times.filled = ms(Clock::now() - start);
    if (dialog.ListView1->topLevelItemCount() != folder.count
        || dialog.ListView1->topLevelItem(0)->text(2) != QStringLiteral("現在のファイルと同じ"))
        std::fprintf(stderr, "the list is not as made\n");
    dialog.done(2);
    return times;
}

} // namespace

int main(int argc, char** argv)
{
    const BenchDesktop desktop;
    QTemporaryDir dir;
    if (!desktop.isValid() || !dir.isValid())
        return 1;
    QApplication app(argc, argv);
    TApplication application;
    Application = &application;
    int rounds = 9;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));

    std::vector<Folder> folders
        = { { "1000 x 327 KB", 1000, 327 * 1024, {} }, { "20 x 20 MiB", 20, 20 << 20, {} } };
    for (std::size_t i = 0; i < folders.size(); ++i)
        if (!makeFolder(dir.filePath(QString::number(i)), folders[i])) {
            std::fprintf(stderr, "cannot write the backups in %s\n", qPrintable(dir.path()));
            return 1;
        }
    TForm8 form;
    form.show();
    QCoreApplication::processEvents();

    std::printf("restore list: the command to the list shown, and to every row compared; beside the folder's "
                "listing and a read of every backup compared with the save; medians of %d rounds, warm:\n",
        rounds);
    double worst = 0;
    for (const Folder& folder : folders) {
        // Once to warm the page cache and the code.
        openList(form, folder);
        readAndCompare(folder);
        std::vector<double> shown, filled, listings, reads;
        for (int round = 0; round < rounds; ++round) {
            const ListTimes times = openList(form, folder);
            shown.push_back(times.shown);
            filled.push_back(times.filled);
            listings.push_back(listing(folder));
            reads.push_back(readAndCompare(folder));
        }
        const double shownMs = median(shown);
        worst = std::max(worst, shownMs);
        std::printf(
            "  %-14s shown %7.2f ms (listing %6.2f ms), compared %8.2f ms (read and compare %8.2f ms, "
            "ratio %.2f)\n",
            folder.label, shownMs, median(listings), median(filled), median(reads),
            median(filled) / median(reads));
    }
    QFile cpu(QStringLiteral("/proc/cpuinfo"));
    QFile load(QStringLiteral("/proc/loadavg"));
    const bool avx512 = cpu.open(QIODevice::ReadOnly) && cpu.readAll().contains(" avx512f");
    const QByteArray loads
        = load.open(QIODevice::ReadOnly) ? load.readAll().split(' ').mid(0, 3).join(' ') : "?";
    std::printf("restore list: shown in %.1f ms at most (goal 100 ms; %s AVX-512, load %s)\n", worst,
        avx512 ? "with" : "without", loads.constData());
    return 0;
}
