/*
 * Counts the real paints of a progress window's bar and panel while a ProgressPainter is fed
 * percentages, to check that it paints at most once per frame and still shows the last value. Each
 * test row gets a fresh window that has already been painted and is also reachable through the
 * global frmProgress1. PaintLog notes the value shown at each paint, and the tests compare its
 * lists with what they passed to Show, Pace and Flush.
 */
#include "app/application.h"
#include "desktop/fonts.h"
#include "forms/progress_painter.h"
#include "forms/unit6.h"
#include "widget_suite.h"

#include <QTest>
#include <thread>

using namespace std::chrono_literals;

namespace {

// What the bar and the panel showed each time they were painted.
class PaintLog : public QObject {
public:
    // Watches from construction on, so a log made after init starts empty. It keeps a reference to
    // the window and must not outlive it.
    explicit PaintLog(TfrmProgress1& window)
        : window_(window)
    {
        window.ProgressBar1->installEventFilter(this);
        window.Panel1->installEventFilter(this);
    }

    QList<int> bar;
    QStringList panel;

protected:
    // Runs before the widget handles the event, so it notes the value about to be drawn. Returning
    // false lets the paint go ahead.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            if (object == window_.ProgressBar1)
                bar << window_.ProgressBar1->Position();
            else
                panel << window_.Panel1->text();
        }
        return false;
    }

private:
    TfrmProgress1& window_;
};

} // namespace

class tst_ProgressPainter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void positionWaitsForThePaint();
    void paintsAtMostOncePerFrame_data();
    void paintsAtMostOncePerFrame();
    void waitingPercentagePaintedWhenItsFrameComes();
    void frameOfTheScreen();

private:
    QWidget* owner = nullptr;
    std::unique_ptr<TfrmProgress1> window;
};

void tst_ProgressPainter::initTestCase()
{
    QVERIFY(initWidgetSuite());
    owner = new QWidget;
    owner->show();
}

void tst_ProgressPainter::init()
{
    window = std::make_unique<TfrmProgress1>(owner);
    frmProgress1 = window.get();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The window's first paints are used up here; left pending, they would turn up in a test's
    // log.
    window->Refresh();
    QCoreApplication::processEvents();
}

void tst_ProgressPainter::cleanup()
{
    window.reset();
    frmProgress1 = nullptr;
}

void tst_ProgressPainter::positionWaitsForThePaint()
{
    PaintLog log(*window);
    // A step wide enough that QProgressBar::setValue would repaint the bar at once.
    window->ProgressBar1->SetPosition(50);
    // The position is new at once while the paint is still pending: no event loop has run since
    // SetPosition, so the log is empty.
    QCOMPARE(window->ProgressBar1->Position(), 50);
    QVERIFY(log.bar.isEmpty());
    // Marked for the next paint, which the event loop gives it.
    QTRY_COMPARE(log.bar, QList<int> { 50 });
}

void tst_ProgressPainter::paintsAtMostOncePerFrame_data()
{
    QTest::addColumn<qint64>("frameNs");
    QTest::addColumn<QList<int>>("shown");
    QTest::addColumn<QList<int>>("painted");

    QList<int> oneToHundred(100);
    std::iota(oneToHundred.begin(), oneToHundred.end(), 1);
    // A frame of 1 ns is over before each Show, so all hundred values are painted. The
    // 3'600'000'000'000 ns of the next rows are an hour, so nothing is due until Flush, which
    // paints only the latest: 1, 2, 37 gives one paint of 37. The last row shows the 0 that the
    // window already has.
    QTest::newRow("no frame to wait for: every percentage") << qint64(1) << oneToHundred << oneToHundred;
    QTest::newRow("all in one frame: the latest, at the end")
        << qint64(3'600'000'000'000) << oneToHundred << QList<int> { 100 };
    QTest::newRow("aborted at 37: 37 at the end")
        << qint64(3'600'000'000'000) << QList<int> { 1, 2, 37 } << QList<int> { 37 };
    QTest::newRow("nothing new: nothing painted") << qint64(1) << QList<int> { 0 } << QList<int> {};
}

void tst_ProgressPainter::paintsAtMostOncePerFrame()
{
    QFETCH(qint64, frameNs);
    QFETCH(QList<int>, shown);
    QFETCH(QList<int>, painted);

    PaintLog log(*window);
    ProgressPainter painter(*window, std::chrono::nanoseconds(frameNs));
    // Lets the first 1 ns frame pass before the first percentage; the 10 µs sleep in the loop does
    // the same for each following one.
    if (frameNs == 1)
        std::this_thread::sleep_for(1ms);
    for (int percent : shown) {
        painter.Show(percent);
        painter.Pace();
        if (frameNs == 1)
            std::this_thread::sleep_for(10us);
    }
    painter.Flush();
    // Bar and panel in the same paints, each showing the same percentage.
    QCOMPARE(log.bar, painted);
    QStringList texts;
    for (int percent : painted)
        texts << QString::number(percent) + " %";
    QCOMPARE(log.panel, texts);
    // Nothing left over for the event loop to paint later.
    QCoreApplication::processEvents();
    QCOMPARE(log.bar.size(), painted.size());
    QCOMPARE(log.panel.size(), painted.size());
    QCOMPARE(window->Panel1->text(), QString::number(shown.last()) + " %");
    QCOMPARE(window->ProgressBar1->Position(), shown.last());
}

void tst_ProgressPainter::waitingPercentagePaintedWhenItsFrameComes()
{
    PaintLog log(*window);
    // Taken before the painter exists, so less than 200 ms since `start` means its frame cannot be
    // over yet. On a machine that stalled longer, a paint would be legitimate and the check is
    // left out.
    const auto start = ProgressPainter::Clock::now();
    ProgressPainter painter(*window, 200ms);
    painter.Show(5);
    const bool early = ProgressPainter::Clock::now() - start < 200ms;
    if (early)
        QVERIFY(log.panel.isEmpty());
    std::this_thread::sleep_for(210ms);
    // The poll's pace paints it without another percentage coming.
    painter.Pace();
    QCOMPARE(log.panel, QStringList { "5 %" });
    // Nothing is waiting any more, so Flush must not paint the 5 a second time.
    painter.Flush();
    QCOMPARE(log.panel.size(), 1);
}

void tst_ProgressPainter::frameOfTheScreen()
{
    const auto frame = ProgressPainter::FrameOf(*window);
    const double rate = window->screen()->refreshRate();
    // At 60 Hz a frame is 1e9 / 60, about 16,666,667 ns, and the result may be off by less than 1
    // µs. Below 20 Hz, a reported rate of 0 included, a fixed 16 ms is expected instead, which
    // also avoids the division.
    if (rate >= 20)
        QVERIFY(qAbs(double(frame.count()) - 1e9 / rate) < 1e3);
    else
        QCOMPARE(frame, std::chrono::nanoseconds(16ms));
}

QTEST_MAIN(tst_ProgressPainter)
#include "tst_progresspainter.moc"
