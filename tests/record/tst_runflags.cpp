/*
 * Checks that OutcomeOf folds the three run flags into one result by precedence, an error over an
 * abort over a rewrite and NotFound when none is set, with all eight combinations in the table.
 */
#include "record/run_flags.h"

#include <QTest>

Q_DECLARE_METATYPE(RunOutcome)

class tst_RunFlags : public QObject {
    Q_OBJECT

private slots:
    void outcome_data();
    void outcome();
};

void tst_RunFlags::outcome_data()
{
    QTest::addColumn<bool>("error");
    QTest::addColumn<bool>("aborted");
    QTest::addColumn<bool>("rewritten");
    QTest::addColumn<RunOutcome>("expected");

    QTest::newRow("nothing set") << false << false << false << RunOutcome::NotFound;
    QTest::newRow("rewritten") << false << false << true << RunOutcome::Rewritten;
    QTest::newRow("aborted") << false << true << false << RunOutcome::Aborted;
    QTest::newRow("aborted after a rewrite") << false << true << true << RunOutcome::Aborted;
    QTest::newRow("error") << true << false << false << RunOutcome::Error;
    QTest::newRow("error after a rewrite") << true << false << true << RunOutcome::Error;
    QTest::newRow("error and abort") << true << true << false << RunOutcome::Error;
    QTest::newRow("all three") << true << true << true << RunOutcome::Error;
}

void tst_RunFlags::outcome()
{
    QFETCH(bool, error);
    QFETCH(bool, aborted);
    QFETCH(bool, rewritten);
    QFETCH(RunOutcome, expected);

    // The flags go in by position, so the order here must stay error, aborted, rewritten; swapping
    // the first two would turn the "aborted" row into an error.
    QCOMPARE(OutcomeOf({ error, aborted, rewritten }), expected);
}

QTEST_APPLESS_MAIN(tst_RunFlags)
#include "tst_runflags.moc"
