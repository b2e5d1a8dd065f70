/*
 * Checks reading and writing a 13-byte record inside a byte image, both as numbers and as seven
 * texts. Its bytes are two little-endian words, then five single bytes with a reserved byte after
 * each of the first four. The texts start with Hp although MaxHp comes first in the bytes, so a
 * change of either order breaks the expected values here. A store converts and writes field by
 * field, which means that a bad text leaves the earlier fields changed, while a bad offset or an
 * unfilled image is refused before the bytes change.
 */
#include "record/save_image.h"
#include "record/stat_record.h"

#include <QTest>

namespace {

// fromHex skips the blanks, so they serve only to set the fields apart in the tables.
std::vector<std::uint8_t> bytes(const QByteArray& hex)
{
    const QByteArray raw = QByteArray::fromHex(hex);
    return { raw.begin(), raw.end() };
}

StatTexts texts(const QStringList& list)
{
    StatTexts result;
    for (int k = 0; k < 7; ++k)
        result[k] = list.at(k).toStdString();
    return result;
}

QStringList list(const StatTexts& texts)
{
    QStringList result;
    for (const std::string& text : texts)
        result << QString::fromStdString(text);
    return result;
}

// The record of the game's own example, with the reserved 77s.
const QByteArray example = "2C01 6400 0A 77 0B 77 0C 77 0D 77 03";

} // namespace

class tst_StatRecord : public QObject {
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void readOutsideImage_data();
    void readOutsideImage();
    void textToField_data();
    void textToField();
    void textToFieldFails_data();
    void textToFieldFails();
    void store_data();
    void store();
    void storeFailsPartway_data();
    void storeFailsPartway();
    void unfilledImageRefused();
};

void tst_StatRecord::read_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("example") << example << 0 << QStringList { "100", "300", "10", "11", "12", "13", "3" };
    // 3 + 13 = 16 bytes, so the record ends right at the image's end, and its words start at odd
    // offsets.
    QTest::newRow("unaligned, last possible offset")
        << "AA BB CC" + example << 3 << QStringList { "100", "300", "10", "11", "12", "13", "3" };
    QTest::newRow("all zero") << QByteArray("00000000 00 00 00 00 00 00 00 00 00") << 0
                              << QStringList { "0", "0", "0", "0", "0", "0", "0" };
    QTest::newRow("largest values, unsigned")
        << QByteArray("FFFF FFFF FF 00 FF 00 FF 00 FF 00 FF") << 0
        << QStringList { "65535", "65535", "255", "255", "255", "255", "255" };
    // 3412 is 0x1234 = 4660 and sits first, yet it shows up as the second text, MaxHp.
    QTest::newRow("little-endian words") << QByteArray("3412 0100 00 00 00 00 00 00 00 00 00") << 0
                                         << QStringList { "1", "4660", "0", "0", "0", "0", "0" };
}

void tst_StatRecord::read()
{
    QFETCH(QByteArray, image);
    QFETCH(int, offset);
    QFETCH(QStringList, texts);

    const auto data = bytes(image);
    QCOMPARE(list(StatRecordTexts(data, offset)), texts);
    const StatRecord record = ReadStatRecord(data, offset);
    QCOMPARE(QString::number(record.Hp), texts[0]);
    QCOMPARE(QString::number(record.MaxHp), texts[1]);
    QCOMPARE(QString::number(record.Move), texts[6]);
}

void tst_StatRecord::readOutsideImage_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<qint64>("offset");

    QTest::newRow("negative") << 20 << qint64(-1);
    // 20 - 13 = 7 is the last offset that fits; from 8 the record would need 21 bytes.
    QTest::newRow("one past the last record") << 20 << qint64(8);
    QTest::newRow("image shorter than a record") << 12 << qint64(0);
    QTest::newRow("empty image") << 0 << qint64(0);
    // Adding 13 to this offset passes the signed 32-bit range, so the check must not wrap round to
    // a small number.
    QTest::newRow("far beyond") << 20 << qint64(INT32_MAX);
}

void tst_StatRecord::readOutsideImage()
{
    QFETCH(int, size);
    QFETCH(qint64, offset);

    std::vector<std::uint8_t> data(size, 0x5A);
    const auto before = data;
    QVERIFY_THROWS_EXCEPTION(ERangeError, ReadStatRecord(data, offset));
    QVERIFY_THROWS_EXCEPTION(ERangeError, StatRecordTexts(data, offset));
    QVERIFY_THROWS_EXCEPTION(
        ERangeError, StoreStatRecordTexts(data, offset, { "1", "1", "1", "1", "1", "1", "1" }));
    QVERIFY(data == before);
}

void tst_StatRecord::textToField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("word");
    QTest::addColumn<int>("byte");

    QTest::newRow("plain") << "42" << 42 << 42;
    QTest::newRow("leading blank") << " 42" << 42 << 42;
    QTest::newRow("trailing blank") << "42 " << 42 << 42;
    QTest::newRow("mask blanks both sides") << " 7 " << 7 << 7;
    QTest::newRow("tab and newline") << "\t9\n" << 9 << 9;
    QTest::newRow("zero") << "0" << 0 << 0;
    QTest::newRow("leading zeros") << "007" << 7 << 7;
    // 300 - 256 = 44: the byte keeps the low eight bits, as 999 - 3 * 256 = 231 does below.
    QTest::newRow("300 wraps in a byte") << "300" << 300 << 44;
    QTest::newRow("999") << "999" << 999 << 231;
    QTest::newRow("256") << "256" << 256 << 0;
    QTest::newRow("65536 wraps in a word") << "65536" << 0 << 0;
    QTest::newRow("negative keeps low bits") << "-1" << 65535 << 255;
}

void tst_StatRecord::textToField()
{
    QFETCH(QString, text);
    QFETCH(int, word);
    QFETCH(int, byte);

    QCOMPARE(int(TextToWord(text.toStdString())), word);
    QCOMPARE(int(TextToByte(text.toStdString())), byte);
}

void tst_StatRecord::textToFieldFails_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << "";
    QTest::newRow("three mask blanks") << "   ";
    QTest::newRow("blank between digits") << "4 2";
    QTest::newRow("letter") << "4a";
    // This is 2 to the power of 32. While 65536 is cut down to 0 for a word, a number this large
    // is an error instead.
    QTest::newRow("beyond 32 bits") << "4294967296";
}

void tst_StatRecord::textToFieldFails()
{
    QFETCH(QString, text);

    QVERIFY_THROWS_EXCEPTION(EConvertError, TextToWord(text.toStdString()));
    QVERIFY_THROWS_EXCEPTION(EConvertError, TextToByte(text.toStdString()));
}

void tst_StatRecord::store_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("unchanged") << QStringList { "100", "300", "10", "11", "12", "13", "3" } << example;
    QTest::newRow("300 into IMPACT stores 2C") << QStringList { "100", "300", "10", "300", "12", "13", "3" }
                                               << QByteArray("2C01 6400 0A 77 2C 77 0C 77 0D 77 03");
    // 999 is 0x03E7 and lands in the second word as E703; 256 leaves 00 in its byte, and the 77s
    // stay.
    QTest::newRow("every field, mask blanks") << QStringList { "999", "  1", "99 ", "256", " 0 ", "255",
        "16" } << QByteArray("0100 E703 63 77 00 77 00 77 FF 77 10");
}

void tst_StatRecord::store()
{
    QFETCH(QStringList, texts);
    QFETCH(QByteArray, expected);

    // Surrounded by bytes that must stay.
    auto data = bytes("EEEE" + example + "DDDD");
    // Offset 2 steps over the leading guard bytes. The :: is needed because the fetched variable
    // hides the function of that name.
    StoreStatRecordTexts(data, 2, ::texts(texts));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(data.data()), int(data.size())).toHex(),
        ("EEEE" + expected.replace(" ", "") + "DDDD").toLower());
}

void tst_StatRecord::storeFailsPartway_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("Hp fails: nothing stored") << QStringList { "", "1", "2", "3", "4", "5", "6" } << example;
    // 500 is 0x01F4 and 600 is 0x0258; both words are in place before the blank inside "4 2" stops
    // the store.
    QTest::newRow("Beam fails: new Hp and MaxHp only") << QStringList { "500", "600", "4 2", "3", "4", "5",
        "6" } << QByteArray("5802 F401 0A 77 0B 77 0C 77 0D 77 03");
    // Fields are written in the order of the texts, so six are already stored when the last one
    // fails, and Move keeps its 03.
    QTest::newRow("Move fails: all but Move") << QStringList { "1", "2", "3", "4", "5", "6", "x" }
                                              << QByteArray("0200 0100 03 77 04 77 05 77 06 77 03");
}

void tst_StatRecord::storeFailsPartway()
{
    QFETCH(QStringList, texts);
    QFETCH(QByteArray, expected);

    auto data = bytes(example);
    QVERIFY_THROWS_EXCEPTION(EConvertError, StoreStatRecordTexts(data, 0, ::texts(texts)));
    QVERIFY(data == bytes(expected));
}

void tst_StatRecord::unfilledImageRefused()
{
    SaveImage image(13);
    // Writing into the block does not count as a read; only Fill with the full size opens the
    // image.
    std::memset(image.Block(), 0, 13);
    QVERIFY_THROWS_EXCEPTION(EReadError, ReadStatRecord(image, 0));
    QVERIFY_THROWS_EXCEPTION(
        EReadError, StoreStatRecordTexts(image, 0, { "1", "1", "1", "1", "1", "1", "1" }));
    image.Fill(13);
    QCOMPARE(ReadStatRecord(image, 0), StatRecord {});
    StoreStatRecordTexts(image, 0, { "1", "2", "3", "4", "5", "6", "7" });
    // The numbers run in byte order, MaxHp before Hp, hence 2, 1 for the texts 1, 2.
    QCOMPARE(ReadStatRecord(image, 0), (StatRecord { 2, 1, 3, 4, 5, 6, 7 }));
}

QTEST_APPLESS_MAIN(tst_StatRecord)
#include "tst_statrecord.moc"
