/*
 * Tests a scan that walks an image from offset size - 3 down to 1, hands over offsets where two
 * key bytes stand two apart, and reports to poll and progress hooks. A Recorder supplies the
 * hooks, logs their calls as text and passes a dialog answer or a cancel back through the flags it
 * shares with the scan. Tests compare that log with written-out sequences, or a scan polled at
 * every offset with one given budgets. The pair searches are also run directly, against planted
 * pairs and the plain way. The last tests narrow the candidates by an earlier save.
 */
#include "record/poll_pacer.h"
#include "record/record_scan.h"
#include "record/save_image.h"
#include "record/stat_record.h"

#include <QRegularExpression>
#include <QTest>
#include <random>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#    include <cpuid.h>
#endif

namespace {

// The two keys differ from each other and from the zero filler, so a zeroed image matches only
// where a test plants them.
constexpr std::uint8_t maxHpKey = 0x11;
constexpr std::uint8_t hpKey = 0x22;

// Zeros with a record's two low HP bytes planted at each offset.
std::vector<std::uint8_t> imageWith(int size, const QList<int>& planted)
{
    std::vector<std::uint8_t> image(size, 0);
    // Nothing checks the range: at + 2 must lie inside the image. Offsets two apart spoil each
    // other, since both write the byte they share: with 1 and 3, byte 3 is the third byte of one
    // pair and the first of the other, and the later write wins.
    for (int at : planted) {
        image[at] = maxHpKey;
        image[at + 2] = hpKey;
    }
    return image;
}

// Words instead of enum values, so the expected end can stand in a data table and a failed
// comparison prints something readable.
QString endName(ScanEnd end)
{
    switch (end) {
    case ScanEnd::Aborted: return "aborted";
    case ScanEnd::Rewritten: return "rewritten";
    case ScanEnd::Exhausted: return "exhausted";
    }
    return {};
}

// Writes down every hook call: "c<offset>", "p<offset>", "<percent>%".
struct Recorder {
    // Shared with the scan for one run: the hooks set it and the scan ends by it. Nothing clears
    // it, so each scan needs a fresh Recorder.
    RunFlags flags;
    QStringList events;
    QList<int> candidates;
    QList<int> percentages;
    // What the dialog answers per offset: "rewrite", "abort", "throw"; skip otherwise.
    QMap<int, QString> answers;
    // A cancel request waiting from this offset on: the first poll at or below it takes it.
    int pollAbortAt = -1;
    // Budgets returned by the poll; none: 0 at every poll.
    std::function<std::int32_t(std::int32_t)> budget;
    // Passed on as progressOnChange: false reports a percentage after each offset, repeats
    // included; true reports only when the value differs from the last one.
    bool onChange = false;

    // The hooks capture this, so the recorder has to stay alive and in place for as long as they
    // are in use.
    ScanHooks hooks()
    {
        ScanHooks h;
        h.candidate = [this](std::int32_t offset) {
            events << QStringLiteral("c%1").arg(offset);
            candidates << offset;
            const QString answer = answers.value(offset);
            if (answer == "rewrite")
                flags.rewritten = true;
            else if (answer == "abort")
                flags.aborted = true;
            else if (answer == "throw")
                throw EConvertError("'' は有効な整数値ではありません");
        };
        // The offset is logged before the cancel is looked at, so a poll that ends the scan still
        // appears in the events. With pollAbortAt at -1 no offset is low enough to cancel.
        h.poll = [this](std::int32_t offset) {
            events << QStringLiteral("p%1").arg(offset);
            if (offset <= pollAbortAt)
                flags.aborted = true;
            // The number of offsets the scan may then pass without polling again; 0 asks for a
            // poll at the very next one.
            return budget ? budget(offset) : 0;
        };
        h.progress = [this](int percent) {
            events << QStringLiteral("%1%").arg(percent);
            percentages << percent;
        };
        h.progressOnChange = onChange;
        return h;
    }

    ScanEnd run(std::vector<std::uint8_t>& image, std::uint8_t hp = hpKey, std::uint8_t maxHp = maxHpKey)
    {
        return RecordScan(image, hp, maxHp, flags, hooks());
    }
};

const char* searchName(PairSearch search)
{
    return PairSearchName(search);
}

// A row of a way that this processor lacks is skipped with the reason, never left out.
#define SKIP_UNLESS_RUNS(search)                                                                             \
    do {                                                                                                     \
        if (!PairSearchRuns(search))                                                                         \
            QSKIP(                                                                                           \
                qPrintable(QStringLiteral("this processor cannot run the %1 way").arg(searchName(search)))); \
    } while (false)

// Drops only neighbouring repeats: 0 0 1 1 becomes 0 1, but 0 1 0 stays as it is. For percentages
// that never decrease, that leaves each value once.
QList<int> distinct(const QList<int>& values)
{
    QList<int> result;
    for (int v : values) {
        if (result.isEmpty() || result.back() != v)
            result << v;
    }
    return result;
}

} // namespace

// Lets the test tables carry a PairSearch through QFETCH. The macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(PairSearch)

class tst_RecordScan : public QObject {
    Q_OBJECT

private slots:
    void hookSequence_data();
    void hookSequence();
    void failureInHookLeavesScan();
    void everyPercentageOnce();
    void lastTwelveOffsetsNeverHandedOver();
    void entriesModulo256FindSameOffsets();
    void percentage64MatchesPercentage32();
    void percentageOfLargeImage_data();
    void percentageOfLargeImage();
    void budgetedHooksSeeSameScan_data();
    void budgetedHooksSeeSameScan();
    void pairSearchesAgree_data();
    void pairSearchesAgree();
    void pairSearchFindsPlanted_data();
    void pairSearchFindsPlanted();
    void pairSearchAtEveryOffset_data();
    void pairSearchAtEveryOffset();
    void chosenWay();
    void narrowedByEarlierSave_data();
    void narrowedByEarlierSave();
    void droppedCandidatesCostNoPoll();
};

// The expected column is the event log joined by spaces. For one offset the order is candidate,
// poll, percentage, and the percentage is taken after the cursor has stepped down: at size 7, poll
// 3 leaves cursor 2, so 100 - 200 / 3 = 34.
void tst_RecordScan::hookSequence_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("planted");
    QTest::addColumn<QString>("answers");
    QTest::addColumn<int>("pollAbortAt");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("end");

    // The first offset is size - 3 and the last is 1, so sizes 0 to 3 leave nothing to examine: no
    // poll and no percentage, yet the scan still counts as exhausted.
    const QList<int> none;
    QTest::newRow("size 0") << 0 << none << "" << -1 << ""
                            << "exhausted";
    QTest::newRow("size 1") << 1 << none << "" << -1 << ""
                            << "exhausted";
    QTest::newRow("size 2") << 2 << none << "" << -1 << ""
                            << "exhausted";
    QTest::newRow("size 3") << 3 << none << "" << -1 << ""
                            << "exhausted";
    // The percentage divides by size - 4, which is 0 here; the single offset must come out as
    // 100%.
    QTest::newRow("size 4, no division by zero") << 4 << none << "" << -1 << "p1 100%"
                                                 << "exhausted";
    QTest::newRow("size 5") << 5 << none << "" << -1 << "p2 0% p1 100%"
                            << "exhausted";
    QTest::newRow("size 6") << 6 << none << "" << -1 << "p3 0% p2 50% p1 100%"
                            << "exhausted";
    QTest::newRow("size 7") << 7 << none << "" << -1 << "p4 0% p3 34% p2 67% p1 100%"
                            << "exhausted";

    // The plain events of a 14-byte image from offset 11 down to 2. The divisor is 10, so each
    // step adds ten percent.
    const QString upTo3 = "p11 0% p10 10% p9 20% p8 30% p7 40% p6 50% p5 60% p4 70% p3 80% p2 90%";
    // A record takes 13 bytes, so in 14 bytes offset 1 is also the highest one that can be handed
    // over.
    QTest::newRow("record at 1 is the last examined")
        << 14 << QList<int> { 1 } << "" << -1 << upTo3 + " c1 p1 100%"
        << "exhausted";
    QTest::newRow("record at 0 never examined") << 14 << QList<int> { 0 } << "" << -1 << upTo3 + " p1 100%"
                                                << "exhausted";

    // The plain events of a 16-byte image from offset 13 down to 4; its highest offset with room
    // for a whole record is 3.
    const QString upTo4 = "p13 0% p12 9% p11 17% p10 25% p9 34% p8 42% p7 50% p6 59% p5 67% p4 75%";
    QTest::newRow("skipped candidate goes on at the next lower offset")
        << 16 << QList<int> { 3, 2 } << "" << -1 << upTo4 + " c3 p3 84% c2 p2 92% p1 100%"
        << "exhausted";
    // The poll after an accepted candidate still comes, but no percentage follows it and offset 2
    // is not looked at.
    QTest::newRow("accepted candidate ends the scan")
        << 16 << QList<int> { 3, 2 } << "3=rewrite" << -1 << upTo4 + " c3 p3"
        << "rewritten";
    QTest::newRow("second candidate accepted")
        << 16 << QList<int> { 3, 2 } << "2=rewrite" << -1 << upTo4 + " c3 p3 84% c2 p2"
        << "rewritten";
    QTest::newRow("abort in the dialog") << 16 << QList<int> { 3, 2 } << "3=abort" << -1 << upTo4 + " c3 p3"
                                         << "aborted";
    // Both flags are set by the time the poll at 3 returns, and the cancel wins over the accepted
    // edit.
    QTest::newRow("abort right after an accepted candidate")
        << 16 << QList<int> { 3, 2 } << "3=rewrite" << 3 << upTo4 + " c3 p3"
        << "aborted";
    QTest::newRow("cancel poll at a plain offset")
        << 16 << QList<int> { 3, 2 } << "" << 10 << "p13 0% p12 9% p11 17% p10"
        << "aborted";
    QTest::newRow("cancel poll at the first offset") << 16 << none << "" << 13 << "p13"
                                                     << "aborted";
    // The keys match at 13 and 4 too, but a record at 4 would need byte 16 of a 16-byte image.
    // Those offsets are polled and counted like plain ones.
    QTest::newRow("record running past the end is not handed over")
        << 16 << QList<int> { 13, 4, 3 } << "" << -1 << upTo4 + " c3 p3 84% p2 92% p1 100%"
        << "exhausted";
}

// Runs one row with a poll at every offset and compares the whole log, so a missing, extra or
// reordered hook call fails the test.
void tst_RecordScan::hookSequence()
{
    QFETCH(int, size);
    QFETCH(QList<int>, planted);
    QFETCH(QString, answers);
    QFETCH(int, pollAbortAt);
    QFETCH(QString, expected);
    QFETCH(QString, end);

    auto image = imageWith(size, planted);
    const auto before = image;
    Recorder recorder;
    // An entry such as 3=rewrite becomes answers[3] = "rewrite". Offsets without an entry are
    // skipped candidates.
    for (const QString& answer : answers.split(' ', Qt::SkipEmptyParts))
        recorder.answers[answer.section('=', 0, 0).toInt()] = answer.section('=', 1);
    recorder.pollAbortAt = pollAbortAt;

    QCOMPARE(endName(recorder.run(image)), end);
    QCOMPARE(recorder.events.join(' '), expected);
    // The scan itself must not write to the image; the recorder's hooks do not either, so any
    // difference comes from the scan.
    QVERIFY(image == before);
}

// An exception from the candidate hook has to pass through the scan to its caller. That c3 is the
// last event shows that neither a poll nor a percentage came after the throw.
void tst_RecordScan::failureInHookLeavesScan()
{
    auto image = imageWith(16, { 3, 2 });
    Recorder recorder;
    recorder.answers[3] = "throw";
    QVERIFY_THROWS_EXCEPTION(EConvertError, recorder.run(image));
    QCOMPARE(recorder.events.last(), "c3");
    QVERIFY(!recorder.flags.rewritten);
}

void tst_RecordScan::everyPercentageOnce()
{
    // With 104 bytes the divisor is 100 and the offsets run from 101 to 1, so each step is exactly
    // one percent and the log holds 0 to 100 without a gap or repeat.
    auto image = imageWith(104, {});
    Recorder recorder;
    QCOMPARE(recorder.run(image), ScanEnd::Exhausted);
    QList<int> all(101);
    std::iota(all.begin(), all.end(), 0);
    QCOMPARE(recorder.percentages, all);
    QCOMPARE(recorder.events.first(), "p101");
    // The last event is 100%, so the last poll stands just before it.
    QCOMPARE(recorder.events.at(recorder.events.size() - 2), "p1");
}

void tst_RecordScan::lastTwelveOffsetsNeverHandedOver()
{
    // Every offset passes the candidate test; only those with a whole record are handed over.
    std::vector<std::uint8_t> image(30, 0x7E);
    Recorder recorder;
    QCOMPARE(recorder.run(image, 0x7E, 0x7E), ScanEnd::Exhausted);
    QList<int> expected;
    // 30 - 13 = 17 is the highest offset whose 13-byte record fits, ending on byte 29. Offsets 27
    // to 18 match the keys as well but are only polled.
    for (int i = 30 - 13; i >= 1; --i)
        expected << i;
    QCOMPARE(recorder.candidates, expected);
    QCOMPARE(recorder.events.first(), "p27");
}

// The scan compares just the low byte of each value, so typed HP values that differ by a multiple
// of 256 must lead to the same offsets: 300 = 256 + 44 and 556 = 512 + 44 share the key 44.
void tst_RecordScan::entriesModulo256FindSameOffsets()
{
    // Records whose Hp high bytes differ: 300 (2C 01) and 44 (2C 00) and 556 (2C 02).
    std::vector<std::uint8_t> image(4096);
    std::mt19937 random(7);
    // Filler bytes run from 50 to 249. The key 44 lies below that, so it occurs only where it is
    // planted and no stray pair can turn up.
    for (auto& byte : image)
        byte = std::uint8_t(random() % 200 + 50);
    // Listed from high to low, the order in which the scan meets them, so the list can be compared
    // with the candidates directly.
    const QList<int> at = { 3000, 2000, 1000, 17 };
    for (int k = 0; k < at.size(); ++k) {
        image[at[k]] = 0x64; // MaxHp 100
        image[at[k] + 2] = 0x2C;
        image[at[k] + 3] = std::uint8_t(k % 3);
    }

    QList<int> found[3];
    const int entries[3] = { 44, 300, 556 };
    for (int k = 0; k < 3; ++k) {
        Recorder recorder;
        recorder.run(image, ScanKey(entries[k]), ScanKey(100));
        found[k] = recorder.candidates;
    }
    QCOMPARE(found[0], at);
    QCOMPARE(found[1], found[0]);
    QCOMPARE(found[2], found[0]);
}

void tst_RecordScan::percentage64MatchesPercentage32()
{
    // The largest size whose cursor * 100 still fits 32 bits, and a few smaller ones.
    for (const std::int32_t size : { 21'474'840, 1'000'003, 104, 5 }) {
        // For the first size n is 21'474'836, and n * 100 = 2'147'483'600 just fits below
        // 2'147'483'647; one more would overflow the 32-bit formula used for comparison.
        const std::int32_t n = size - 4;
        for (std::int32_t i = n; i >= 0; --i) {
            const std::int32_t in32 = 100 - (i * 100) / n;
            // A plain comparison, with a message built only on failure, because the loop goes
            // through more than 21 million cursors for the largest size.
            if (ScanPercentage(i, size) != in32)
                QFAIL(qPrintable(QStringLiteral("size %1, cursor %2").arg(size).arg(i)));
        }
    }
}

void tst_RecordScan::percentageOfLargeImage_data()
{
    QTest::addColumn<int>("size");
    // 30'000'000 * 100 is 3'000'000'000, more than a signed 32-bit number holds.
    QTest::addRow("past the 32-bit range of cursor * 100") << 30'000'000;
    QTest::addRow("a million and three bytes") << 1'000'003;
    // Around 100 offsets a step of the cursor moves the percentage by one or by more.
    for (const int size : { 5, 50, 103, 104, 105, 107, 207 })
        QTest::addRow("%d bytes", size) << size;
}

// Checks each reported percentage against ScanPercentage while the scan runs. This relies on the
// poll for an offset coming before its percentage: the cursor is then one below the polled offset.
void tst_RecordScan::percentageOfLargeImage()
{
    // Every percentage the formula's, still 0 first, 100 last, never decreasing.
    QFETCH(int, size);
    std::vector<std::uint8_t> image(size, 0);
    int lastPoll = -1;
    int previous = 0;
    bool right = true;
    RunFlags flags;
    ScanHooks hooks;
    hooks.poll = [&](std::int32_t offset) {
        lastPoll = offset;
        return 0;
    };
    // Failures are gathered in a flag, since QVERIFY in here would only leave the lambda and let
    // the test go on.
    hooks.progress = [&](int percent) {
        right
            = right && percent == ScanPercentage(lastPoll - 1, size) && percent >= previous && percent <= 100;
        previous = percent;
    };
    // Key 1 does not occur in an image of zeros, so no candidate comes up and the candidate hook
    // can stay unset.
    QCOMPARE(RecordScan(image, 1, 1, flags, hooks), ScanEnd::Exhausted);
    QVERIFY(right);
    QCOMPARE(ScanPercentage(size - 4, size), 0);
    QCOMPARE(previous, 100);
}

void tst_RecordScan::budgetedHooksSeeSameScan_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("seed");
    QTest::addColumn<QString>("budgets");
    QTest::addColumn<PairSearch>("search");

    // The seed also picks how a run ends, by its remainder modulo 3: seeds 3, 6 and 9 accept a
    // candidate, 1, 4 and 7 cancel, and 2, 5 and 8 go through to the end.
    struct {
        int size;
        int seed;
    } runs[] = { { 4, 1 }, { 5, 2 }, { 16, 3 }, { 104, 4 }, { 105, 5 }, { 1000, 6 }, { 65'553, 7 },
        { 1 << 20, 8 }, { 3'000'001, 9 } };
    for (const auto& run : runs) {
        for (const char* budgets : { "none", "7", "1000", "huge", "random", "pacer" }) {
            for (const PairSearch search : AllPairSearches)
                QTest::addRow("size %d seed %d budget %s %s", run.size, run.seed, budgets, searchName(search))
                    << run.size << run.seed << budgets << search;
        }
    }
}

// Scans the same image twice, once polled at every offset and once with budgets and change-only
// progress. Budgets may thin out the polls but must not change the candidates, the distinct
// percentages or the end, apart from a cancel being noticed later.
void tst_RecordScan::budgetedHooksSeeSameScan()
{
    QFETCH(int, size);
    QFETCH(int, seed);
    QFETCH(QString, budgets);
    QFETCH(PairSearch, search);
    SKIP_UNLESS_RUNS(search);

    // Seeded, so the rows of one size share the same image whatever their budget and search.
    std::mt19937 random(seed);
    std::vector<std::uint8_t> image(size);
    for (auto& byte : image)
        byte = std::uint8_t(random());
    QList<int> planted;
    // One pair, and one more for each 2000 bytes: 1 in 1000 bytes, 1501 in 3'000'001. The random
    // filler may add pairs of its own, which does no harm because both scans see the same bytes.
    for (int k = 0; k < 1 + size / 2000; ++k) {
        const int at = int(random() % std::uint32_t(std::max(size - 2, 1)));
        if (at + 2 < size) {
            image[at] = maxHpKey;
            image[at + 2] = hpKey;
        }
    }
    // Sometimes an accepted edit, sometimes a cancel on the way, sometimes neither.
    const int accept = (seed % 3 == 0) ? int(random() % 4) : -1;
    // Drawn from 0 to size - 1. Since the lowest poll is at offset 1, a draw of 0 means that no
    // poll takes the cancel.
    const int cancelAt = (seed % 3 == 1) ? int(random() % std::uint32_t(size)) : -1;

    // Gives each scan its own copy of the image and its own count of candidates. The recorder's
    // hook runs first, so the accepted candidate is logged too; accept counts from 0, and with
    // fewer candidates than that the scan simply runs on.
    const auto scan = [&](Recorder& recorder) {
        auto copy = image;
        int seen = 0;
        ScanHooks hooks = recorder.hooks();
        const auto record = hooks.candidate;
        hooks.candidate = [&](std::int32_t offset) {
            record(offset);
            if (seen++ == accept)
                recorder.flags.rewritten = true;
        };
        recorder.pollAbortAt = cancelAt;
        return RecordScan(copy, hpKey, maxHpKey, recorder.flags, hooks, search);
    };

    Recorder exact;
    const ScanEnd exactEnd = scan(exact);

    Recorder fast;
    fast.onChange = true;
    std::mt19937 budgetRandom(seed);
    // This budget follows real time, so the polls may differ from run to run. The checks below
    // therefore bound where polls come instead of naming their offsets.
    PollPacer pacer(std::chrono::microseconds(50));
    std::int32_t granted = 0;
    fast.budget = [&](std::int32_t offset) -> std::int32_t {
        if (budgets == "7")
            granted = 7;
        else if (budgets == "1000")
            granted = 1000;
        else if (budgets == "huge")
            granted = INT32_MAX;
        else if (budgets == "random")
            granted = std::int32_t(budgetRandom() % 5000);
        else if (budgets == "pacer")
            granted = pacer.Next(offset);
        else
            granted = 0;
        return granted;
    };
    // Polls may come late by the budget at most, and always right after a candidate.
    int lastPoll = size - 2;
    // In 64 bits because the huge budget is INT32_MAX and allowed + 1 would overflow 32. Starting
    // at 0, with lastPoll one above the first offset, it demands a poll right at size - 3.
    std::int64_t allowed = 0;
    bool pollsInTime = true;
    // A copy of the chosen budget, taken before fast.budget is replaced by the wrapper; calling
    // fast.budget from within the wrapper would recurse without end.
    const auto budget = fast.budget;
    fast.budget = [&](std::int32_t offset) {
        // A budget of 7 granted at offset 100 lets 99 to 93 pass, so the next poll is due at 92 at
        // the latest: 100 - 92 = 8 = 7 + 1.
        pollsInTime = pollsInTime && lastPoll - offset <= allowed + 1;
        lastPoll = offset;
        allowed = budget(offset);
        return std::int32_t(allowed);
    };
    const ScanEnd fastEnd = scan(fast);

    QCOMPARE(endName(fastEnd), endName(exactEnd));
    QVERIFY(pollsInTime);
    if (cancelAt < 0) {
        QCOMPARE(fast.candidates, exact.candidates);
        // Must hold for huge budgets as well, so percentages have to be reported for stretches
        // that go by without a poll.
        QCOMPARE(fast.percentages, distinct(exact.percentages));
    } else {
        // A later poll takes the waiting cancel request: at most one more candidate comes first.
        QCOMPARE(fast.candidates.mid(0, exact.candidates.size()), exact.candidates);
        // The extra candidate can only be one, because the poll right after it is already at or
        // below the cancel offset and ends the scan.
        QVERIFY(fast.candidates.size() <= exact.candidates.size() + 1);
        QCOMPARE(fast.percentages.mid(0, distinct(exact.percentages).size()), distinct(exact.percentages));
    }
    // Each candidate must be followed at once by a poll at its own offset, whatever budget is
    // left. value() gives an empty string past the end, so a candidate as last event fails the
    // comparison instead of reading out of range.
    for (int k = 0; k < fast.events.size(); ++k) {
        if (fast.events[k].startsWith('c'))
            QCOMPARE(fast.events.value(k + 1), "p" + fast.events[k].mid(1));
    }
    if (budgets == "huge" && accept < 0 && cancelAt < 0) {
        // The first offset, each candidate and offset 1: nothing else needs a poll.
        QCOMPARE(fast.events.filter(QRegularExpression("^p")).size(),
            std::min<qsizetype>(size - 3, fast.candidates.size() + 2));
    }
    if (budgets == "none" || budgets == "7") {
        // Small budgets leave the polls where they were, minus the skipped ones.
        QVERIFY(fast.events.size() <= exact.events.size());
    }
}

void tst_RecordScan::pairSearchesAgree_data()
{
    QTest::addColumn<PairSearch>("search");
    QTest::addColumn<int>("values"); // other bytes drawn from 0 .. values-1
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("third");
    QTest::addColumn<bool>("oneMatch"); // the keys only at one planted offset

    for (const PairSearch search : AllPairSearches) {
        // Plain is what the others are compared with, so a row for it would only compare it with
        // itself.
        if (search == PairSearch::Plain)
            continue;
        const char* name = searchName(search);
        QTest::addRow("%s, one match", name) << search << 256 << 0x11 << 0x22 << true;
        QTest::addRow("%s, one match, both keys the same", name) << search << 256 << 0x7E << 0x7E << true;
        // Bytes of 0x80 and above turn negative when taken as signed, so these keys catch a
        // comparison that mixes signed and unsigned.
        QTest::addRow("%s, one match, keys with the high bit", name) << search << 256 << 0x80 << 0xFF << true;
        // Bytes are 0, 1 or 2, so about one offset in nine matches and the search has to choose
        // the highest of many.
        QTest::addRow("%s, dense matches", name) << search << 3 << 1 << 2 << false;
        // Bytes stay below 4 and the key is 9, so each search must come back empty.
        QTest::addRow("%s, no match at all", name) << search << 4 << 9 << 9 << false;
    }
}

void tst_RecordScan::pairSearchesAgree()
{
    QFETCH(PairSearch, search);
    QFETCH(int, values);
    QFETCH(int, first);
    QFETCH(int, third);
    QFETCH(bool, oneMatch);
    SKIP_UNLESS_RUNS(search);

    // Every start of the block against the vector width; every window around the planted offset.
    constexpr int size = 600;
    constexpr int planted = 300;
    // 64 spare bytes keep the highest read inside at any shift: 63 + 560 + 2 = 625, below 664.
    std::vector<std::uint8_t> storage(size + 64);
    std::mt19937 random(values * 7 + first);
    for (auto& byte : storage) {
        // Draws again while the filler equals a key, so the planted pair is the only match. This
        // ends only if values leaves bytes other than the two keys.
        do
            byte = std::uint8_t(random() % std::uint32_t(values));
        while (oneMatch && (byte == first || byte == third));
    }
    const auto f = std::uint8_t(first);
    const auto t = std::uint8_t(third);
    for (int shift = 0; shift < 64; ++shift) {
        std::uint8_t* bytes = storage.data() + shift;
        // Put back at the end of each round. The next shift moves the planted offset up by one,
        // and a pair left behind would be a second match just below it.
        const std::uint8_t before[2] = { bytes[planted], bytes[planted + 2] };
        if (oneMatch) {
            bytes[planted] = f;
            bytes[planted + 2] = t;
        }
        // The windows end from two below the planted offset to 260 above it and start from 40
        // below to one above, so the pair falls inside, on an edge or outside. Some have low above
        // high, an empty range.
        for (int high = planted - 2; high <= planted + 260; ++high) {
            for (int low = planted - 40; low <= planted + 1; ++low) {
                const std::int32_t expected = FindLastPair(bytes, low, high, f, t, PairSearch::Plain);
                if (FindLastPair(bytes, low, high, f, t, search) != expected)
                    QFAIL(qPrintable(QStringLiteral("shift %1, offsets %2 to %3: %4 expected")
                                         .arg(shift)
                                         .arg(low)
                                         .arg(high)
                                         .arg(expected)));
            }
            if (FindLastPair(bytes, 0, high, f, t, search)
                != FindLastPair(bytes, 0, high, f, t, PairSearch::Plain))
                QFAIL(qPrintable(QStringLiteral("shift %1, offsets 0 to %2").arg(shift).arg(high)));
        }
        bytes[planted] = before[0];
        bytes[planted + 2] = before[1];
    }
}

void tst_RecordScan::pairSearchFindsPlanted_data()
{
    QTest::addColumn<PairSearch>("search");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::addColumn<QList<int>>("pairs"); // offsets j with the first key at j, the third at j + 2
    QTest::addColumn<QList<int>>("firsts"); // the first key alone
    QTest::addColumn<QList<int>>("thirds"); // the third key alone
    QTest::addColumn<int>("expected");

    const QList<int> none;
    for (const PairSearch search : AllPairSearches) {
        const char* name = searchName(search);
        // Adds the row with its search already filled in; each use streams the other six columns.
        // The return type is spelled out because a deduced one would drop the reference.
        const auto row
            = [&](const char* what) -> QTestData& { return QTest::addRow("%s, %s", name, what) << search; };
        row("at the very top") << 0 << 2999 << QList<int> { 2999 } << none << none << 2999;
        row("at the very bottom") << 0 << 2999 << QList<int> { 0 } << none << none << 0;
        row("top and bottom: the top one") << 0 << 2999 << QList<int> { 0, 2999 } << none << none << 2999;
        row("one just below the top") << 0 << 2999 << QList<int> { 2998 } << none << none << 2998;
        row("one above another a block away: the upper one")
            << 0 << 2999 << QList<int> { 1000, 1512 } << none << none << 1512;
        row("none at all") << 0 << 2999 << none << none << none << -1;
        // None of these offsets has the third key two above it. 3001 is high + 2, the last byte
        // that a search up to 2999 needs.
        row("only first keys") << 0 << 2999 << none << QList<int> { 0, 1, 700, 2999, 3000, 3001 } << none
                               << -1;
        row("only third keys") << 0 << 2999 << none << none << QList<int> { 0, 1, 2, 700, 3001 } << -1;
        row("the third key one above, not two")
            << 0 << 2999 << none << QList<int> { 1500 } << QList<int> { 1501 } << -1;
        row("the third key three above, not two")
            << 0 << 2999 << none << QList<int> { 1500 } << QList<int> { 1503 } << -1;
        row("the third key two below")
            << 0 << 2999 << none << QList<int> { 1502 } << QList<int> { 1500 } << -1;
        row("just below low: outside") << 100 << 2999 << QList<int> { 99 } << none << none << -1;
        row("at low and just below: low") << 100 << 2999 << QList<int> { 99, 100 } << none << none << 100;
        // Byte 3001 belongs to offset 2999, which lacks the first key, and offset 3000 lies above
        // the range.
        row("first key at high + 1, third at high + 2: outside")
            << 0 << 2999 << none << QList<int> { 3000 } << QList<int> { 3001 } << -1;
        // The third keys of 1022 and 1086 fall on 1024 and 1088, both multiples of 64, so a pair's
        // two bytes lie in different 64-byte blocks.
        row("across each 64-byte line below the top")
            << 0 << 2999 << QList<int> { 1022, 1023, 1086, 1087 } << none << none << 1087;
        row("one offset") << 1000 << 1000 << QList<int> { 1000 } << none << none << 1000;
        row("two offsets, the lower") << 1000 << 1001 << QList<int> { 1000 } << none << none << 1000;
        row("one vector's offsets, the lowest")
            << 1000 << 1063 << QList<int> { 1000 } << none << none << 1000;
        row("one offset more than a vector, the lowest")
            << 1000 << 1064 << QList<int> { 1000 } << none << none << 1000;
        // The third keys, at 1000 and 1001, are inside the range but their first keys are not, so
        // neither pair counts.
        row("a short range with none") << 1000 << 1040 << QList<int> { 998, 999 } << none << none << -1;
    }
}

void tst_RecordScan::pairSearchFindsPlanted()
{
    QFETCH(PairSearch, search);
    QFETCH(int, low);
    QFETCH(int, high);
    QFETCH(QList<int>, pairs);
    QFETCH(QList<int>, firsts);
    QFETCH(QList<int>, thirds);
    QFETCH(int, expected);
    SKIP_UNLESS_RUNS(search);

    // Every start against the widest vector; the storage ends right after bytes[high + 2].
    for (int shift = 0; shift < 64; ++shift) {
        std::vector<std::uint8_t> storage(std::size_t(shift + high + 3), 0);
        std::uint8_t* bytes = storage.data() + shift;
        for (int at : pairs) {
            bytes[at] = maxHpKey;
            bytes[at + 2] = hpKey;
        }
        for (int at : firsts)
            bytes[at] = maxHpKey;
        for (int at : thirds)
            bytes[at] = hpKey;
        // The plain way is checked against the written-out answer too, because pairSearchesAgree
        // takes its results as correct.
        QCOMPARE(FindLastPair(bytes, low, high, maxHpKey, hpKey, PairSearch::Plain), expected);
        const std::int32_t found = FindLastPair(bytes, low, high, maxHpKey, hpKey, search);
        if (found != expected)
            QFAIL(qPrintable(QStringLiteral("shift %1: %2 found").arg(shift).arg(found)));
    }
}

void tst_RecordScan::pairSearchAtEveryOffset_data()
{
    QTest::addColumn<PairSearch>("search");
    QTest::addColumn<bool>("run"); // equal keys on every byte from low to the pair: matches all the way down

    for (const PairSearch search : AllPairSearches) {
        if (search == PairSearch::Plain)
            continue;
        QTest::addRow("%s, one pair", searchName(search)) << search << false;
        QTest::addRow("%s, a run of matches below the top one", searchName(search)) << search << true;
    }
}

void tst_RecordScan::pairSearchAtEveryOffset()
{
    QFETCH(PairSearch, search);
    QFETCH(bool, run);
    SKIP_UNLESS_RUNS(search);

    // Ranges around each vector and block size; one match moved through every offset from two
    // below low to high, so it crosses every vector and block boundary at every alignment.
    const std::uint8_t third = run ? maxHpKey : hpKey;
    constexpr int low = 5;
    for (const int length : { 1, 2, 3, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 255, 256, 257, 511,
             512, 513, 1023, 1024, 1025, 1500 }) {
        const int high = low + length - 1;
        for (int shift = 0; shift < 64; ++shift) {
            std::vector<std::uint8_t> storage(std::size_t(shift + high + 3), 0);
            std::uint8_t* bytes = storage.data() + shift;
            // A pair at 3 or 4 has its third key at 5 or 6, inside the range from 5, yet must not
            // be found because its first key is below low.
            for (int at = low - 2; at <= high; ++at) {
                if (run) {
                    // Clears the run of the round before, so the new one keeps its length: 43 key
                    // bytes from at - 40 to at + 2, which match at 41 offsets with at the highest.
                    // Near the start it is cut off at 0.
                    std::fill(bytes, bytes + at + 3, std::uint8_t(0));
                    std::fill(bytes + std::max(at - 40, 0), bytes + at + 3, maxHpKey);
                } else {
                    bytes[at] = maxHpKey;
                    bytes[at + 2] = third;
                }
                const std::int32_t expected = at >= low ? at : -1;
                const std::int32_t found = FindLastPair(bytes, low, high, maxHpKey, third, search);
                if (found != expected)
                    QFAIL(qPrintable(QStringLiteral("offsets %1 to %2, shift %3, match at %4: %5 found")
                                         .arg(low)
                                         .arg(high)
                                         .arg(shift)
                                         .arg(at)
                                         .arg(found)));
                // Takes the pair out again so that the next round holds a single one. The run rows
                // clear the storage themselves.
                if (!run) {
                    bytes[at] = 0;
                    bytes[at + 2] = 0;
                }
            }
        }
    }
}

// Works out the best way this processor can run and expects the library to choose that one and to
// report it and the simpler ones as runnable. On other compilers or processors the expected way
// stays Plain.
void tst_RecordScan::chosenWay()
{
    // Asked of the processor here by its own bits, not by the library's test.
    PairSearch expected = PairSearch::Plain;
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid(1, a, b, c, d);
    if (d & (1u << 26))
        expected = PairSearch::Sse2;
    // AVX2 also needs the system to keep the wide registers (OSXSAVE, then XCR0's SSE and AVX
    // state).
    unsigned xcr0 = 0;
    // Bit 27 has to be checked first: xgetbv is an invalid instruction while the system has not
    // enabled it. If either bit is missing, xcr0 stays 0 and AVX2 is ruled out.
    if ((c & (1u << 27)) && (c & (1u << 28))) {
        unsigned high = 0;
        asm volatile("xgetbv" : "=a"(xcr0), "=d"(high) : "c"(0));
    }
    const bool wideKept = (xcr0 & 0x06) == 0x06;
    // Leaf 7 holds the AVX2 bit but is meaningful only if the processor reports at least that many
    // leaves.
    if (wideKept && __get_cpuid_max(0, nullptr) >= 7) {
        __cpuid_count(7, 0, a, b, c, d);
        if (b & (1u << 5))
            expected = PairSearch::Avx2;
    }
#endif
    QCOMPARE(searchName(BestPairSearch()), searchName(expected));
    // Relies on the enum's order running from Plain through Sse2 to Avx2, so each way up to the
    // expected one must run and those after it must not.
    for (const PairSearch search : AllPairSearches)
        QCOMPARE(PairSearchRuns(search), search <= expected);
}

// Runs without an application object, as neither the scan nor the recorder's hooks need an event
// loop.
QTEST_APPLESS_MAIN(tst_RecordScan)
#include "tst_recordscan.moc"

namespace {

// The HP the unit had in the earlier save: less than now, the same maximum.
constexpr std::uint8_t earlierHpKey = 0x0F;

std::vector<std::uint8_t> earlierWith(int size, const QList<int>& planted)
{
    std::vector<std::uint8_t> earlier(size, 0);
    for (int at : planted) {
        earlier[at] = maxHpKey;
        earlier[at + 2] = earlierHpKey;
    }
    return earlier;
}

} // namespace

// A candidate is kept only if the earlier save holds the earlier keys at the very same offset and
// has room there for the whole record.
void tst_RecordScan::narrowedByEarlierSave_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("now"); // records with the current keys
    QTest::addColumn<int>("earlierSize");
    QTest::addColumn<QList<int>>("before"); // records with the earlier keys in the earlier save
    QTest::addColumn<QList<int>>("shared"); // records with the current keys in the earlier save
    QTest::addColumn<QList<int>>("expected");

    using L = QList<int>;
    QTest::newRow("same offsets") << 100 << L { 70, 40, 20 } << 100 << L { 70, 40, 20 } << L {}
                                  << L { 70, 40, 20 };
    // All four offsets match the current keys, but only 40 held the earlier HP before; the other
    // three already had today's value and drop out.
    QTest::newRow("equal units, one of them changed")
        << 100 << L { 80, 60, 40, 20 } << 100 << L { 40 } << L { 80, 60, 20 } << L { 40 };
    QTest::newRow("the unit moved by one byte") << 100 << L { 40 } << 100 << L { 41 } << L {} << L {};
    QTest::newRow("the unit moved by a record") << 100 << L { 53 } << 100 << L { 40 } << L {} << L {};
    QTest::newRow("unchanged units are not kept")
        << 100 << L { 60, 40 } << 100 << L {} << L { 60, 40 } << L {};
    QTest::newRow("earlier save shorter: a record past its end")
        << 100 << L { 60, 20 } << 72 << L { 20 } << L {} << L { 20 };
    // A record at 60 covers bytes 60 to 72, so 73 bytes are just enough to hold it.
    QTest::newRow("earlier save shorter: a record ending at its end")
        << 100 << L { 60, 20 } << 73 << L { 60, 20 } << L {} << L { 60, 20 };
    // The earlier records at 150 and 300 lie beyond the 80 bytes of the current image and have no
    // effect.
    QTest::newRow("earlier save longer") << 80 << L { 30 } << 400 << L { 30, 150, 300 } << L {} << L { 30 };
    QTest::newRow("empty earlier save") << 100 << L { 40 } << 0 << L {} << L {} << L {};
    QTest::newRow("offset 1 kept") << 40 << L { 1 } << 40 << L { 1 } << L {} << L { 1 };
}

void tst_RecordScan::narrowedByEarlierSave()
{
    QFETCH(int, size);
    QFETCH(QList<int>, now);
    QFETCH(int, earlierSize);
    QFETCH(QList<int>, before);
    QFETCH(QList<int>, shared);
    QFETCH(QList<int>, expected);

    std::vector<std::uint8_t> earlier = earlierWith(earlierSize, before);
    // These bytes equal the current ones, so the unit did not change between the saves. Its HP
    // byte is not the earlier key, and the offset must be dropped.
    for (int at : shared) {
        earlier[at] = maxHpKey;
        earlier[at + 2] = hpKey;
    }
    const Narrowing narrowing { earlier, earlierHpKey, maxHpKey };
    const std::vector<std::uint8_t> original = earlier;

    // The exact sequence, and each way with the budget that lets whole stretches go by silently.
    Recorder exact;
    std::vector<std::uint8_t> image = imageWith(size, now);
    QCOMPARE(
        endName(RecordScan(image, hpKey, maxHpKey, exact.flags, exact.hooks(), &narrowing)), "exhausted");
    QCOMPARE(exact.candidates, expected);
    // Every offset still polled and counted: a dropped candidate is examined like any other offset.
    QCOMPARE(exact.events.filter(QRegularExpression("^p")).size(), std::max(size - 3, 0));
    // With an unlimited budget the scan can pass over dropped offsets in bulk, so candidates and
    // percentages are compared with those of the scan that polled everywhere.
    for (const PairSearch search : AllPairSearches) {
        if (!PairSearchRuns(search))
            continue;
        Recorder fast;
        fast.onChange = true;
        fast.budget = [](std::int32_t) { return INT32_MAX; };
        QCOMPARE(endName(RecordScan(image, hpKey, maxHpKey, fast.flags, fast.hooks(), search, &narrowing)),
            "exhausted");
        QCOMPARE(fast.candidates, expected);
        QCOMPARE(fast.percentages, distinct(exact.percentages));
    }
    QVERIFY(earlier == original);
}

// Without narrowing, more than a million offsets would be handed over, each with a poll of its
// own. The dropped ones must cost neither a hook call nor a poll.
void tst_RecordScan::droppedCandidatesCostNoPoll()
{
    // Every offset of the image is a pair of the keys (0 and 0), and the earlier save holds one.
    constexpr int size = 1 << 20;
    constexpr int kept = 500'000;
    std::vector<std::uint8_t> image(size, 0);
    // Filled with a byte that is not the key, so the two zeros planted next form the only pair in
    // the earlier save.
    std::vector<std::uint8_t> earlier(size, 0xFF);
    earlier[kept] = 0;
    earlier[kept + 2] = 0;
    const Narrowing narrowing { earlier, 0, 0 };
    for (const PairSearch search : AllPairSearches) {
        if (!PairSearchRuns(search))
            continue;
        Recorder fast;
        fast.onChange = true;
        fast.budget = [](std::int32_t) { return INT32_MAX; };
        RecordScan(image, 0, 0, fast.flags, fast.hooks(), search, &narrowing);
        QCOMPARE(fast.candidates, QList<int> { kept });
        // The first offset, the one candidate and offset 1.
        QCOMPARE(fast.events.filter(QRegularExpression("^p")),
            QStringList({ QStringLiteral("p%1").arg(size - 3), QStringLiteral("p%1").arg(kept), "p1" }));
    }
}
