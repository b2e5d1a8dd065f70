#include "record/poll_pacer.h"

#include <QTest>
#include <thread>

class tst_PollPacer : public QObject {
    Q_OBJECT

private slots:
    void secondPoll_data();
    void secondPoll();
    void restartForgetsTheSpeed();
    void slowPollsKeepTheBudget();
};

namespace {

constexpr std::int32_t start = 1'000'000;
constexpr std::int32_t firstBudget = 4096;

} // namespace

void tst_PollPacer::secondPoll_data()
{
    QTest::addColumn<int>("passed"); // offsets between the first poll and the second
    QTest::addColumn<int>("expected");

    // Before the budget ran out (a candidate's poll) the rest of the plan, so the polls still
    // come where the first one planned them.
    QTest::addRow("a candidate at the next offset") << 1 << firstBudget - 1;
    QTest::addRow("a candidate ten offsets on") << 10 << firstBudget - 10;
    QTest::addRow("a candidate at the last free offset") << firstBudget << 0;
    // When it ran out, the speed measured so far: far faster than the interval needs here, so
    // eight times the budget, the most it grows by in one poll.
    QTest::addRow("the poll when the budget ran out") << firstBudget + 1 << 8 * firstBudget;
    // A poll at or above the last one starts a new scan.
    QTest::addRow("the same offset again") << 0 << firstBudget;
    QTest::addRow("a new scan from the top") << -100 << firstBudget;
}

void tst_PollPacer::secondPoll()
{
    QFETCH(int, passed);
    QFETCH(int, expected);

    // An interval long enough that a busy machine still counts as fast.
    PollPacer pacer(std::chrono::seconds(10));
    QCOMPARE(pacer.Next(start), firstBudget);
    QCOMPARE(pacer.Next(start - passed), expected);
}

void tst_PollPacer::restartForgetsTheSpeed()
{
    PollPacer pacer(std::chrono::seconds(10));
    QCOMPARE(pacer.Next(start), firstBudget);
    const std::int32_t grown = pacer.Next(start - firstBudget - 1);
    QCOMPARE(grown, 8 * firstBudget);
    pacer.Restart();
    // Even a poll that would fall inside the old budget measures afresh.
    QCOMPARE(pacer.Next(start - firstBudget - 2), firstBudget);
}

void tst_PollPacer::slowPollsKeepTheBudget()
{
    // A busy window system: each poll's own work takes ten times the interval, and the scanning
    // between polls next to nothing. Counted as scanning time, the budget would fall to 1.
    PollPacer pacer(std::chrono::milliseconds(2));
    std::int32_t offset = 2'000'000'000;
    std::int32_t budget = 0;
    for (int poll = 0; poll < 8; ++poll) {
        budget = pacer.Next(offset);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pacer.Polled();
        offset -= budget + 1;
    }
    QVERIFY2(budget >= firstBudget, qPrintable(QString::number(budget)));
}

QTEST_APPLESS_MAIN(tst_PollPacer)
#include "tst_pollpacer.moc"
