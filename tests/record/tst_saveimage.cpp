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
};

void tst_SaveImage::sizeRefused_data()
{
    QTest::addColumn<qint64>("size");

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

QTEST_APPLESS_MAIN(tst_SaveImage)
#include "tst_saveimage.moc"
