// The whole rewrite run through the real windows over a 20 MiB file with no candidate, from the
// click on Start to the outcome message, beside memrchr over the same bytes and a plain read of
// the file. The run's phases are timed from the events its windows receive.
#include "forms/unit6.h"
#include "forms/unit8.h"
#include "platform/application.h"
#include "platform/input_hold.h"
#include "record/find_last_pair.h"
#include "record/record_scan.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int64_t fileSize = 20 << 20;
// The maximum HP key never occurs in the file, so no offset is a candidate and memrchr for it
// has to read every byte.
constexpr int hpEntry = 44;
constexpr int maxHpEntry = 255;
constexpr std::uint8_t absent = ScanKey(maxHpEntry);

const QString notFound = QStringLiteral("書き換え箇所が見つかりませんでした。");

QTemporaryDir* workDir = nullptr;
TForm8* form = nullptr;

std::vector<std::uint8_t>& bytes()
{
    static std::vector<std::uint8_t> b = [] {
        std::vector<std::uint8_t> v(fileSize);
        std::mt19937_64 random(20261221);
        std::uniform_int_distribution<int> value(0, absent - 1);
        for (auto& byte : v)
            byte = static_cast<std::uint8_t>(value(random));
        return v;
    }();
    return b;
}

QString filePath()
{
    return workDir->filePath(QStringLiteral("data1.dat"));
}

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Timestamps of what the run's windows go through, seen by an application event filter.
class RunWatch : public QObject {
public:
    std::optional<Clock::time_point> progressShown, firstPanelStep, panelAtEnd, progressHidden, boxShown;
    int panelPaints = 0;
    int paints = 0;
    int loopPasses = 0; // event loop passes from 1 % to 100 %: one per poll of the queue

    RunWatch()
    {
        qApp->installEventFilter(this);
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, this, [this] {
            if (firstPanelStep && !panelAtEnd)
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
                const QString text = frmProgress1->Panel1->text();
                if (!firstPanelStep && text != QStringLiteral("0 %"))
                    firstPanelStep = now;
                if (text == QStringLiteral("100 %"))
                    panelAtEnd = now;
            }
            break;
        default: break;
        }
        return false;
    }
};

void BM_RewriteRun(benchmark::State& state)
{
    form->OpenDialog1.FileName = filePath();
    form->MaskEdit1->SetText(QString::number(hpEntry));
    form->MaskEdit2->SetText(QString::number(maxHpEntry));

    std::map<std::string, double> phases;
    for (auto _ : state) {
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

        if (outcome != notFound || !watch.boxShown || !watch.progressShown || !watch.firstPanelStep
            || !watch.panelAtEnd || !watch.progressHidden) {
            state.SkipWithError(("unexpected run: " + outcome.toStdString()).c_str());
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*watch.boxShown - start).count());
        phases["open_ms"] += ms(*watch.progressShown - start);
        // Show and paint the window, allocate, read, and scan the first 1 %.
        phases["show_read_ms"] += ms(*watch.firstPanelStep - *watch.progressShown);
        // The other 99 % of the scan with its 100 panel steps and its polls.
        phases["scan_ms"] += ms(*watch.panelAtEnd - *watch.firstPanelStep);
        phases["close_ms"] += ms(*watch.progressHidden - *watch.panelAtEnd);
        phases["box_ms"] += ms(*watch.boxShown - *watch.progressHidden);
        phases["found_after_ms"] += ms(*boxFound - *watch.boxShown);
        phases["panel_paints"] += watch.panelPaints;
        phases["paints"] += watch.paints;
        phases["scan_polls"] += watch.loopPasses;
    }
    for (const auto& [name, total] : phases)
        state.counters[name] = total / double(state.iterations());
    state.SetBytesProcessed(std::int64_t(state.iterations()) * fileSize);
}

void BM_Memrchr(benchmark::State& state)
{
    auto& b = bytes();
    for (auto _ : state) {
        const void* found = memrchr(b.data(), absent, b.size());
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * fileSize);
}

// open + read of the whole file, page cache warm; arg 1 reads into a fresh block each time as
// the run does (its page faults included), arg 0 into one block kept across iterations.
void BM_ReadFile(benchmark::State& state)
{
    const bool fresh = state.range(0) != 0;
    const QByteArray path = QFile::encodeName(filePath());
    std::unique_ptr<std::uint8_t[]> kept(new std::uint8_t[fileSize]);
    std::memset(kept.get(), 0, fileSize);
    for (auto _ : state) {
        std::unique_ptr<std::uint8_t[]> block(fresh ? new std::uint8_t[fileSize] : nullptr);
        std::uint8_t* target = fresh ? block.get() : kept.get();
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        std::int64_t done = 0;
        while (fd >= 0 && done < fileSize) {
            const ssize_t n = ::read(fd, target + done, std::size_t(fileSize - done));
            if (n <= 0)
                break;
            done += n;
        }
        if (fd >= 0)
            ::close(fd);
        if (done != fileSize) {
            state.SkipWithError("short read");
            break;
        }
        benchmark::DoNotOptimize(target);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * fileSize);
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

// One step of the panel: the caption changes and the panel is painted at once.
void BM_PanelStep(benchmark::State& state)
{
    TfrmProgress1 progress(form);
    frmProgress1 = &progress;
    progress.show();
    progress.Refresh();
    QCoreApplication::processEvents();
    int percent = 0;
    for (auto _ : state) {
        percent = (percent + 1) % 101;
        progress.ProgressBar1->setValue(percent);
        progress.Panel1->setText(QString::number(percent) + QStringLiteral(" %"));
        progress.Panel1->repaint();
    }
    frmProgress1 = nullptr;
}

BENCHMARK(BM_RewriteRun)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memrchr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFile)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdlePoll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PanelStep)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's fastest run for the summary line.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    SummaryReporter()
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular)
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            // Holds the manual time for a benchmark that uses it.
            const double seconds = run.real_accumulated_time / double(run.iterations);
            auto [it, added] = fastest.emplace(run.benchmark_name(), seconds);
            if (!added)
                it->second = std::min(it->second, seconds);
        }
    }
    std::map<std::string, double> fastest;
};

bool writeFile()
{
    QFile file(filePath());
    const auto& b = bytes();
    if (!file.open(QIODevice::WriteOnly)
        || file.write(reinterpret_cast<const char*>(b.data()), qint64(b.size())) != qint64(b.size()))
        return false;
    file.close();
    // Warms the page cache.
    return file.open(QIODevice::ReadOnly) && file.readAll().size() == qint64(b.size());
}

} // namespace

// The offscreen platform's notes on what it cannot do would bury the figures.
void quietPlatform(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

int main(int argc, char** argv)
{
    // No display needed, and never the user's own settings.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    QTemporaryDir runtime;
    QTemporaryDir dir;
    if (!config.isValid() || !runtime.isValid() || !dir.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    qInstallMessageHandler(quietPlatform);
    workDir = &dir;

    QApplication app(argc, argv);
    TApplication application;
    Application = &application;

    // The file must hold no candidate at all, or the run would stop at a dialog.
    auto& b = bytes();
    if (FindLastPair(b.data(), 0, std::int32_t(b.size()) - 3, absent, ScanKey(hpEntry)) != -1) {
        std::fprintf(stderr, "the benchmark file holds a candidate\n");
        return 1;
    }
    if (!writeFile()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(filePath()));
        return 1;
    }

    TForm8 window;
    form = &window;
    window.show();
    QCoreApplication::processEvents();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    form = nullptr;

    const auto best = [&](const char* name) {
        const auto it = reporter.fastest.find(name);
        return it == reporter.fastest.end() ? 0.0 : it->second * 1e3;
    };
    const double run = best("BM_RewriteRun/manual_time");
    if (run > 0)
        std::printf(
            "20 MiB run: %.2f ms, memrchr: %.2f ms, read: %.2f ms (fresh block), %.2f ms (kept block)\n", run,
            best("BM_Memrchr"), best("BM_ReadFile/1"), best("BM_ReadFile/0"));
    return 0;
}
