/*
 * Exercises TRegistry against real hive files: a test puts raw bytes on disk, opens a key, reads
 * or writes integers through it and compares the bytes left behind. Before a test function or data
 * row runs, a fresh temporary settings folder is set up, and the hive path is expected to lie
 * inside it, so no state passes from one row to the next. Comparing whole files rather than single
 * values is what shows that comments, foreign keys, encoding and value order survive a store.
 * Later tests put odd files, locks, other processes and injected faults in the way, and check both
 * the raised message and that the hive is unharmed. Tests that need the fault shim skip themselves
 * in builds without it.
 */
#include "settings/registry.h"
#include "test_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <climits>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Written without the root key and without a leading backslash. Such a path counts from the root
// only while no key is open; with a key open it is relative to that key, which is why some tests
// below put a backslash in front.
const QString key = u"SOFTWARE\\TALQEN\\VELDANOX\\UNIT8"_s;

QByteArray hive(const QByteArray& body)
{
    // The format line is 36 characters plus CR LF, and a blank line follows, so the body starts at
    // byte 40. Line ends are CR LF throughout because the tests compare the file byte by byte.
    return "Windows Registry Editor Version 5.00\r\n\r\n" + body;
}

// A binary value over `lines` continuation lines of `perLine` bytes each.
QByteArray longValue(int lines, int perLine)
{
    // The first and the last line hold one byte each besides the repeated ones: longValue(2, 1)
    // gives 1 + 2 + 1 = 4 bytes. With 25 bytes to a line, a line takes 2 + 75 + 1 + 2 = 80
    // characters, so 32,000 of them come to 2,560,000.
    QByteArray bytes = "\"Blob\"=hex:00,\\\r\n";
    const QByteArray line = "  " + QByteArray("00,").repeated(perLine) + "\\\r\n";
    for (int i = 0; i < lines; ++i)
        bytes += line;
    return bytes + "  00\r\n";
}

// What stands in a place of the settings folder: a folder, a file, a FIFO, a link.
bool makeOddFile(const QString& path, const QString& kind)
{
    const QByteArray at = QFile::encodeName(path);
    // The settings folder may not exist yet, and none of the calls below would create a missing
    // parent. mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    if (kind == u"folder"_s)
        return QDir().mkpath(path);
    // The temporary QFile closes at the end of this statement, which leaves an empty file behind.
    if (kind == u"file"_s)
        return QFile(path).open(QIODevice::WriteOnly);
    if (kind == u"fifo"_s)
        return ::mkfifo(at.constData(), 0644) == 0;
    // mid(5) cuts off "link:". The rest is stored in the link as written, so a relative target
    // counts from the link's own folder: "../outside" in veldanox-edit points to "outside"
    // directly in the config folder. symlink does not ask whether the target exists.
    if (kind.startsWith(u"link:"_s))
        return ::symlink(QFile::encodeName(kind.mid(5)).constData(), at.constData()) == 0;
    // A kind not known here fails the caller's QVERIFY instead of running the row with nothing in
    // the way.
    return false;
}

} // namespace

// Qt Test finds the private slots through the meta-object. A slot ending in _data fills the table
// for the slot named without that ending, which then runs once per row, with init() before it.
class tst_Registry : public QObject {
    Q_OBJECT

private slots:
    void init();
    void hivePathFollowsConfigHome();
    void dwordRoundTrip_data();
    void dwordRoundTrip();
    void readInteger_data();
    void readInteger();
    void readIntegerMissing_data();
    void readIntegerMissing();
    void openKey();
    void writeWithoutKeyRaises();
    void unknownKeysSurviveAStore();
    void severalValuesInOneStore();
    void unchangedValuesAreNotStoredAgain();
    void utf16HiveStaysUtf16();
    void badLineCountsAsMissing_data();
    void badLineCountsAsMissing();
    void emptyHive_data();
    void emptyHive();
    void unparseableHiveIsLeftAsItWas_data();
    void unparseableHiveIsLeftAsItWas();
    void hiveKeepsItsMode_data();
    void hiveKeepsItsMode();
    void unwritableConfig_data();
    void unwritableConfig();
    void readableWithoutTheLock_data();
    void readableWithoutTheLock();
    void lockHeldByAnotherProgram();
    void anotherProgramsStoreIsSeen();
    void storeReadsOnceAndFlushesTheFolder();
    void killedStoresLeaveNothing();

private:
    // Puts exact bytes in place of the hive without going through TRegistry, so that a test also
    // controls malformed input.
    void writeHive(const QByteArray& bytes);
    QByteArray readHive() const;

    // Owns the folder of the running test; replacing it in init() ends the previous one.
    std::unique_ptr<TemporaryConfig> config_;
};

void tst_Registry::init()
{
    // The new folder is constructed before the assignment destroys the old one, so the two exist
    // side by side for a moment.
    config_ = std::make_unique<TemporaryConfig>();
    QVERIFY(config_->isValid());
}

void tst_Registry::writeHive(const QByteArray& bytes)
{
    // Needed because this often runs before any store has had a reason to create the folder, and
    // QFile does not create parents.
    QVERIFY(QDir().mkpath(config_->filePath(u"veldanox-edit"_s)));
    QFile file(TRegistry::HivePath());
    // WriteOnly truncates, so a longer earlier hive leaves no tail. Without the Text flag no line
    // end is translated.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray tst_Registry::readHive() const
{
    // A hive that is missing or cannot be opened gives the same empty array as one of no bytes.
    // Tests that care whether the file exists ask QFile::exists instead.
    QFile file(TRegistry::HivePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void tst_Registry::hivePathFollowsConfigHome()
{
    QCOMPARE(TRegistry::HivePath(), config_->path() + u"/veldanox-edit/HKEY_LOCAL_MACHINE.reg"_s);
}

void tst_Registry::dwordRoundTrip_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("123") << 123 << QByteArray("\"Top\"=dword:0000007b\r\n");
    QTest::newRow("zero") << 0 << QByteArray("\"Top\"=dword:00000000\r\n");
    // Negative numbers are stored as their 32-bit two's complement: 4294967296 - 5000 =
    // 4294962296, which is ffffec78 in hex.
    QTest::newRow("-5000") << -5000 << QByteArray("\"Top\"=dword:ffffec78\r\n");
    QTest::newRow("largest") << INT_MAX << QByteArray("\"Top\"=dword:7fffffff\r\n");
    QTest::newRow("smallest") << INT_MIN << QByteArray("\"Top\"=dword:80000000\r\n");
}

void tst_Registry::dwordRoundTrip()
{
    QFETCH(int, value);
    QFETCH(QByteArray, line);
    {
        // The block ends this object's life before the check, so the second registry below has to
        // get the value from the file and not from anything the first one remembers.
        TRegistry registry;
        QVERIFY(registry.OpenKey(key, true));
        registry.WriteInteger(u"Top"_s, value);
        registry.CloseKey();
    }
    // The empty line at the end belongs to the section made for a new key. The value has to land
    // before it, directly under the key line.
    QCOMPARE(readHive(), hive("[HKEY_LOCAL_MACHINE\\SOFTWARE\\TALQEN\\VELDANOX\\UNIT8]\r\n" + line + "\r\n"));
    TRegistry registry;
    QVERIFY(registry.OpenKey(key, false));
    QCOMPARE(registry.ReadInteger(u"Top"_s), value);
}

void tst_Registry::readInteger_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("dword") << QByteArray("\"Top\"=dword:0000007b") << 123;
    QTest::newRow("upper-case digits") << QByteArray("\"Top\"=dword:FFFFEC78") << -5000;
    // hex(4) spells out the same type as dword: but lists its bytes lowest first, so 7b,00,00,00
    // is 0x0000007b = 123.
    QTest::newRow("REG_DWORD as hex(4)") << QByteArray("\"Top\"=hex(4):7b,00,00,00") << 123;
    QTest::newRow("name in another case") << QByteArray("\"TOP\"=dword:00000001") << 1;
    // The last line of a name wins, so a reader must not stop at the first match. The tests on bad
    // lines build on the same rule.
    QTest::newRow("the later of two") << QByteArray("\"Top\"=dword:00000001\r\n\"Top\"=dword:00000002") << 2;
    // The four bytes are spread as 7b, then 00, then 00,00. A backslash at the end of a line joins
    // the next one, whose leading blanks do not count.
    QTest::newRow("hex(4) over three lines")
        << QByteArray("\"Top\"=hex(4):7b,\\\r\n  00,\\\r\n  00,00") << 123;
    // Read in a blink where a join per line would take minutes.
    QTest::newRow("after a value of 32,000 lines")
        << QByteArray(longValue(32000, 1) + "\"Top\"=dword:0000007b") << 123;
}

void tst_Registry::readInteger()
{
    QFETCH(QByteArray, value);
    QFETCH(int, expected);
    writeHive(hive("[HKEY_LOCAL_MACHINE\\SOFTWARE\\TALQEN\\VELDANOX\\UNIT8]\r\n" + value + "\r\n"));
    TRegistry registry;
    QVERIFY(registry.OpenKey(key, false));
    QCOMPARE(registry.ReadInteger(u"Top"_s), expected);
}

void tst_Registry::readIntegerMissing_data()
{
    QTest::addColumn<QByteArray>("value");
    // The rows show that a value is an integer only if its type is REG_DWORD and it has exactly
    // four bytes. Neither a string of digits nor four plain binary bytes are converted.
    QTest::newRow("no such value") << QByteArray("\"Left\"=dword:0000007b");
    QTest::newRow("string") << QByteArray("\"Top\"=\"123\"");
    QTest::newRow("binary, 4 bytes") << QByteArray("\"Top\"=hex:7b,00,00,00");
    QTest::newRow("qword, 8 bytes") << QByteArray("\"Top\"=hex(b):7b,00,00,00,00,00,00,00");
    QTest::newRow("REG_DWORD of 8 bytes") << QByteArray("\"Top\"=hex(4):7b,00,00,00,00,00,00,00");
    QTest::newRow("REG_DWORD of 2 bytes") << QByteArray("\"Top\"=hex(4):7b,00");
    // The bytes would give 123 if read highest first, but type 5 is not accepted as an integer at
    // all.
    QTest::newRow("big-endian dword") << QByteArray("\"Top\"=hex(5):00,00,00,7b");
    // "@" is the value with the empty name. It must not stand in for a named value that is
    // missing.
    QTest::newRow("default value only") << QByteArray("@=dword:0000007b");
}

void tst_Registry::readIntegerMissing()
{
    QFETCH(QByteArray, value);
    writeHive(hive("[HKEY_LOCAL_MACHINE\\SOFTWARE\\TALQEN\\VELDANOX\\UNIT8]\r\n" + value + "\r\n"));
    TRegistry registry;
    QVERIFY(registry.OpenKey(key, false));
    // A missing value raises rather than returning 0, since 0 is a valid stored number, as the
    // round trip shows.
    QVERIFY_THROWS_EXCEPTION(ERegistryException, registry.ReadInteger(u"Top"_s));
}

void tst_Registry::openKey()
{
    TRegistry registry;
    // Without the create flag a missing hive is simply a key that is not there: the result is
    // false and nothing is raised. Only the read that follows raises.
    QVERIFY(!registry.OpenKey(key, false));
    QVERIFY(!registry.HasCurrentKey());
    QVERIFY(!QFile::exists(TRegistry::HivePath())); // looking creates nothing
    QVERIFY_THROWS_EXCEPTION(ERegistryException, registry.ReadInteger(u"Top"_s));

    // Created at once, before any value is written.
    QVERIFY(registry.OpenKey(key, true));
    QVERIFY(readHive().contains("[HKEY_LOCAL_MACHINE\\SOFTWARE\\TALQEN\\VELDANOX\\UNIT8]\r\n"));
    registry.CloseKey();
    QVERIFY(!registry.HasCurrentKey());

    // CloseKey came before, so this path counts from the root again.
    QVERIFY(registry.OpenKey(u"software\\talqen\\veldanox\\unit8"_s, false)); // keys ignore case
    // The leading backslash makes the path absolute although a key is open. SOFTWARE\TALQEN has no
    // section line of its own in the file; it exists because UNIT8 lies below it.
    QVERIFY(registry.OpenKey(u"\\SOFTWARE\\TALQEN"_s, false)); // a parent exists with its child
    QVERIFY(registry.OpenKey(u"VELDANOX"_s, false)); // relative to the open key
    // The path is reported without the root key and without the leading backslash used to get
    // there.
    QCOMPARE(registry.CurrentPath(), u"SOFTWARE\\TALQEN\\VELDANOX"_s);
    // VELDANOX is open at this point, and the failed call has to drop it. A caller that ignored
    // the false result would otherwise go on writing into the previous key.
    QVERIFY(!registry.OpenKey(u"SOFTWARE\\\\TALQEN"_s, false));
    QVERIFY(!registry.HasCurrentKey()); // a failed open leaves no key open
}

void tst_Registry::writeWithoutKeyRaises()
{
    // Two ways to have no key are covered: nothing opened yet, and an open that failed. In both
    // the write must raise before it touches the disk, so no hive appears.
    TRegistry registry;
    QVERIFY_THROWS_EXCEPTION(ERegistryException, registry.WriteInteger(u"Top"_s, 1));
    QVERIFY(!registry.OpenKey(key, false));
    QVERIFY_THROWS_EXCEPTION(ERegistryException, registry.WriteInteger(u"Top"_s, 1));
    QVERIFY(!QFile::exists(TRegistry::HivePath()));
}

void tst_Registry::unknownKeysSurviveAStore()
{
    // The last line has no line end on purpose, so that adding a section after it also has to
    // finish that line. The comment, the escaped quotes, the continued binary value and the
    // default value are there to show that a store carries over text it has no use for.
    const QByteArray before = hive("; kept by hand\r\n"
                                   "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\r\n"
                                   "\"Name\"=\"a \\\"quoted\\\" text\"\r\n"
                                   "\"Blob\"=hex:01,02,03,\\\r\n"
                                   "  04,05\r\n"
                                   "@=dword:00000009\r\n"
                                   "\r\n"
                                   "[HKEY_LOCAL_MACHINE\\SOFTWARE\\TALQEN\\VELDANOX\\UNIT8]\r\n"
                                   "\"Top\"=\"text\"\r\n"
                                   "\"Extra\"=hex(b):01,00,00,00,00,00,00,00\r\n"
                                   "\r\n"
                                   "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Last]\r\n"
                                   "\"x\"=dword:00000001");
    writeHive(before);
    TRegistry registry;
    QVERIFY(registry.OpenKey(key, true));
    registry.WriteInteger(u"Top"_s, 123); // replaces a string of the same name
    registry.WriteInteger(u"Left"_s, -5000);
    // UNIT8 is still open, so without the leading backslash this would name a key below it.
    QVERIFY(registry.OpenKey(u"\\SOFTWARE\\TALQEN\\VELDANOX\\UNIT9"_s, true));
    registry.WriteInteger(u"Top"_s, 7);
    registry.CloseKey();

    // The expected file is the old one with two edits. Top changes type but keeps its place, and
    // Left goes after the last value of its section, before the blank line.
    QByteArray expected = before;
    expected.replace("\"Top\"=\"text\"\r\n\"Extra\"=hex(b):01,00,00,00,00,00,00,00\r\n",
        "\"Top\"=dword:0000007b\r\n\"Extra\"=hex(b):01,00,00,00,00,00,00,00\r\n"
        "\"Left\"=dword:ffffec78\r\n");
    // The first CR LF ends the unfinished last line and the second makes the blank line in front
    // of the new section.
    expected += "\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\TALQEN\\VELDANOX\\UNIT9]\r\n\"Top\"=dword:"
                "00000007\r\n\r\n";
    QCOMPARE(readHive(), expected);
    QVERIFY(registry.OpenKey(u"\\SOFTWARE\\Other"_s, false));
    // An empty name reads the "@" value, which the hive above sets to 9 in this key.
    QCOMPARE(registry.ReadInteger(QString()), 9);
}

// Several values at once land as the same values written one by one would, in their order.
void tst_Registry::severalValuesInOneStore()
{
    const QByteArray before = hive("[HKEY_LOCAL_MACHINE\\SOFTWARE\\TALQEN\\VELDANOX\\UNIT8]\r\n"
                                   "\"Width\"=dword:00000001\r\n"
                                   "\"Extra\"=\"kept\"\r\n");
    writeHive(before);
    TRegistry registry;
    QVERIFY(registry.OpenKey(key, true));
    // Width exists already, so it keeps its line and only the number changes: 400 = 0x190. Top and
    // Left are new and follow Extra in the order given here.
    registry.WriteIntegers({ { u"Top"_s, 123 }, { u"Width"_s, 400 }, { u"Left"_s, -5000 } });
    registry.CloseKey();
    QCOMPARE(readHive(),
        hive("[HKEY_LOCAL_MACHINE\\SOFTWARE\\TALQEN\\VELDANOX\\UNIT8]\r\n"
             "\"Width\"=dword:00000190\r\n"
             "\"Extra\"=\"kept\"\r\n"
             "\"Top\"=dword:0000007b\r\n"
             "\"Left\"=dword:ffffec78\r\n"));
    // Without an open key none is written, and the failure names the first.
    try {
        // The key was closed above, so this must raise. If it does not, QFAIL ends the test.
        registry.WriteIntegers({ { u"Height"_s, 1 }, { u"Top"_s, 2 } });
        QFAIL("the write did not raise");
    } catch (const ERegistryException& e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(u"Height"_s), e.what());
    }
}

// A window closed where it opened writes nothing: the hive keeps its file (no replace, no flush).
void tst_Registry::unchangedValuesAreNotStoredAgain()
{
    // The file itself: a replace gives a new one, whose inode may be one freed just before.
    const auto file = [] {
        struct stat st { };
        // An empty text stands for a missing file. The test checks that the first result is not
        // empty, since two empty texts would compare equal and prove nothing.
        if (::stat(QFile::encodeName(TRegistry::HivePath()).constData(), &st) != 0)
            return QString();
        // The change time is joined to the inode number, with its nanoseconds, because a number
        // that was just freed can be handed out again.
        return u"%1 %2.%3"_s.arg(st.st_ino).arg(st.st_ctim.tv_sec).arg(st.st_ctim.tv_nsec);
    };
    TRegistry registry;
    QVERIFY(registry.OpenKey(key, true));
    registry.WriteIntegers({ { u"Top"_s, 10 }, { u"Left"_s, 20 } });
    const QByteArray stored = readHive();
    const QString first = file();
    QVERIFY(!first.isEmpty());
    // Same names and same numbers: the store must notice this before it replaces the file. The
    // single write below has to follow the same rule.
    registry.WriteIntegers({ { u"Top"_s, 10 }, { u"Left"_s, 20 } });
    QCOMPARE(file(), first);
    registry.WriteInteger(u"Left"_s, 20);
    QCOMPARE(file(), first);
    QCOMPARE(readHive(), stored);
    // One value that differs stores them all.
    registry.WriteIntegers({ { u"Top"_s, 10 }, { u"Left"_s, 21 } });
    // 21 is 0x15. Together with the equal results above, this shows that the comparison does
    // detect a replacement.
    QVERIFY(file() != first);
    QVERIFY(readHive().contains("\"Left\"=dword:00000015\r\n"));
    registry.CloseKey();
}

void tst_Registry::utf16HiveStaysUtf16()
{
    // What regedit on Windows exports: UTF-16LE with a byte order mark.
    const QString text
        = u"Windows Registry Editor Version 5.00\r\n\r\n"
          u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\TALQEN\\VELDANOX\\UNIT8]\r\n\"Top\"=dword:00000001\r\n"
          u"\"名前\"=\"ヴェルダ\"\r\n"_s;
    const auto utf16 = [](const QString& t) {
        // utf16() gives code units in the byte order of the machine, which fits the FF FE mark on
        // a little-endian one. size() counts code units, hence two bytes for each.
        return QByteArray("\xff\xfe") + QByteArray(reinterpret_cast<const char*>(t.utf16()), t.size() * 2);
    };
    writeHive(utf16(text));
    TRegistry registry;
    QVERIFY(registry.OpenKey(key, false));
    QCOMPARE(registry.ReadInteger(u"Top"_s), 1);
    registry.WriteInteger(u"Left"_s, 2);
    // The whole file must match, so the mark, the encoding and the Japanese name and text have to
    // come through the store, with the new line in the same encoding.
    QCOMPARE(readHive(), utf16(text + u"\"Left\"=dword:00000002\r\n"_s));
}

void tst_Registry::badLineCountsAsMissing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("topReadable");
    QTest::addColumn<int>("top");

    const QByteArray unit8 = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\TALQEN\\VELDANOX\\UNIT8]\r\n";
    const QByteArray left = "\"Left\"=dword:00000001\r\n";
    // The format line is not required for reading. Since the test later demands the old bytes
    // back, a store must not add the line either.
    QTest::newRow("no format line") << QByteArray(unit8 + "\"Top\"=dword:0000007b\r\n" + left) << true << 123;
    QTest::newRow("another format") << QByteArray("REGEDIT5\r\n" + unit8 + left) << false << 0;
    // The Top line stands above the first key line, so it belongs to no key and must not be
    // credited to UNIT8.
    QTest::newRow("value without a key") << hive("\"Top\"=dword:0000007b\r\n" + unit8 + left) << false << 0;
    QTest::newRow("short dword") << hive(unit8 + "\"Top\"=dword:7b\r\n" + left) << false << 0;
    QTest::newRow("dword of nine digits") << hive(unit8 + "\"Top\"=dword:123456789\r\n" + left) << false << 0;
    QTest::newRow("dword not in hex") << hive(unit8 + "\"Top\"=dword:zz\r\n" + left) << false << 0;
    QTest::newRow("unknown type") << hive(unit8 + "\"Top\"=float:1.0\r\n" + left) << false << 0;
    QTest::newRow("unclosed name") << hive(unit8 + "\"Top=dword:0000007b\r\n" + left) << false << 0;
    QTest::newRow("no equals sign") << hive(unit8 + "\"Top\" dword:0000007b\r\n" + left) << false << 0;
    QTest::newRow("bad hex byte") << hive(unit8 + "\"Top\"=hex:7g\r\n" + left) << false << 0;
    // The backslash promises another line, but the file ends there. Left stands before it and has
    // to stay readable.
    QTest::newRow("hex continued past the end") << hive(unit8 + left + "\"Top\"=hex:7b,\\\r\n") << false << 0;
    const QByteArray other = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\r\n";
    const QByteArray nine = "\"Top\"=dword:00000009\r\n";
    // The continuation runs into a key line. Top is lost, but UNIT8 with its Left must still be
    // found and written to.
    QTest::newRow("hex continued into a key")
        << hive(unit8 + left + "\"Top\"=hex:7b,\\\r\n" + other) << false << 0;
    QTest::newRow("another root") << hive("[HKEY_CURRENT_USER\\SOFTWARE]\r\n" + nine + unit8 + left) << false
                                  << 0;
    // A key line with a minus sign is not carried out as a deletion: UNIT8 lies below the key it
    // names and still has to open.
    QTest::newRow("key deletion") << hive("[-HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n" + nine + unit8 + left)
                                  << false << 0;
    // The broken key line still ends the section above it. If it were merely skipped, the Top line
    // after it would fall to UNIT8 and read as 9.
    QTest::newRow("unclosed key") << hive(unit8 + left + "[HKEY_LOCAL_MACHINE\\SOFTWARE\r\n" + nine) << false
                                  << 0;
    // The last line of a name decides even when it is bad: the earlier 7 is not used as a
    // fallback. The next row turns the order round, and there the good line wins.
    QTest::newRow("bad line after a good one")
        << hive(unit8 + "\"Top\"=dword:00000007\r\n\"Top\"=dword:zz\r\n" + left) << false << 0;
    QTest::newRow("good line after a bad one")
        << hive(unit8 + "\"Top\"=dword:zz\r\n\"Top\"=dword:00000007\r\n" + left) << true << 7;
}

// A line that does not parse hides only the value it names, and stays in the file as it was.
void tst_Registry::badLineCountsAsMissing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, topReadable);
    QFETCH(int, top);
    writeHive(bytes);

    TRegistry registry;
    QVERIFY(registry.OpenKey(key, false));
    // Left is good in every row, so this shows that the damage stays with the one line.
    QCOMPARE(registry.ReadInteger(u"Left"_s), 1);
    if (topReadable)
        QCOMPARE(registry.ReadInteger(u"Top"_s), top);
    else
        QVERIFY_THROWS_EXCEPTION(ERegistryException, registry.ReadInteger(u"Top"_s));

    registry.WriteInteger(u"Width"_s, 5);
    QByteArray after = readHive();
    QCOMPARE(after.count("\"Width\"=dword:00000005\r\n"), 1);
    // Taking the single new line out again must give the original bytes, which proves that the
    // store neither repaired nor dropped the bad line.
    QCOMPARE(after.replace("\"Width\"=dword:00000005\r\n", ""), bytes);

    // 300 is 0x12c. Where a bad Top line exists, the new one has to come after it, because the
    // last line of a name is the one that counts.
    registry.WriteInteger(u"Top"_s, 300);
    QCOMPARE(registry.ReadInteger(u"Top"_s), 300);
    QCOMPARE(registry.ReadInteger(u"Left"_s), 1);
    QCOMPARE(registry.ReadInteger(u"Width"_s), 5);
    if (!topReadable) // the bad line is still there, byte for byte, and the new one follows it
        QVERIFY(
            readHive().replace("\"Top\"=dword:0000012c\r\n", "").replace("\"Width\"=dword:00000005\r\n", "")
            == bytes);
}

void tst_Registry::emptyHive_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("fresh");

    const QByteArray text = "Windows Registry Editor Version 5.00\r\n\r\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\TALQEN\\VELDANOX\\UNIT8]\r\n"
                            "\"Top\"=dword:00000005\r\n\r\n";
    // The text is pure ASCII, so the Latin-1 conversion gives the same characters, ready to be
    // laid out as UTF-16.
    const QString wide = QString::fromLatin1(text);
    const QByteArray utf16
        = QByteArray("\xff\xfe") + QByteArray(reinterpret_cast<const char*>(wide.utf16()), wide.size() * 2);
    QTest::newRow("no bytes") << QByteArray() << text;
    // The byte order mark counts as a choice of encoding: the new hive starts with it again.
    QTest::newRow("UTF-8 byte order mark only")
        << QByteArray("\xef\xbb\xbf") << QByteArray("\xef\xbb\xbf" + text);
    QTest::newRow("UTF-16 byte order mark only") << QByteArray("\xff\xfe") << utf16;
    // 0xE3 opens a three-byte UTF-8 character. With no complete character in the file there is
    // nothing to lose, so it is treated as empty and the stray byte goes.
    QTest::newRow("lone byte") << QByteArray("\xe3") << text;
    QTest::newRow("incomplete character") << QByteArray("\xe3\x81") << text;
    QTest::newRow("byte order mark and a lone byte")
        << QByteArray("\xef\xbb\xbf\xe3") << QByteArray("\xef\xbb\xbf" + text);
    // 0x41 is half of a UTF-16 code unit and is dropped, while the mark still makes the new hive
    // UTF-16.
    QTest::newRow("UTF-16 byte order mark and a lone byte") << QByteArray("\xff\xfe\x41") << utf16;
    // mid(38) skips the format line of 36 characters and its CR LF. The expected bytes are
    // therefore the same as text: the blank line that was there serves as the one before the key
    // and is not doubled.
    QTest::newRow("blank lines") << QByteArray("\r\n")
                                 << QByteArray("Windows Registry Editor Version 5.00\r\n" + text.mid(38));
}

// What an editor leaves of an emptied file: nothing restored, nothing crashes, a store starts afresh.
void tst_Registry::emptyHive()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, fresh);
    writeHive(bytes);

    TRegistry registry;
    QVERIFY(!registry.OpenKey(key, false));
    QVERIFY_THROWS_EXCEPTION(ERegistryException, registry.ReadInteger(u"Top"_s));
    // Neither the failed open nor the failed read may touch the file, not even to tidy up the
    // stray bytes.
    QCOMPARE(readHive(), bytes);
    QVERIFY(registry.OpenKey(key, true));
    registry.WriteInteger(u"Top"_s, 5);
    QCOMPARE(readHive(), fresh);
    QCOMPARE(registry.ReadInteger(u"Top"_s), 5);
}

void tst_Registry::unparseableHiveIsLeftAsItWas_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("cause");
    const QByteArray unit8 = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\TALQEN\\VELDANOX\\UNIT8]\r\n";
    const QString wide = u"Windows Registry Editor Version 5.00\r\n"_s;
    const QByteArray utf16
        = QByteArray("\xff\xfe") + QByteArray(reinterpret_cast<const char*>(wide.utf16()), wide.size() * 2);
    // Neither byte can occur in UTF-8. One bad character refuses the whole hive, unlike a bad
    // line, which hides just its value: text that cannot be decoded could not be written back
    // unchanged. The cause says that the file cannot be interpreted.
    QTest::newRow("not UTF-8") << hive(unit8 + "\"Top\"=\"\xff\xfe\"\r\n\"Left\"=dword:00000001\r\n")
                               << u"解釈できません"_s;
    // The same two bytes alone count as an empty hive, but after real text they make the file one
    // that must not be replaced.
    QTest::newRow("incomplete character at the end")
        << hive(unit8 + "\"Top\"=dword:00000001\r\n\xe3\x81") << u"解釈できません"_s;
    // The lone "A" leaves half a code unit after readable text, so this is refused too, while a
    // bare mark with one odd byte is not.
    QTest::newRow("UTF-16 with an odd byte at the end") << QByteArray(utf16 + "A") << u"解釈できません"_s;
    QTest::newRow("a few bytes of no text") << QByteArray("\xff\xff\xff\xff") << u"解釈できません"_s;
    // A good hive of 2.5 MB, far above any of placements: not read at all.
    QTest::newRow("2.5 MB") << hive(unit8 + "\"Top\"=dword:00000001\r\n" + longValue(32000, 25))
                            << u"大きすぎます"_s;
}

// Only a file that cannot be decoded is never written; the message names it and why.
void tst_Registry::unparseableHiveIsLeftAsItWas()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, cause);
    writeHive(bytes);
    TRegistry registry;
    QVERIFY(!registry.OpenKey(key, false));
    // Asking to create the key must not help: creating would mean replacing a file whose content
    // is unknown.
    QVERIFY(!registry.OpenKey(key, true));
    try {
        // No key is open after the two failures, yet the message must give the reason the hive was
        // refused and not merely say that a key is missing.
        registry.WriteInteger(u"Top"_s, 1);
        QFAIL("the write did not raise");
    } catch (const ERegistryException& e) {
        const QString message = QString::fromUtf8(e.what());
        QVERIFY2(message.contains(TRegistry::HivePath()) && message.contains(cause), e.what());
    }
    QCOMPARE(readHive(), bytes);
    // Nothing beside it but the lock file.
    QCOMPARE(QDir(config_->filePath(u"veldanox-edit"_s)).entryList(QDir::Files | QDir::Hidden),
        QStringList({ u"HKEY_LOCAL_MACHINE.reg"_s, u"HKEY_LOCAL_MACHINE.reg.lock"_s }));
}

void tst_Registry::hiveKeepsItsMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("writable");
    QTest::newRow("0600") << 0600 << true;
    // The numbers are octal, as chmod takes them. The second column says whether the owner's write
    // bit is set.
    QTest::newRow("0640") << 0640 << true;
    QTest::newRow("0644") << 0644 << true;
    QTest::newRow("read-only 0444") << 0444 << false;
    QTest::newRow("read-only 0400") << 0400 << false;
}

// The mode says whether the hive may be replaced, also for root; a replacement keeps it.
void tst_Registry::hiveKeepsItsMode()
{
    QFETCH(int, mode);
    QFETCH(bool, writable);
    const QByteArray before = hive("[HKEY_LOCAL_MACHINE\\SOFTWARE\\TALQEN\\VELDANOX\\UNIT8]\r\n"
                                   "\"Top\"=dword:00000007\r\n");
    writeHive(before);
    // Has to come after writeHive, which opens the file for writing and could not do so on a
    // read-only one unless run as root.
    QVERIFY(::chmod(QFile::encodeName(TRegistry::HivePath()).constData(), mode_t(mode)) == 0);

    TRegistry registry;
    // The key is there already, so asking to create it needs no store and succeeds on a read-only
    // hive as well.
    QVERIFY(registry.OpenKey(key, true));
    QCOMPARE(registry.ReadInteger(u"Top"_s), 7);
    if (writable) {
        registry.WriteInteger(u"Top"_s, 8);
        QCOMPARE(registry.ReadInteger(u"Top"_s), 8);
    } else {
        try {
            registry.WriteInteger(u"Top"_s, 8);
            QFAIL("the write did not raise");
        } catch (const ERegistryException& e) {
            const QString message = QString::fromUtf8(e.what());
            QVERIFY2(
                message.contains(TRegistry::HivePath()) && message.contains(u"読み取り専用"_s), e.what());
        }
        QCOMPARE(readHive(), before);
        // This key is new, so opening it would need a store. It fails, and with it UNIT8 is no
        // longer open, which is why the next write raises as well.
        QVERIFY(!registry.OpenKey(u"\\SOFTWARE\\TALQEN\\VELDANOX\\UNIT9"_s, true));
        QVERIFY_THROWS_EXCEPTION(ERegistryException, registry.WriteInteger(u"Top"_s, 8));
    }
    struct stat info { };
    QVERIFY(::stat(QFile::encodeName(TRegistry::HivePath()).constData(), &info) == 0);
    // The mask removes the file type bits from st_mode. For the writable rows this looks at the
    // replacement, so the mode must have been carried over to the new file.
    QCOMPARE(int(info.st_mode & 07777), mode);
}

void tst_Registry::unwritableConfig_data()
{
    QTest::addColumn<QString>("blocker");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("cause");
    // Tests may run as root, where permissions stop nothing: block the path with things instead.
    QTest::newRow("program folder is a file")
        << u"veldanox-edit"_s << u"file"_s << u"同じ名前のファイルがあります"_s;
    // From here to the end of the function this name hides the helper hive().
    const QString hive = u"veldanox-edit/HKEY_LOCAL_MACHINE.reg"_s;
    const QString odd = u"通常のファイルではありません"_s;
    QTest::newRow("hive is a folder") << hive << u"folder"_s << odd;
    // None of these may be waited for or read until the memory runs out.
    QTest::newRow("hive is a FIFO") << hive << u"fifo"_s << odd;
    // Opening the link would succeed and reading would not end, so the kind of file behind the
    // link has to be checked before its content is read.
    QTest::newRow("hive is a link to /dev/zero") << hive << u"link:/dev/zero"_s << odd;
    QTest::newRow("hive is a device node") << hive << u"device"_s << odd;
    const QString lock = u"veldanox-edit/HKEY_LOCAL_MACHINE.reg.lock"_s;
    QTest::newRow("lock is a FIFO") << lock << u"fifo"_s << odd;
    QTest::newRow("lock is a link to a missing file")
        << lock << u"link:../outside"_s << u"シンボリックリンクです"_s;
}

void tst_Registry::unwritableConfig()
{
    QFETCH(QString, blocker);
    QFETCH(QString, kind);
    QFETCH(QString, cause);
    if (kind == u"device"_s) {
        // mknod for a device fails without root, so the row is skipped there rather than reported
        // as a failure.
        if (::geteuid() != 0)
            QSKIP("making a device node needs root");
        // makeOddFile creates the parent folder for the other kinds; this branch does not go
        // through it.
        QVERIFY(QDir().mkpath(config_->filePath(u"veldanox-edit"_s)));
        QVERIFY(::mknod(QFile::encodeName(config_->filePath(blocker)).constData(), S_IFCHR | 0644,
                    ::makedev(1, 5))
            == 0);
    } else {
        QVERIFY(makeOddFile(config_->filePath(blocker), kind));
    }

    TRegistry registry;
    QVERIFY(!registry.OpenKey(key, false));
    // The create flag changes nothing, since whatever blocks the path is left alone and not
    // replaced.
    QVERIFY(!registry.OpenKey(key, true));
    QVERIFY(!registry.HasCurrentKey());
    try {
        registry.WriteInteger(u"Top"_s, 1);
        QFAIL("the write did not raise");
    } catch (const ERegistryException& e) {
        // Names where, and why.
        QVERIFY2(QString::fromUtf8(e.what()).contains(config_->path())
                && QString::fromUtf8(e.what()).contains(cause),
            e.what());
    }
    // A link's target outside the settings folder is never made.
    QVERIFY(!QFileInfo::exists(config_->filePath(u"outside"_s)));
}

void tst_Registry::readableWithoutTheLock_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("cause");
    QTest::newRow("lock is a folder") << u"folder"_s << u"フォルダです"_s;
    QTest::newRow("lock is a FIFO") << u"fifo"_s << u"通常のファイルではありません"_s;
    QTest::newRow("lock is a link to a missing file") << u"link:../outside"_s << u"シンボリックリンクです"_s;
    // Here the target exists, in fact it is the hive itself, so opening the lock would work. It is
    // still refused for being a link.
    QTest::newRow("lock is a link to a file")
        << u"link:HKEY_LOCAL_MACHINE.reg"_s << u"シンボリックリンクです"_s;
}

// Where the lock cannot be taken the values can still be read, and nothing is ever written.
void tst_Registry::readableWithoutTheLock()
{
    QFETCH(QString, kind);
    QFETCH(QString, cause);
    const QByteArray before = hive("[HKEY_LOCAL_MACHINE\\SOFTWARE\\TALQEN\\VELDANOX\\UNIT8]\r\n"
                                   "\"Top\"=dword:00000007\r\n");
    writeHive(before);
    // The hive is written first and the lock's place is blocked afterwards, so a good hive stands
    // beside a lock that cannot be used.
    const QString lock = TRegistry::HivePath() + u".lock"_s;
    QVERIFY(makeOddFile(lock, kind));

    TRegistry registry;
    // Opening works because the key exists. This differs from a lock held by another program,
    // where even opening an existing key fails.
    QVERIFY(registry.OpenKey(key, false));
    QCOMPARE(registry.ReadInteger(u"Top"_s), 7);
    try {
        registry.WriteInteger(u"Top"_s, 8);
        QFAIL("the write did not raise");
    } catch (const ERegistryException& e) {
        const QString message = QString::fromUtf8(e.what());
        QVERIFY2(message.contains(lock) && message.contains(cause), e.what());
    }
    // A new key is a write too, so it has to fail here even though reading works.
    QVERIFY(!registry.OpenKey(u"\\SOFTWARE\\TALQEN\\VELDANOX\\UNIT9"_s, true));
    QCOMPARE(readHive(), before);
    QVERIFY(!QFileInfo::exists(config_->filePath(u"outside"_s)));
}

// Another program that keeps the hive's lock: a store fails as any store failure does, naming the
// lock, after a bounded wait, and leaves the hive as it was; a read finds nothing meanwhile.
void tst_Registry::lockHeldByAnotherProgram()
{
    const QByteArray before = hive("[HKEY_LOCAL_MACHINE\\SOFTWARE\\TALQEN\\VELDANOX\\UNIT8]\r\n"
                                   "\"Top\"=dword:00000007\r\n");
    writeHive(before);
    const QString lock = TRegistry::HivePath() + u".lock"_s;
    QProcess holder;
    // One process holds it, so that killing that process gives it up.
    holder.start(u"sh"_s, { u"-c"_s, u"exec 9>\"$0\" && flock 9 && echo held && exec sleep 30"_s, lock });
    // The shell opens the lock file as descriptor 9, locks it and only then prints "held". Waiting
    // for that output makes sure the lock is taken before the registry tries; otherwise the test
    // would be a race. The final exec turns the shell into sleep, which keeps the descriptor open.
    QVERIFY(holder.waitForReadyRead(10000));
    {
        TRegistry registry;
        QVERIFY(!registry.OpenKey(key, false));
        // The key exists, and still it cannot be opened: with the lock held elsewhere the content
        // counts as unknown.
        QVERIFY(!registry.OpenKey(key, true));
        try {
            registry.WriteInteger(u"Top"_s, 1);
            QFAIL("the write did not raise");
        } catch (const ERegistryException& e) {
            const QString message = QString::fromUtf8(e.what());
            QVERIFY2(message.contains(lock) && message.contains(u"使用中"_s), e.what());
        }
    }
    QCOMPARE(readHive(), before);
    holder.kill();
    // The lock goes when the process ends and its descriptor is closed. Waiting for that keeps the
    // next open from meeting a lock that is about to vanish.
    holder.waitForFinished();

    TRegistry registry;
    QVERIFY(registry.OpenKey(key, true));
    QCOMPARE(registry.ReadInteger(u"Top"_s), 7);
    registry.WriteInteger(u"Top"_s, 8);
    QCOMPARE(registry.ReadInteger(u"Top"_s), 8);
}

// Another instance replaces the hive between two reads of this one: the second read sees it,
// even where the size and the key are the same.
void tst_Registry::anotherProgramsStoreIsSeen()
{
    const QByteArray unit8 = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\TALQEN\\VELDANOX\\UNIT8]\r\n";
    writeHive(hive(unit8 + "\"Top\"=dword:00000007\r\n"));
    TRegistry registry;
    QVERIFY(registry.OpenKey(key, false));
    QCOMPARE(registry.ReadInteger(u"Top"_s), 7);
    QProcess other;
    // In the script $0 is the hive and $1 the new content. It is written beside the hive and
    // renamed over it, so the path gets a different file of equal length, as just one digit
    // changes from 7 to 8.
    other.start(u"sh"_s,
        { u"-c"_s, u"printf '%s' \"$1\" > \"$0.new\" && mv \"$0.new\" \"$0\""_s, TRegistry::HivePath(),
            QString::fromUtf8(hive(unit8 + "\"Top\"=dword:00000008\r\n")) });
    QVERIFY(other.waitForFinished(10000) && other.exitCode() == 0);
    // The key was opened before the replacement and not reopened, so the read itself has to notice
    // the new file.
    QCOMPARE(registry.ReadInteger(u"Top"_s), 8);
    registry.CloseKey();
    QVERIFY(registry.OpenKey(key, true));
    registry.WriteInteger(u"Left"_s, 3);
    // The store must build on the other program's file. Had it used what was read earlier, Top
    // would be back at 7.
    QCOMPARE(readHive(), hive(unit8 + "\"Top\"=dword:00000008\r\n\"Left\"=dword:00000003\r\n"));
}

#ifdef STORE_OFTEN
namespace {

// Three placement stores in a process of their own, with the shim's settings; their failures.
QString storeThrice(const QString& key, const QStringList& faults)
{
    QProcess store;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"LD_PRELOAD"_s, QStringLiteral(FAULT_SHIM));
    // A setting is split at its first "=" only, so a value such as a command may contain further
    // ones.
    for (const QString& fault : faults)
        environment.insert(fault.section(u'=', 0, 0), fault.section(u'=', 1));
    store.setProcessEnvironment(environment);
    store.start(QStringLiteral(STORE_OFTEN), { key, u"1"_s, u"3"_s });
    if (!store.waitForFinished(60000))
        return u"did not end"_s;
    // Whatever the program prints is taken as its failures, so an empty result means that the
    // stores succeeded.
    return QString::fromUtf8(store.readAllStandardOutput()).trimmed();
}

} // namespace
#endif

// A process reads the hive once, whatever it stores; each replacement is on the disk with its
// folder's entry before the store goes on.
void tst_Registry::storeReadsOnceAndFlushesTheFolder()
{
#ifndef STORE_OFTEN
    QSKIP("built without the fault shim");
#else
    const QByteArray unit8 = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\TALQEN\\VELDANOX\\UNIT8]\r\n";
    const QByteArray before = hive(unit8 + "\"Top\"=dword:00000007\r\n");
    writeHive(before);
    // Every read of the hive past its whole size once fails.
    QCOMPARE(storeThrice(key,
                 { u"FAULT_OP=read"_s, u"FAULT_PATH="_s + TRegistry::HivePath(),
                     u"FAULT_AFTER="_s + QString::number(before.size() + 1) }),
        QString());
    // The state after the last store: Top keeps its line, and the other three follow in the order
    // they were written. 0xc9 is 201 and 0x65 is 101.
    const QByteArray stored = hive(unit8
        + "\"Top\"=dword:00000001\r\n\"Left\"=dword:00000002\r\n\"Width\"=dword:000000c9\r\n"
          "\"Height\"=dword:00000065\r\n");
    QCOMPARE(readHive(), stored);

    // The folder's first flush comes once a new key's hive has its name.
    const QString folder = config_->filePath(u"veldanox-edit"_s);
    // Lies outside the folder being watched, so the copy does not add an entry to it.
    const QString seen = config_->filePath(u"seen"_s);
    // The command runs at the moment the folder is flushed, so the copy shows what the hive's name
    // led to just then.
    QCOMPARE(storeThrice(u"SOFTWARE\\Second"_s,
                 { u"FAULT_OP=fsync"_s, u"FAULT_PATH="_s + folder, u"FAULT_DO=run"_s,
                     u"FAULT_COMMAND=cp '"_s + TRegistry::HivePath() + u"' '"_s + seen + u"'"_s }),
        QString());
    QFile copy(seen);
    QVERIFY2(copy.open(QIODevice::ReadOnly), "the folder was never flushed");
    // The key line is there without values: creating the key is a store of its own and is flushed
    // before the numbers are written. The first CR LF is the blank line between the sections.
    QCOMPARE(copy.readAll(), stored + "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Second]\r\n\r\n");
#endif
}

// A store killed while it writes leaves its temporary; the next store removes it, and nothing
// else: not a user's copy beside the hive, not a link.
void tst_Registry::killedStoresLeaveNothing()
{
#ifndef STORE_OFTEN
    QSKIP("built without the fault shim");
#else
    const QByteArray before = hive("[HKEY_LOCAL_MACHINE\\SOFTWARE\\TALQEN\\VELDANOX\\UNIT8]\r\n"
                                   "\"Top\"=dword:00000007\r\n");
    writeHive(before);
    const QString folder = config_->filePath(u"veldanox-edit"_s);
    // The pattern ends in ".*", so the fault is aimed at files beside the hive and not at the hive
    // itself. The result is ignored, as the process is meant to die after ten bytes.
    storeThrice(key,
        { u"FAULT_OP=write"_s, u"FAULT_PATH="_s + TRegistry::HivePath() + u".*"_s, u"FAULT_AFTER=10"_s,
            u"FAULT_DO=kill"_s });
    // The two copies and the link also begin with the hive's name and a dot. A cleanup that went
    // by that beginning alone would delete them, and the lock file too.
    const QStringList kept { u"HKEY_LOCAL_MACHINE.reg"_s, u"HKEY_LOCAL_MACHINE.reg.Backup"_s,
        u"HKEY_LOCAL_MACHINE.reg.backup"_s, u"HKEY_LOCAL_MACHINE.reg.lock"_s,
        u"HKEY_LOCAL_MACHINE.reg.Zz9Zz9"_s };
    // These are made after the killed store, so the store further down is the first one that could
    // remove them.
    QVERIFY(QFile::copy(TRegistry::HivePath(), folder + u'/' + kept[1]));
    QVERIFY(QFile::copy(TRegistry::HivePath(), folder + u'/' + kept[2]));
    QVERIFY(QFile::link(TRegistry::HivePath(), folder + u'/' + kept[4]));
    QDir dir(folder);
    // Hidden and System widen the listing, so a leftover cannot escape notice through its
    // attributes.
    const QStringList left = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    QCOMPARE(left.size(), kept.size() + 1); // the killed store's temporary
    // The store died before it could put its temporary in place of the hive, so the old content is
    // intact.
    QCOMPARE(readHive(), before);

    TRegistry registry;
    QVERIFY(registry.OpenKey(key, true));
    registry.WriteInteger(u"Top"_s, 8);
    registry.CloseKey();
    QStringList after = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    // A folder listing and QStringList may order upper and lower case differently, and "Backup"
    // and "backup" are both present. Sorting the two lists the same way leaves only the names to
    // compare.
    after.sort();
    QStringList expected = kept;
    expected.sort();
    QCOMPARE(after, expected);
#endif
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_Registry)
#include "tst_registry.moc"
