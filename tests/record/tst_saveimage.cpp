/*
 * Checks an image that owns one block of bytes and hands them out only after a read has delivered
 * exactly its size. The size is checked first, then the block is taken from a source, then a full
 * read marks it as readable. Asking for the bytes or scanning the image before that must throw
 * EReadError. The last test swaps in a source that logs to a shared ledger, to show that the block
 * is taken once and given back once.
 */
#include "record/record_scan.h"
#include "record/save_image.h"

#include <QTest>

class tst_SaveImage : public QObject {
    Q_OBJECT

private slots:
    void sizeRefused_data();
    void sizeRefused();
    void filledByOneRead_data();
    void filledByOneRead();
    void shortReadRefused_data();
    void shortReadRefused();
    void blockFromItsSource_data();
    void blockFromItsSource();
};

namespace {

// A source that writes down what it was asked.
struct Ledger {
    std::vector<std::size_t> taken;
    std::vector<std::pair<std::uint8_t*, std::size_t>> given;
    std::uint8_t* last = nullptr;
    bool refuse = false;
};
Ledger ledger;

const BlockSource ledgerBlocks = {
    [](std::size_t size) -> std::uint8_t* {
        ledger.taken.push_back(size);
        // The ledger notes the size asked for, while the block is one byte longer, so a request
        // for 0 still gets a byte of its own. Null stands for a failed allocation, which the image
        // must report as EOutOfMemory.
        return ledger.last = ledger.refuse ? nullptr : new std::uint8_t[size + 1];
    },
    [](std::uint8_t* block, std::size_t size) {
        ledger.given.emplace_back(block, size);
        delete[] block;
    },
};

} // namespace

void tst_SaveImage::sizeRefused_data()
{
    QTest::addColumn<qint64>("size");

    // The cast comes before the addition, so the sum 2147483648 is formed in 64 bits instead of
    // overflowing an int.
    QTest::newRow("2 GiB") << qint64(INT32_MAX) + 1;
    QTest::newRow("4 GiB") << (qint64(4) << 30);
    QTest::newRow("-1") << qint64(-1);
    QTest::newRow("most negative") << qint64(INT64_MIN);
}

void tst_SaveImage::sizeRefused()
{
    QFETCH(qint64, size);

    // Refused before anything is allocated, so these sizes cost nothing.
    QVERIFY_THROWS_EXCEPTION(EImageSizeError, SaveImage { size });
    try {
        SaveImage image(size);
    } catch (const Exception& failure) {
        QVERIFY(!std::string(failure.what()).empty());
    }
}

void tst_SaveImage::filledByOneRead_data()
{
    QTest::addColumn<int>("size");

    QTest::newRow("empty") << 0;
    QTest::newRow("one byte") << 1;
    QTest::newRow("a record") << 13;
    QTest::newRow("64 KiB") << 65536;
}

void tst_SaveImage::filledByOneRead()
{
    QFETCH(int, size);

    SaveImage image(size);
    QCOMPARE(image.Size(), size);
    QVERIFY(!image.Filled());
    QVERIFY_THROWS_EXCEPTION(EReadError, image.Bytes());

    image.FillFrom([](std::uint8_t* block, std::int32_t count) {
        std::memset(block, 0xA5, std::size_t(count));
        return qint64(count);
    });
    QVERIFY(image.Filled());
    const auto bytes = image.Bytes();
    QCOMPARE(qsizetype(bytes.size()), size);
    QCOMPARE(std::count(bytes.begin(), bytes.end(), 0xA5), size);
}

void tst_SaveImage::shortReadRefused_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<qint64>("delivered");

    QTest::newRow("one byte short") << 100 << qint64(99);
    QTest::newRow("nothing") << 100 << qint64(0);
    QTest::newRow("read failed") << 100 << qint64(-1);
    QTest::newRow("more than asked") << 100 << qint64(101);
    // With size 0 a count of 0 is a full read, so only the -1 tells a failed one apart.
    QTest::newRow("empty file, failed read") << 0 << qint64(-1);
}

void tst_SaveImage::shortReadRefused()
{
    QFETCH(int, size);
    QFETCH(qint64, delivered);

    SaveImage image(size);
    QVERIFY_THROWS_EXCEPTION(EReadError, image.Fill(delivered));
    QVERIFY(!image.Filled());
    // Neither scanned nor handed out for the write-back.
    QVERIFY_THROWS_EXCEPTION(EReadError, image.Bytes());
    RunFlags flags;
    bool called = false;
    ScanHooks hooks;
    // The hook only notes that it ran: the scan must refuse an unfilled image before its first
    // poll.
    hooks.poll = [&](std::int32_t) {
        called = true;
        return 0;
    };
    QVERIFY_THROWS_EXCEPTION(EReadError, RecordScan(image, 0, 0, flags, hooks));
    QVERIFY(!called);

    // A full read afterwards still fills it.
    image.Fill(size);
    QVERIFY(image.Filled());
}

void tst_SaveImage::blockFromItsSource_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("refuse");

    QTest::newRow("empty") << 0 << false;
    QTest::newRow("a save") << 327'000 << false;
    QTest::newRow("refused: out of memory") << 327'000 << true;
}

void tst_SaveImage::blockFromItsSource()
{
    QFETCH(int, size);
    QFETCH(bool, refuse);
    // The ledger outlives a row, so entries from the row before would spoil the counts below.
    ledger = {};
    ledger.refuse = refuse;

    if (refuse) {
        QVERIFY_THROWS_EXCEPTION(EOutOfMemory, SaveImage(size, ledgerBlocks));
        QCOMPARE(ledger.taken, std::vector<std::size_t> { std::size_t(size) });
        QVERIFY(ledger.given.empty());
        return;
    }
    {
        // The inner scope ends the image's life before the checks below, so the ledger then holds
        // what its destructor gave back.
        SaveImage image(size, ledgerBlocks);
        QCOMPARE(image.Block(), ledger.last);
        QVERIFY(ledger.given.empty());
    }
    // One block of exactly the size, given back once, whole, when the image goes.
    QCOMPARE(ledger.taken, std::vector<std::size_t> { std::size_t(size) });
    QCOMPARE(ledger.given.size(), std::size_t(1));
    QCOMPARE(ledger.given[0].first, ledger.last);
    QCOMPARE(ledger.given[0].second, std::size_t(size));
}

QTEST_APPLESS_MAIN(tst_SaveImage)
#include "tst_saveimage.moc"
