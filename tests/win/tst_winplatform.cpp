// The Windows side of the platform layer against the real system: registry, named mutex,
// share-exclusive file stream, the save guard's backup and write-back, code page 932, the
// executable's path and the open dialog's places.
// clang-format off
// Before <windows.h>, whose macros would otherwise rename its message box flags and MessageBox.
#include "app/application.h"
#include <windows.h>
// clang-format on

#include "../modal.h"
#include "app/instance_guard.h"
#include "app/translation.h"
#include "desktop/open_dialog.h"
#include "desktop/save_places.h"
#include "forms/unit8.h"
#include "save/backup_comparison.h"
#include "save/file_stream.h"
#include "save/save_guard.h"
#include "save/system_error.h"
#include "save/win/win_text.h"
#include "settings/registry.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <climits>
#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// A key of its own per run, removed afterwards, so the suite never touches the program's keys.
const QString testRoot = u"SOFTWARE\\veldanox-edit-tests\\%1"_s.arg(GetCurrentProcessId());

// The callers take c_str() of the returned temporary inside a call's argument list, so the pointer
// lasts until that call returns. It must not be stored for later use.
std::wstring wide(const QString& text)
{
    return text.toStdWString();
}

} // namespace

// Qt Test runs the private slots as test functions. One with a matching _data slot runs once for
// each row of that table, and cleanup() runs after every run. A failed check returns from the
// function at once, so local objects are released by their destructors, while raw handles need an
// explicit close.
class tst_WinPlatform : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void dwordRoundTrip_data();
    void dwordRoundTrip();
    void readIntegerRaises_data();
    void readIntegerRaises();
    void openKey();
    void writeWithoutKeyRaises();
    void relativeKeyOpensBelowTheOpenKey();
    void codePage932IsExplicit_data();
    void codePage932IsExplicit();
    void mutexIsTakenOnce();
    void fileStreamSharesNothing();
    void fileStreamReadsAndWrites();
    void fileStreamSetSize();
    void fileStreamOpenErrors_data();
    void fileStreamOpenErrors();
    void backupNeverReplacesAndLeavesNoTemporary();
    void backupOfALongName_data();
    void backupOfALongName();
    void exeNameHasTheDriveLetter();
    void systemErrorsInJapanese_data();
    void systemErrorsInJapanese();
    void errorBoxCarriesTheCause();
    void openDialogOffersWindowsPlaces();
    void backupsComparedWithTheSave();

private:
    void setRaw(const QString& name, DWORD type, const QByteArray& data);
};

// Runs after each test and each data row, so every one starts without keys; openKey() counts on
// that when it expects its parent key not to exist.
void tst_WinPlatform::cleanup()
{
    // Deletes the parent of testRoot with everything below it. The result is ignored, because most
    // tests never create the key and there is then nothing to delete.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, wide(u"SOFTWARE\\veldanox-edit-tests"_s).c_str());
}

// Writes through the system's own calls instead of TRegistry, so a test can store a value with a
// type or a length that WriteInteger would not produce.
void tst_WinPlatform::setRaw(const QString& name, DWORD type, const QByteArray& data)
{
    HKEY key = nullptr;
    QCOMPARE(RegCreateKeyExW(HKEY_LOCAL_MACHINE, wide(testRoot).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                 nullptr, &key, nullptr),
        ERROR_SUCCESS);
    // The status is kept and checked only after RegCloseKey, because a failing QCOMPARE returns at
    // once and would leave the key open.
    const LONG status = RegSetValueExW(key, wide(name).c_str(), 0, type,
        reinterpret_cast<const BYTE*>(data.constData()), DWORD(data.size()));
    RegCloseKey(key);
    QCOMPARE(status, ERROR_SUCCESS);
}

void tst_WinPlatform::dwordRoundTrip_data()
{
    QTest::addColumn<int>("value");
    QTest::newRow("zero") << 0;
    QTest::newRow("a position") << 316;
    // Negative values must survive the unsigned DWORD: -5000 is stored as 0xFFFFEC78, the bytes 78
    // EC FF FF, and has to come back as -5000.
    QTest::newRow("off the screen") << -5000;
    QTest::newRow("smallest") << INT_MIN;
    QTest::newRow("largest") << INT_MAX;
}

// Checks the write and the read apart: the system's own call looks at what WriteInteger stored,
// then a new TRegistry reads it. Two mistakes that cancel each other out would pass a plain round
// trip.
void tst_WinPlatform::dwordRoundTrip()
{
    QFETCH(int, value);
    {
        TRegistry registry;
        registry.RootKey = HKEY_LOCAL_MACHINE;
        QVERIFY(registry.OpenKey(testRoot, true));
        registry.WriteInteger(u"Top"_s, value);
    }
    // What the system holds: one 4-byte REG_DWORD, little-endian.
    DWORD type = 0, size = 8;
    // Twice the room a DWORD needs, so a value stored too long would show up in size instead of
    // failing the call for lack of space.
    quint8 bytes[8] = {};
    QCOMPARE(
        RegGetValueW(HKEY_LOCAL_MACHINE, wide(testRoot).c_str(), L"Top", RRF_RT_ANY, &type, bytes, &size),
        ERROR_SUCCESS);
    QCOMPARE(type, DWORD(REG_DWORD));
    QCOMPARE(size, DWORD(4));
    // Compared byte by byte in order: 316 is 0x13C and has to lie there as 3C 01 00 00.
    QCOMPARE(qFromLittleEndian<qint32>(bytes), value);

    // RootKey is left at its default here, while the writer set it, so finding the key also shows
    // that the default root is HKEY_LOCAL_MACHINE.
    TRegistry registry;
    QVERIFY(registry.OpenKey(testRoot, false));
    QCOMPARE(registry.ReadInteger(u"Top"_s), value);
}

void tst_WinPlatform::readIntegerRaises_data()
{
    QTest::addColumn<DWORD>("type");
    QTest::addColumn<QByteArray>("data");
    // The length is given because the literal contains zero bytes, at which QByteArray would
    // otherwise stop. The four bytes are "1" and its terminator in UTF-16, as long as a DWORD, so
    // only the type can give the value away.
    QTest::newRow("text") << DWORD(REG_SZ) << QByteArray("1\0\0\0", 4);
    QTest::newRow("raw bytes, four of them") << DWORD(REG_BINARY) << QByteArray("\1\0\0\0", 4);
    // The system stores whatever length it is handed, even under REG_DWORD, so ReadInteger has to
    // check the size as well as the type.
    QTest::newRow("a dword of eight bytes") << DWORD(REG_DWORD) << QByteArray(8, '\1');
    QTest::newRow("a dword of two bytes") << DWORD(REG_DWORD) << QByteArray(2, '\1');
    QTest::newRow("a qword") << DWORD(REG_QWORD) << QByteArray(8, '\0');
}

void tst_WinPlatform::readIntegerRaises()
{
    QFETCH(DWORD, type);
    QFETCH(QByteArray, data);
    setRaw(u"Top"_s, type, data);
    TRegistry registry;
    QVERIFY(registry.OpenKey(testRoot, false));
    QVERIFY_THROWS_EXCEPTION(ERegistryException, registry.ReadInteger(u"Top"_s));
    QVERIFY_THROWS_EXCEPTION(ERegistryException, registry.ReadInteger(u"Left"_s)); // missing
}

void tst_WinPlatform::openKey()
{
    TRegistry registry;
    // Without the create flag a key that does not exist is a plain false, not an exception. The
    // system call below then confirms that the attempt did not create even the parent.
    QVERIFY(!registry.OpenKey(testRoot + u"\\UNIT8"_s, false));
    QVERIFY(!registry.HasCurrentKey());
    HKEY probe = nullptr;
    QCOMPARE(
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, wide(testRoot).c_str(), 0, KEY_READ, &probe), ERROR_FILE_NOT_FOUND);

    // Creating makes the missing parents too, at once.
    QVERIFY(registry.OpenKey(testRoot + u"\\UNIT8"_s, true));
    QVERIFY(registry.HasCurrentKey());
    QCOMPARE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, wide(testRoot + u"\\UNIT8"_s).c_str(), 0, KEY_READ, &probe),
        ERROR_SUCCESS);
    RegCloseKey(probe);
    registry.CloseKey();
    QVERIFY(!registry.HasCurrentKey());
    // UNIT8 is opened again here so that the malformed path below meets an open key;
    // HasCurrentKey() being false afterwards shows that the earlier key was let go too.
    QVERIFY(registry.OpenKey(testRoot + u"\\UNIT8"_s, false));

    // A malformed path opens nothing and leaves nothing open.
    QVERIFY(!registry.OpenKey(u"\\\\"_s, true));
    QVERIFY(!registry.HasCurrentKey());
}

// Neither call may fall back to the root key when nothing has been opened; both have to raise.
void tst_WinPlatform::writeWithoutKeyRaises()
{
    TRegistry registry;
    QVERIFY_THROWS_EXCEPTION(ERegistryException, registry.WriteInteger(u"Top"_s, 1));
    QVERIFY_THROWS_EXCEPTION(ERegistryException, registry.ReadInteger(u"Top"_s));
}

void tst_WinPlatform::relativeKeyOpensBelowTheOpenKey()
{
    TRegistry registry;
    QVERIFY(registry.OpenKey(testRoot, true));
    // With no leading backslash the path counts from the key that is open, so this creates UNIT9
    // below testRoot, and CurrentPath() gives the joined path.
    QVERIFY(registry.OpenKey(u"UNIT9"_s, true));
    QCOMPARE(registry.CurrentPath(), testRoot + u"\\UNIT9"_s);
    registry.WriteInteger(u"Width"_s, 358);
    // A leading backslash makes the path count from the root again although UNIT9 is open. Taken
    // as relative, it would name a key below UNIT9 that does not exist, and the call would return
    // false because it may not create.
    QVERIFY(registry.OpenKey(u"\\"_s + testRoot + u"\\UNIT9"_s, false));
    QCOMPARE(registry.ReadInteger(u"Width"_s), 358);
}

void tst_WinPlatform::codePage932IsExplicit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("shiftJis");
    QTest::newRow("ascii") << u"AppMutex"_s << QByteArray("AppMutex");
    QTest::newRow("kana") << u"すでに"_s << QByteArray("\x82\xb7\x82\xc5\x82\xc9");
    // The second byte of ソ is the code of the backslash.
    QTest::newRow("trail byte 0x5c") << u"ソフト"_s << QByteArray("\x83\x5c\x83\x74\x83\x67");
    QTest::newRow("full-width letters") << u"ＭＳ"_s << QByteArray("\x82\x6c\x82\x72");
}

// Checks both directions against fixed bytes, so the result cannot depend on the code page the
// system is set to. The length goes in explicitly on the way back.
void tst_WinPlatform::codePage932IsExplicit()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, shiftJis);
    QCOMPARE(QByteArray::fromStdString(ToCodePage932(text)), shiftJis);
    QCOMPARE(FromCodePage932(shiftJis.constData(), int(shiftJis.size())), text);
}

void tst_WinPlatform::mutexIsTakenOnce()
{
    // The process id keeps two runs at the same time from meeting on one name.
    const QString name = u"veldanox-edit-test-%1"_s.arg(GetCurrentProcessId());
    HANDLE before = OpenMutexW(SYNCHRONIZE, FALSE, wide(name).c_str());
    QVERIFY(!before);
    QCOMPARE(InstanceGuard::Acquire(name), InstanceGuard::State::Taken);
    // The object exists now under exactly that name, and a second acquirer is refused.
    HANDLE after = OpenMutexW(SYNCHRONIZE, FALSE, wide(name).c_str());
    QVERIFY(after);
    // Closes only this test's handle. The mutex lives on through the one the guard keeps, which
    // the next call relies on.
    CloseHandle(after);
    // Asked from the same process and thread as the first call, so being refused does not take a
    // second program.
    QCOMPARE(InstanceGuard::Acquire(name), InstanceGuard::State::HeldByOther);
}

void tst_WinPlatform::fileStreamSharesNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"data1.dat"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(13, 'x'));
    file.close();
    const std::wstring native = wide(QDir::toNativeSeparators(path));
    {
        // The inner block sets the stream's lifetime: everything in it runs against the open
        // stream, and the check after it against a closed one.
        TFileStream stream(path);
        // Not even reading with every sharing flag is let through while the stream lives.
        HANDLE other = CreateFileW(native.c_str(), GENERIC_READ,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
        QCOMPARE(other, INVALID_HANDLE_VALUE);
        QCOMPARE(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
        try {
            TFileStream second(path);
            QFAIL("a second stream opened the file");
        } catch (const EFOpenError& error) {
            QVERIFY2(
                QString::fromStdString(error.what()).contains(u"他のプログラムが使用中です"_s), error.what());
        }
    }
    // Sharing reads only, this open would fail if any handle with write access were still there,
    // so it succeeds only once the stream has really let go of the file.
    HANDLE other
        = CreateFileW(native.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    QVERIFY(other != INVALID_HANDLE_VALUE);
    CloseHandle(other);
}

void tst_WinPlatform::fileStreamReadsAndWrites()
{
    QTemporaryDir dir;
    // A Japanese folder name goes through the wide calls unharmed.
    QVERIFY(QDir(dir.path()).mkdir(u"ヴェルダ・ノクス"_s));
    const QString path = dir.filePath(u"ヴェルダ・ノクス/data1.dat"_s);
    // Seven bytes past 3 MiB, so a transfer done in round blocks would have to end with a partial
    // one.
    QByteArray bytes(3 * 1024 * 1024 + 7, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    {
        TFileStream stream(path);
        QCOMPARE(stream.Size(), bytes.size());
        QByteArray read(bytes.size(), '\0');
        // A single call has to deliver the whole 3145735 bytes, not just a first part.
        QCOMPARE(stream.Read(read.data(), read.size()), bytes.size());
        QCOMPARE(read, bytes);
        QCOMPARE(stream.Read(read.data(), 1), 0); // end of file
        // Seek returns the new position counted from the start. The pattern holds 0xD2 here
        // (118814 * 7 = 831698, which leaves 210 modulo 256), so writing 0x96 is a visible change.
        QCOMPARE(stream.Seek(118814, soFromBeginning), 118814);
        QCOMPARE(stream.Write("\x96", 1), 1);
        QCOMPARE(stream.Seek(-1, soFromEnd), bytes.size() - 1);
        stream.FlushToDisk();
    }
    bytes[118814] = char(0x96);
    // Possible only after the block above has ended, since the stream shares the file with nobody.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
}

// A restore ends the save at the backup's size, shorter or longer, where the stream stands.
void tst_WinPlatform::fileStreamSetSize()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"data1.dat"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(100, 'x')) == 100);
    file.close();
    {
        TFileStream stream(path);
        // Position 30 lies within both later sizes, so neither the cut to 40 nor the growth to 60
        // has a reason to move it.
        QCOMPARE(stream.Seek(30, soFromBeginning), 30);
        stream.SetSize(40);
        QCOMPARE(stream.Size(), 40);
        QCOMPARE(stream.Seek(0, soFromCurrent), 30);
        stream.SetSize(60);
        QCOMPARE(stream.Size(), 60);
        QCOMPARE(stream.Seek(0, soFromCurrent), 30);
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The cut to 40 drops the old bytes for good: the 20 added by growing to 60 are zeros, not the
    // 'x' that stood there before.
    QCOMPARE(file.readAll(), QByteArray(40, 'x') + QByteArray(20, '\0'));
}

void tst_WinPlatform::fileStreamOpenErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing") << u"nothing-here.dat"_s;
    QTest::newRow("a folder") << u"folder"_s;
}

void tst_WinPlatform::fileStreamOpenErrors()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    // Made for both rows, so that "a folder" names something that exists but cannot be opened as a
    // file, while "missing" names nothing.
    QVERIFY(QDir(dir.path()).mkdir(u"folder"_s));
    QVERIFY_THROWS_EXCEPTION(EFOpenError, TFileStream(dir.filePath(name)));
}

namespace {

// The marker text keeps a file that cannot be opened apart from an empty one in a failed
// comparison.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
}

// False also on a short write. The QFile closes on return, so the file can be opened exclusively
// right after.
bool put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// The backup takes the next free name without replacing the taken one, a temporary that a killed
// run left is removed and one still held open is not, and the write-back is read back whole.
void tst_WinPlatform::backupNeverReplacesAndLeavesNoTemporary()
{
    QTemporaryDir dir;
    const QString save = dir.filePath(u"data1.dat"_s);
    QByteArray bytes(70000, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i % 251);
    QVERIFY(put(save, bytes));
    const QDateTime now = QDateTime::currentDateTime();
    QStringList taken;
    // The guard takes its stamp from the clock some time after now was read. Occupying the names
    // of ten seconds in a row means the plain name is taken whichever of them it hits, and the
    // backup has to move on to "-2".
    for (int second = 0; second < 10; ++second) {
        taken << save + u'.' + now.addSecs(second).toString(u"yyyyMMdd-HHmmss"_s) + u".bak"_s;
        QVERIFY(put(taken.last(), "earlier"));
    }
    const QString leftover = dir.filePath(u".data1.dat.20200101-000000.tmp"_s);
    const QString held = dir.filePath(u".data1.dat.20200101-000001.tmp"_s);
    QVERIFY(put(leftover, "partial"));
    QVERIFY(put(held, "partial"));
    // Opened without FILE_SHARE_DELETE, so Windows refuses to delete this temporary while the
    // handle lives.
    const HANDLE holder = CreateFileW(wide(QDir::toNativeSeparators(held)).c_str(), GENERIC_WRITE,
        FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    QVERIFY(holder != INVALID_HANDLE_VALUE);

    QByteArray edited = bytes;
    edited[40] = char(0x58);
    QString backup;
    {
        TFileStream stream(save);
        QByteArray read(bytes.size(), '\0');
        QCOMPARE(stream.Read(read.data(), read.size()), bytes.size());
        SaveGuard guard(save, stream);
        // Handed over before the buffer changes. The 40 and 1 match the one byte edited next, and
        // the guard needs this because WriteBack receives only the edited bytes.
        guard.KeepOriginal(
            { reinterpret_cast<const std::uint8_t*>(read.constData()), std::size_t(read.size()) }, 40, 1);
        read[40] = char(0x58);
        backup = QDir::fromNativeSeparators(guard.WriteBack(
            stream, { reinterpret_cast<const std::uint8_t*>(read.constData()), std::size_t(read.size()) }));
    }
    // Held until the guard is done, so that its clearing of old temporaries meets a file it cannot
    // remove.
    CloseHandle(holder);
    QVERIFY2(backup.endsWith(u"-2.bak"_s), qPrintable(backup));
    // The backup has the bytes from before the edit, 0x28 at offset 40, while the save has 0x58
    // there.
    QCOMPARE(contents(backup), bytes);
    QCOMPARE(contents(save), edited);
    for (const QString& name : taken)
        QCOMPARE(contents(name), QByteArray("earlier"));
    // One list checks three things: the leftover is gone, this run's own temporary is gone, and
    // the held one is still there.
    QCOMPARE(QDir(dir.path()).entryList({ u".*.tmp"_s }, QDir::Files | QDir::Hidden),
        QStringList { u".data1.dat.20200101-000001.tmp"_s });
}

void tst_WinPlatform::backupOfALongName_data()
{
    QTest::addColumn<QString>("tail"); // the save's name, after filler up to the whole path's limit
    QTest::newRow("ASCII") << u"d.dat"_s;
    // Twelve characters of two UTF-16 units each, so a cut by plain count could fall in the middle
    // of one.
    QTest::newRow("surrogate pairs at the cut")
        << QString::fromUcs4(std::u32string(12, U'\U0001F3AE').c_str()) + u".dat"_s;
}

// A save whose path is as long as Windows lets a path be still gets a backup: the start of its
// name, whole characters only, the stamp and ".bak", within MAX_PATH.
void tst_WinPlatform::backupOfALongName()
{
    QFETCH(QString, tail);
    QTemporaryDir dir;
    const QString folder = QDir::toNativeSeparators(dir.path());
    // MAX_PATH is 260 with the terminating zero, which leaves 259 units. With a folder of 50 and a
    // tail of 5, the filler is 260 - 1 - 50 - 1 - 5 = 203, and the path is 50 + 1 + 208 = 259.
    const QString name = QString(MAX_PATH - 1 - int(folder.size()) - 1 - int(tail.size()), u'd') + tail;
    const QString save = dir.filePath(name);
    QCOMPARE(QDir::toNativeSeparators(save).size(), MAX_PATH - 1);
    QVERIFY(put(save, "save bytes"));
    TFileStream stream(save);
    SaveGuard guard(save, stream);
    const QByteArray bytes = "save bytes";
    const QString backup = guard.WriteBackup(
        { reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()) });
    QVERIFY2(backup.size() < MAX_PATH, qPrintable(backup));
    QCOMPARE(contents(backup), bytes);
    // Takes off the dot, the 15 characters of the stamp and ".bak", 20 in all, which leaves the
    // part kept from the save's name.
    const QString start = QFileInfo(backup).fileName().chopped(20);
    // A high surrogate at the end would mean that the cut had split a character.
    QVERIFY2(
        name.startsWith(start) && !start.isEmpty() && !start.back().isHighSurrogate(), qPrintable(backup));
}

void tst_WinPlatform::exeNameHasTheDriveLetter()
{
    TApplication application;
    const QString exe = application.ExeName();
    QVERIFY2(QRegularExpression(u"^[A-Za-z]:\\\\[^/]*\\.exe$"_s).match(exe).hasMatch(), qPrintable(exe));
    // The four characters of ".exe" are replaced, so C:\a\b.exe gives C:\a\b.HLP.
    QCOMPARE(TApplication::HelpFileFor(exe), exe.chopped(4) + u".HLP"_s);
}

void tst_WinPlatform::systemErrorsInJapanese_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("disk full") << int(ERROR_DISK_FULL) << u"ディスクの空き領域が足りません"_s;
    QTest::newRow("handle disk full") << int(ERROR_HANDLE_DISK_FULL) << u"ディスクの空き領域が足りません"_s;
    QTest::newRow("access denied") << int(ERROR_ACCESS_DENIED) << u"アクセスが許可されていません"_s;
    QTest::newRow("write protected") << int(ERROR_WRITE_PROTECT) << u"読み取り専用のファイルシステムです"_s;
    QTest::newRow("name too long") << int(ERROR_FILENAME_EXCED_RANGE) << u"名前が長すぎます"_s;
    QTest::newRow("input/output") << int(ERROR_IO_DEVICE) << u"入出力エラーが発生しました"_s;
    QTest::newRow("sharing violation") << int(ERROR_SHARING_VIOLATION) << u"他のプログラムが使用中です"_s;
    QTest::newRow("lock violation") << int(ERROR_LOCK_VIOLATION) << u"他のプログラムが使用中です"_s;
    // Any other: the system's own text with the number.
    QTest::newRow("invalid function") << int(ERROR_INVALID_FUNCTION) << u"（エラー番号 1）"_s;
}

void tst_WinPlatform::systemErrorsInJapanese()
{
    QFETCH(int, error);
    QFETCH(QString, text);
    const QString shown = SystemErrorText(error);
    // An expected text that opens with the full-width bracket is only an ending, because the
    // system's wording depends on its language. The shown text must then be longer than that
    // ending, so the number alone does not pass.
    QVERIFY2(shown == text || (text.startsWith(u'（') && shown.endsWith(text) && shown.size() > text.size()),
        qPrintable(shown));
}

// On Windows a program has no standard error: the Error box carries the cause behind its details.
void tst_WinPlatform::errorBoxCarriesTheCause()
{
    TApplication application;
    Application = &application;
    // Needed for the details button, whose label is checked in Japanese at the end.
    QVERIFY(InstallPlatformTranslation());
    QTemporaryDir dir;
    const QString path = dir.filePath(u"data1.dat"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(93, 'a')) == 93);
    file.close();
    // Held by another program, with no sharing at all.
    HANDLE held = CreateFileW(
        wide(QDir::toNativeSeparators(path)).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    QVERIFY(held != INVALID_HANDLE_VALUE);

    SeenBox seen;
    int boxes = 0;
    // Must be in place before the button is clicked: the box is modal, and the click below returns
    // only after something has closed it. What the box shows is copied first, since the box does
    // not outlive the form's handler.
    ModalWatcher watcher([&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            ++boxes;
            seen = SeenBox::Of(*box);
            box->button(QMessageBox::Ok)->click();
        }
    });
    {
        TForm8 form;
        form.show();
        // Sets the chosen file directly, so no file dialog has to open in this test.
        form.OpenDialog1.FileName = QDir::toNativeSeparators(path); // as the dialog gives it
        form.MaskEdit1->SetText(u"100"_s);
        form.MaskEdit2->SetText(u"300"_s);
        form.Button1->click();
    }
    CloseHandle(held);
    // The global points to a local object and is cleared before that object goes away.
    Application = nullptr;

    QCOMPARE(boxes, 1);
    QCOMPARE(seen.text, u"書き換え処理でエラーが発生しました。"_s);
    QCOMPARE(seen.caption, u"ファイル書き換え処理"_s);
    QCOMPARE(seen.icon, QMessageBox::Information);
    QCOMPARE(seen.buttons, int(QMessageBox::Ok));
    QVERIFY2(seen.details.contains(QDir::toNativeSeparators(path))
            && seen.details.contains(u"他のプログラムが使用中です"_s),
        qPrintable(seen.details));
    QVERIFY2(seen.detailsButton.startsWith(u"詳細"_s), qPrintable(seen.detailsButton));
}

// Documents, Saved Games and Desktop of the user's profile, in that order, and in the dialog after
// Qt's own places with the folder of the file chosen last.
void tst_WinPlatform::openDialogOffersWindowsPlaces()
{
    const QDir profile(QDir::fromNativeSeparators(qEnvironmentVariable("USERPROFILE")));
    QVERIFY(profile.exists());
    QStringList expected;
    // Only folders that exist are expected, so PlayerPlaces() has to leave out the others and keep
    // the order of the rest.
    for (const QString& name : { u"Documents"_s, u"Saved Games"_s, u"Desktop"_s })
        if (profile.exists(name))
            expected.append(profile.filePath(name));
    // Keeps the comparison from passing on an empty or nearly empty list.
    QVERIFY2(expected.size() >= 2, qPrintable(expected.join(u", ")));
    const QList<SavePlace> places = PlayerPlaces();
    QCOMPARE(places.size(), expected.size());
    // Compared in lower case, because Windows does not tell folder names apart by case.
    for (qsizetype i = 0; i < places.size(); ++i)
        QCOMPARE(places[i].folder.toLower(), expected[i].toLower());

    QTemporaryDir dir;
    TOpenDialog open;
    open.Choose(dir.filePath(u"data1.dat"_s));
    QList<QUrl> sidebar;
    // Set up before Execute, which blocks until the dialog closes. The callback reads the sidebar
    // while the dialog is still there, then rejects it so that Execute can return.
    whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        sidebar = dialog->sidebarUrls();
        dialog->reject();
    });
    open.Execute(nullptr);
    // Qt's own two places come first: the bare "file:" address, which stands for the computer, and
    // the home folder.
    QList<QUrl> wanted { QUrl(u"file:"_s), QUrl::fromLocalFile(QDir::homePath()) };
    for (const SavePlace& place : places)
        wanted.append(QUrl::fromLocalFile(place.folder));
    wanted.append(QUrl::fromLocalFile(dir.path()));
    QCOMPARE(sidebar, wanted);
}

// The restore list's comparison on Windows: the very bytes, another byte, a backup that another
// program holds without sharing; then the save is free for the restore's exclusive stream.
void tst_WinPlatform::backupsComparedWithTheSave()
{
    QTemporaryDir dir;
    const QString save = dir.filePath(u"data1.dat"_s);
    const QByteArray bytes(100000, 's');
    QByteArray other = bytes;
    // Same length and different only in the last byte, so neither the size nor the start of the
    // file is enough to tell them apart.
    other[99999] = 't';
    // Newest first, the order in which the rows are expected from ListBackups, so that answers[i]
    // belongs to names[i].
    const QStringList names = { u"data1.dat.20250103-100000.bak"_s, u"data1.dat.20250102-100000.bak"_s,
        u"data1.dat.20250101-100000.bak"_s };
    for (const auto& [name, content] :
        { std::pair { save, bytes }, std::pair { dir.filePath(names[0]), bytes },
            std::pair { dir.filePath(names[1]), other }, std::pair { dir.filePath(names[2]), bytes } }) {
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    }
    const HANDLE held = CreateFileW(ToWide(QDir::toNativeSeparators(dir.filePath(names[2]))).c_str(),
        GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(held != INVALID_HANDLE_VALUE);

    // The answers may arrive on another thread, so each access while the comparison runs takes
    // this lock. The mutex, answers and counter are declared outside the block because the
    // callback refers to them for as long as the comparison lives.
    std::mutex mutex;
    std::vector<Sameness> answers(names.size(), Sameness::Pending);
    std::size_t answered = 0;
    {
        const std::vector<SaveBackup> backups = ListBackups(save);
        QCOMPARE(int(backups.size()), 3);
        BackupComparison comparison(save, backups, [&](std::size_t row, Sameness sameness) {
            const std::lock_guard lock(mutex);
            answers[row] = sameness;
            ++answered;
        });
        QVERIFY(comparison.Save().bytes == bytes);
        // Polls until all three rows have answered or the macro's time limit runs out. The lambda
        // is called anew at every try and holds the lock only while it reads the counter.
        QTRY_VERIFY([&] {
            const std::lock_guard lock(mutex);
            return answered == names.size();
        }());
        // Has to come before the stream: TFileStream shares nothing, so its open would fail while
        // the comparison still had the save open.
        comparison.Pause();
        TFileStream stream(save);
        QCOMPARE(stream.Size(), qint64(bytes.size()));
    }
    CloseHandle(held);
    // The unreadable backup has the same bytes as the save, yet it must not be reported as Same or
    // Different, because its content could not be looked at.
    QCOMPARE(answers, (std::vector { Sameness::Same, Sameness::Different, Sameness::Unreadable }));
}

// Supplies main() with the application object that the form and dialog tests need. The include
// after it brings in the moc output, which a Q_OBJECT class defined in a .cpp file requires.
QTEST_MAIN(tst_WinPlatform)
#include "tst_winplatform.moc"
