// The whole rewrite run through the real windows, from the click on Start to the outcome
// message, over a file with no candidate at each size given with --sizes (MiB; default 1, 20
// and 256; 20 always, for the ratio line), each run right beside what it cannot do with less:
// the same file read into a block of the program's own kind and searched with memrchr.
// Warm: the file in the page cache. Cold: its pages dropped from the cache before each pair.
// Then the accepted edit at 20 MiB, from the click on 変更 to the outcome message, beside the
// same work done directly on the image in memory: the file read again in pieces and compared,
// a copy written beside it, flushed, named and its folder flushed, the file written whole and
// flushed, then read again and compared.
// Every block of 128 KiB or more comes fresh from the system, as on a player's first run: the
// benchmark starts itself again with malloc's mmap threshold set (a set threshold also stays
// where it is, instead of rising with the blocks freed).
#include "app/application.h"
#include "app/input_hold.h"
#include "app/translation.h"
#include "bench_desktop.h"
#include "bench_support.h"
#include "desktop/fonts.h"
#include "forms/unit6.h"
#include "forms/unit8.h"
#include "forms/unit9.h"
#include "record/find_last_pair.h"
#include "record/record_scan.h"
#include "save/image_block.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The maximum HP key never occurs in the file, so no offset is a candidate.
constexpr int hpEntry = 44;
constexpr int maxHpEntry = 255;

const QString notFound = QStringLiteral("書き換え箇所が見つかりませんでした。");

QTemporaryDir* workDir = nullptr;
TForm8* form = nullptr;

QString filePath(int mib)
{
    return workDir->filePath(QStringLiteral("data%1.dat").arg(mib));
}

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The file's pages out of the page cache, so the next read comes from the disk.
void dropFromCache(int mib)
{
    const int fd = ::open(QFile::encodeName(filePath(mib)).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

// The program's own kind of block (mapped for it with its pages there, huge pages where the
// system gives them), taken and given back around each use as the program does.
struct Block {
    explicit Block(std::size_t size)
        : size_(size)
        , bytes_(SystemBlocks().take(size))
    {
    }
    ~Block() { SystemBlocks().give(bytes_, size_); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    std::uint8_t* data() const { return bytes_; }
    std::size_t size() const { return size_; }

private:
    std::size_t size_;
    std::uint8_t* bytes_;
};

bool fullRead(int fd, std::uint8_t* bytes, std::size_t size, off_t from = 0)
{
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::pread(fd, bytes + done, size - done, from + off_t(done));
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

// What the run cannot do with less: open the file, read it whole into a block of the program's
// kind, look through it with memrchr for a byte it never holds, give the block back.
bool readAndSearch(int mib)
{
    const std::size_t size = std::size_t(mib) << 20;
    const Block block(size);
    if (!block.data())
        return false;
    const int fd = ::open(QFile::encodeName(filePath(mib)).constData(), O_RDONLY | O_CLOEXEC);
    const bool whole = fd >= 0 && fullRead(fd, block.data(), size);
    if (fd >= 0)
        ::close(fd);
    benchmark::DoNotOptimize(memrchr(block.data(), 0xFF, size));
    return whole;
}

// Timestamps of what the run's windows go through, seen by an application event filter.
class RunWatch : public QObject {
public:
    std::optional<Clock::time_point> progressShown, firstPanelPaint, lastPanelPaint, progressHidden, boxShown;
    QString lastPanelText;
    int panelPaints = 0;
    int paints = 0;
    int loopPasses = 0; // event loop passes while the progress window is up: one per poll

    RunWatch()
    {
        qApp->installEventFilter(this);
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, this, [this] {
            if (progressShown && !progressHidden)
                ++loopPasses;
        });
    }
    ~RunWatch() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        const auto now = Clock::now();
        auto* widget = qobject_cast<QWidget*>(receiver);
        if (!widget)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            if (qobject_cast<TfrmProgress1*>(widget))
                progressShown = now;
            else if (qobject_cast<QMessageBox*>(widget) && !boxShown)
                boxShown = now;
            break;
        case QEvent::Hide:
            if (qobject_cast<TfrmProgress1*>(widget))
                progressHidden = now;
            break;
        case QEvent::Paint:
            if (!frmProgress1 || widget->window() != frmProgress1)
                break;
            ++paints;
            if (widget == frmProgress1->Panel1) {
                ++panelPaints;
                if (!firstPanelPaint)
                    firstPanelPaint = now;
                lastPanelPaint = now;
                lastPanelText = frmProgress1->Panel1->text();
            }
            break;
        default: break;
        }
        return false;
    }
};

// One run from the click on Start to the outcome message; its phases added to `phases`.
std::optional<double> rewriteRun(int mib, std::map<std::string, double>& phases)
{
    form->OpenDialog1.FileName = filePath(mib);
    form->MaskEdit1->SetText(QString::number(hpEntry));
    form->MaskEdit2->SetText(QString::number(maxHpEntry));
    RunWatch watch;
    std::optional<Clock::time_point> boxFound;
    QString outcome;
    // Answers the outcome message as a player would, once it is the active modal widget.
    QTimer answer;
    answer.setTimerType(Qt::PreciseTimer);
    answer.setInterval(1);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        boxFound = Clock::now();
        answer.stop();
        outcome = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    answer.start();

    const auto start = Clock::now();
    form->Button1->click();

    if (outcome != notFound || !watch.boxShown || !watch.progressShown || !watch.lastPanelPaint
        || watch.lastPanelText != QStringLiteral("100 %") || !watch.progressHidden)
        return std::nullopt;
    phases["open_ms"] += ms(*watch.progressShown - start);
    // Show the window up to its first paint (0 %): on a real display mostly the wait for the map.
    phases["show_ms"] += ms(*watch.firstPanelPaint - *watch.progressShown);
    // Then what is left of that wait, allocate, read, scan, paint 100 %.
    phases["read_scan_ms"] += ms(*watch.lastPanelPaint - *watch.firstPanelPaint);
    phases["close_ms"] += ms(*watch.progressHidden - *watch.lastPanelPaint);
    phases["box_ms"] += ms(*watch.boxShown - *watch.progressHidden);
    phases["panel_paints"] += watch.panelPaints;
    phases["paints"] += watch.paints;
    phases["polls"] += watch.loopPasses;
    return seconds(*watch.boxShown - start);
}

// Each run beside the read and search of the same file, in turns; the ratio is the median of the
// pairs.
void RunAndRead(benchmark::State& state, int mib, bool cold)
{
    std::map<std::string, double> phases;
    std::vector<double> runs, reads, ratios;
    for (auto _ : state) {
        const bool readFirst = runs.size() % 2 == 0;
        double read = 0;
        const auto timedRead = [&] {
            if (cold)
                dropFromCache(mib);
            const auto start = Clock::now();
            const bool whole = readAndSearch(mib);
            read = seconds(Clock::now() - start);
            return whole;
        };
        if (readFirst && !timedRead()) {
            state.SkipWithError("short read");
            break;
        }
        if (cold)
            dropFromCache(mib);
        const std::optional<double> run = rewriteRun(mib, phases);
        if (!run) {
            state.SkipWithError("unexpected run");
            break;
        }
        if (!readFirst && !timedRead()) {
            state.SkipWithError("short read");
            break;
        }
        state.SetIterationTime(*run);
        runs.push_back(*run);
        reads.push_back(read);
        ratios.push_back(*run / read);
    }
    for (const auto& [name, total] : phases)
        state.counters[name] = total / double(state.iterations());
    state.counters["run_ms"] = median(runs) * 1e3;
    state.counters["read_ms"] = median(reads) * 1e3;
    state.counters["run_per_read"] = median(ratios);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * (std::int64_t(mib) << 20));
}

const QString rewritten = QStringLiteral("書き換え処理は正常に終了しました。");
constexpr int acceptMiB = 20;
// Pairs of the accepted edit and its floor per repetition.
constexpr int acceptPairs = 15;

QString acceptPath()
{
    return workDir->filePath(QStringLiteral("accept%1.dat").arg(acceptMiB));
}

bool fullWrite(int fd, const std::uint8_t* bytes, std::size_t size)
{
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::pwrite(fd, bytes + done, size - done, off_t(done));
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

// The pieces in which the program reads the file again to compare it.
constexpr std::size_t pieceSize = std::size_t(1) << 20;
// Whole reads of the file compared with the image, before the backup and after the write.
constexpr int comparisonsBefore = 1;
constexpr int comparisonsAfter = 1;

// The file read from its start in pieces into `piece` and compared with `image`.
bool fileHolds(int fd, const Block& image, const Block& piece)
{
    for (std::size_t at = 0; at < image.size(); at += piece.size()) {
        const std::size_t count = std::min(piece.size(), image.size() - at);
        if (!fullRead(fd, piece.data(), count, off_t(at))
            || std::memcmp(piece.data(), image.data() + at, count))
            return false;
    }
    return true;
}

// The accepted edit's work done directly, on the image read before (as the program holds it):
// the file compared with it, a copy written beside it, flushed, named and its folder flushed,
// the file written whole and flushed, then compared again.
bool acceptFloor(const QString& path, const Block& image)
{
    const QByteArray name = QFile::encodeName(path);
    const QByteArray temporary = name + ".floor.tmp";
    const QByteArray copyName = name + ".floor";
    const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    const Block piece(std::min(pieceSize, std::max<std::size_t>(image.size(), 1)));
    bool ok = piece.data() != nullptr;
    for (int k = 0; k < comparisonsBefore; ++k)
        ok = ok && fileHolds(fd, image, piece);
    const int copy = ok ? ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644) : -1;
    ok = copy >= 0 && fullWrite(copy, image.data(), image.size()) && ::fsync(copy) == 0;
    if (copy >= 0)
        ::close(copy);
    ok = ok && ::rename(temporary.constData(), copyName.constData()) == 0;
    const int dir
        = ::open(QFile::encodeName(workDir->path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ok = ok && dir >= 0 && ::fsync(dir) == 0;
    if (dir >= 0)
        ::close(dir);
    ok = ok && fullWrite(fd, image.data(), image.size()) && ::fsync(fd) == 0;
    for (int k = 0; k < comparisonsAfter; ++k)
        ok = ok && fileHolds(fd, image, piece);
    ::close(fd);
    ::unlink(temporary.constData());
    ::unlink(copyName.constData());
    return ok;
}

// The backups that the accepted runs leave, out of the way of the next pair (not timed).
void removeBackups()
{
    for (const QString& name : QDir(workDir->path()).entryList({ QStringLiteral("*.bak") }, QDir::Files))
        QFile::remove(workDir->filePath(name));
}

// One run that accepts the candidate unchanged; the seconds from the click on 変更 to the
// outcome message.
std::optional<double> acceptedRun()
{
    form->OpenDialog1.FileName = acceptPath();
    form->MaskEdit1->SetText(QString::number(hpEntry));
    form->MaskEdit2->SetText(QString::number(maxHpEntry));
    RunWatch watch;
    std::optional<Clock::time_point> accepted;
    QString outcome;
    QTimer answer;
    answer.setTimerType(Qt::PreciseTimer);
    answer.setInterval(1);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<TForm9*>(modal); dialog && dialog->isVisible() && !accepted) {
            accepted = Clock::now();
            dialog->Button1->click();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->isVisible()) {
            answer.stop();
            outcome = box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    answer.start();
    form->Button1->click();
    if (outcome != rewritten || !accepted || !watch.boxShown)
        return std::nullopt;
    return seconds(*watch.boxShown - *accepted);
}

void AcceptAndFloor(benchmark::State& state)
{
    std::vector<double> accepts, floors, ratios;
    // The image the program holds when 変更 is clicked, read once.
    const Block image(std::size_t(acceptMiB) << 20);
    {
        const int fd = ::open(QFile::encodeName(acceptPath()).constData(), O_RDONLY | O_CLOEXEC);
        const bool read = fd >= 0 && image.data() && fullRead(fd, image.data(), image.size());
        if (fd >= 0)
            ::close(fd);
        if (!read) {
            state.SkipWithError("cannot read the file");
            return;
        }
    }
    for (auto _ : state) {
        const bool floorFirst = accepts.size() % 2 == 0;
        double floor = 0;
        const auto timedFloor = [&] {
            const auto start = Clock::now();
            const bool ok = acceptFloor(acceptPath(), image);
            floor = seconds(Clock::now() - start);
            return ok;
        };
        if (floorFirst && !timedFloor()) {
            state.SkipWithError("the direct work failed");
            break;
        }
        const std::optional<double> accept = acceptedRun();
        removeBackups();
        if (!accept) {
            state.SkipWithError("unexpected run");
            break;
        }
        if (!floorFirst && !timedFloor()) {
            state.SkipWithError("the direct work failed");
            break;
        }
        state.SetIterationTime(*accept);
        accepts.push_back(*accept);
        floors.push_back(floor);
        ratios.push_back(*accept / floor);
    }
    state.counters["accept_ms"] = median(accepts) * 1e3;
    state.counters["floor_ms"] = median(floors) * 1e3;
    state.counters["accept_per_floor"] = median(ratios);
}

// What one poll of the queue costs while the progress window is up and nothing is queued.
void BM_IdlePoll(benchmark::State& state)
{
    TfrmProgress1 progress(form);
    frmProgress1 = &progress;
    progress.show();
    progress.Refresh();
    QCoreApplication::processEvents();
    {
        InputHold hold(progress.btnCancel1);
        for (auto _ : state)
            benchmark::DoNotOptimize(hold.Poll());
    }
    frmProgress1 = nullptr;
}

// One paint of a new percentage: bar and panel together.
void BM_PercentagePaint(benchmark::State& state)
{
    TfrmProgress1 progress(form);
    frmProgress1 = &progress;
    progress.show();
    progress.Refresh();
    QCoreApplication::processEvents();
    int percent = 0;
    for (auto _ : state) {
        percent = (percent + 1) % 101;
        progress.ProgressBar1->SetPosition(percent);
        progress.Panel1->setText(QString::number(percent) + QStringLiteral(" %"));
        progress.RefreshProgress();
    }
    frmProgress1 = nullptr;
}

// No candidate at all, or with `candidate` one record near the end, which the dialog shows with
// texts that store the same bytes again.
bool writeFile(int mib, bool candidate = false)
{
    std::vector<std::uint8_t> bytes(std::size_t(mib) << 20);
    FillImage(bytes.data(), bytes.size(), 20261221);
    if (FindLastPair(bytes.data(), 0, std::int32_t(bytes.size()) - 3, ScanKey(maxHpEntry), ScanKey(hpEntry))
        != -1)
        return false;
    if (candidate) {
        const std::uint8_t record[] = { maxHpEntry, 0, hpEntry, 0, 10, 0, 11, 0, 12, 0, 13, 0, 3 };
        std::copy(std::begin(record), std::end(record), bytes.end() - 4096);
    }
    QFile file(candidate ? acceptPath() : filePath(mib));
    if (!file.open(QIODevice::WriteOnly)
        || file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()))
            != qint64(bytes.size())
        || !file.flush() || ::fsync(file.handle()) != 0)
        return false;
    file.close();
    // Warms the page cache.
    return file.open(QIODevice::ReadOnly) && file.readAll().size() == qint64(bytes.size());
}

} // namespace

int main(int argc, char** argv)
{
    // Once, before anything is allocated: the process again, every large block fresh.
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (!tunables || !std::strstr(tunables, "glibc.malloc.mmap_threshold=")) {
        std::string setting = "glibc.malloc.mmap_threshold=131072";
        if (tunables && *tunables)
            setting = std::string(tunables) + ":" + setting;
        ::setenv("GLIBC_TUNABLES", setting.c_str(), 1);
        ::execv("/proc/self/exe", argv);
        std::perror("cannot start the benchmark again with fresh memory");
        return 1;
    }
    std::vector<int> sizes = TakeSizes(argc, argv, { 1, 20, 256 });
    if (std::find(sizes.begin(), sizes.end(), 20) == sizes.end())
        sizes.push_back(20);

    const BenchDesktop desktop;
    QTemporaryDir dir;
    if (!desktop.isValid() || !dir.isValid())
        return 1;
    workDir = &dir;

    QApplication app(argc, argv);
    TApplication application;
    Application = &application;
    // What the program sets up before its first window, so that its windows find the same fonts.
    InstallFontSubstitutions();
    InstallPlatformTranslation();

    for (const int mib : sizes) {
        if (!writeFile(mib)) {
            std::fprintf(stderr, "cannot write %s without a candidate\n", qPrintable(filePath(mib)));
            return 1;
        }
    }
    if (!writeFile(acceptMiB, true)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(acceptPath()));
        return 1;
    }

    TForm8 window;
    form = &window;
    window.show();
    QCoreApplication::processEvents();

    for (const int mib : sizes) {
        for (const bool cold : { false, true }) {
            benchmark::RegisterBenchmark(
                ("run_and_read/" + MiB(mib) + (cold ? "/cold" : "/warm")).c_str(), RunAndRead, mib, cold)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    // Flushes to the disk vary: enough pairs that the median holds still.
    benchmark::RegisterBenchmark(("accept_and_floor/" + MiB(acceptMiB)).c_str(), AcceptAndFloor)
        ->Iterations(acceptPairs)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("idle_poll", BM_IdlePoll)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("percentage_paint", BM_PercentagePaint)->Unit(benchmark::kMicrosecond);

    MedianReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter))
        return 1;
    form = nullptr;

    std::printf("run: click on Start to the outcome message; read: the file into the program's kind of block "
                "and memrchr over it; medians of the repetitions:\n");
    double ratio20 = 0;
    std::sort(sizes.begin(), sizes.end());
    for (const int mib : sizes) {
        std::printf("%5d MiB:", mib);
        for (const bool cold : { false, true }) {
            const std::string name = "run_and_read/" + MiB(mib) + (cold ? "/cold" : "/warm") + "/manual_time";
            const double ratio = reporter.Median(name, "run_per_read");
            if (ratio <= 0)
                continue;
            std::printf("  %s run %8.2f ms, read %8.2f ms, run/read %.2f",
                cold ? "| cold:" : "warm:", reporter.Median(name, "run_ms"), reporter.Median(name, "read_ms"),
                ratio);
            if (mib == 20 && !cold)
                ratio20 = ratio;
        }
        std::printf("\n");
    }
    const std::string accept = "accept_and_floor/" + MiB(acceptMiB)
        + "/iterations:" + std::to_string(acceptPairs) + "/manual_time";
    const double acceptRatio = reporter.Median(accept, "accept_per_floor");
    if (acceptRatio > 0)
        std::printf(
            "%5d MiB: accepted edit, 変更 to the outcome message %8.2f ms, the same work done directly "
            "%8.2f ms\n",
            acceptMiB, reporter.Median(accept, "accept_ms"), reporter.Median(accept, "floor_ms"));
    if (ratio20 > 0)
        std::printf("run/read: %.2f (goal 1.2 or less)\n", ratio20);
    if (acceptRatio > 0)
        std::printf("accept/floor: %.2f (goal 1.1 or less)\n", acceptRatio);
    return 0;
}
