/*
 * Puts one kind of object at a path in a temporary directory, then reads it through
 * ReadWholeFileBytes or TFileReader. The first reports failure by an empty optional and a cause in
 * why, the second by throwing EReadError with the path and cause in its message. Rows that must
 * succeed compare the bytes, the others the exact cause.
 */
#include "record/save_image.h"
#include "save/file_reader.h"
#include "save/system_error.h"
#include "save/whole_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// A whole file read by name: only a regular one, and never a wait, whatever lies at the name.
class tst_WholeFile : public QObject {
    Q_OBJECT

private slots:
    void regularFile_data();
    void regularFile();
    void refused_data();
    void refused();
    void readerRefused_data();
    void readerRefused();

private:
    // Shared by every row and removed with the test object. What a row creates stays until then,
    // so rows that make something need names of their own: a second mkfifo at the same path would
    // fail. This is why the reader rows start with "reader-".
    QTemporaryDir dir_;
};

void tst_WholeFile::regularFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("limit");
    QTest::newRow("empty") << QByteArray() << qint64(-1);
    // The length is given because the data starts with a zero byte, which would otherwise end the
    // string at once.
    QTest::newRow("a few bytes") << QByteArray("\x00\x01\xff", 3) << qint64(-1);
    QTest::newRow("larger than one read") << QByteArray(200000, 'x') << qint64(-1);
    // The limit is inclusive: 4096 bytes pass with a limit of 4096, while the "large" row below
    // writes 4097 and is refused. The rows with -1 are read whole, even at 200000 bytes.
    QTest::newRow("exactly at the bound") << QByteArray(4096, 'y') << qint64(4096);
}

void tst_WholeFile::regularFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, limit);
    const QString path = dir_.filePath(u"file"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size());
    // Closing flushes QFile's buffer, so the read below sees all the bytes.
    file.close();
    QString why;
    const std::optional<QByteArray> read = ReadWholeFileBytes(path, &why, limit);
    // QVERIFY2 returns from the test on failure, so the optional is not dereferenced when empty.
    QVERIFY2(read, qPrintable(why));
    QCOMPARE(*read, bytes);
}

void tst_WholeFile::refused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("cause");
    const QString odd = NotRegularFileText();
    // Nothing writes to it: an open or a read that waits never comes back.
    QTest::newRow("FIFO") << u"fifo"_s << odd;
    QTest::newRow("link to /dev/zero") << u"zero"_s << odd;
    QTest::newRow("character device") << u"device"_s << odd;
    // On Linux, open() on a socket's path fails with ENXIO, so the cause is the system's and not
    // the text for an irregular file.
    QTest::newRow("socket") << u"socket"_s << SystemErrorText(ENXIO);
    QTest::newRow("folder") << u"folder"_s << SystemErrorText(EISDIR);
    QTest::newRow("missing") << u"missing"_s << SystemErrorText(ENOENT);
    QTest::newRow("beyond the bound") << u"large"_s << SystemErrorText(EFBIG);
}

void tst_WholeFile::refused()
{
    QFETCH(QString, kind);
    QFETCH(QString, cause);
    const QString path = dir_.filePath(kind);
    const QByteArray at = QFile::encodeName(path);
    if (kind == u"fifo"_s) {
        QVERIFY(::mkfifo(at.constData(), 0600) == 0);
    } else if (kind == u"zero"_s) {
        QVERIFY(QFile::link(u"/dev/zero"_s, path));
    } else if (kind == u"device"_s) {
        // Skips only this row; the other kinds still run without root.
        if (::geteuid() != 0)
            QSKIP("making a device node needs root");
        QVERIFY(::mknod(at.constData(), S_IFCHR | 0600, ::makedev(1, 5)) == 0); // as /dev/zero
    } else if (kind == u"socket"_s) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // Strictly less, so that at least one byte of the zeroed sun_path remains after the copy
        // to end the name.
        QVERIFY(at.size() < qsizetype(sizeof address.sun_path));
        std::memcpy(address.sun_path, at.constData(), size_t(at.size()));
        // bind() creates the socket's entry in the directory, and closing the descriptor does not
        // remove it.
        QVERIFY(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
        ::close(fd);
    } else if (kind == u"folder"_s) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == u"large"_s) {
        QFile file(path);
        // The file goes out of scope at the end of this branch, which closes and flushes it before
        // the read.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(4097, 'z')) == 4097);
    }
    QString why;
    // "missing" matches no branch above, so nothing exists at its path here.
    QVERIFY(!ReadWholeFileBytes(path, &why, 4096));
    QCOMPARE(why, cause);
}

// The reader in pieces opens the same way, and names a folder as no regular file.
void tst_WholeFile::readerRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("cause");
    QTest::newRow("FIFO") << u"reader-fifo"_s << NotRegularFileText();
    QTest::newRow("folder") << u"reader-folder"_s << NotRegularFileText();
    QTest::newRow("missing") << u"reader-missing"_s << SystemErrorText(ENOENT);
}

void tst_WholeFile::readerRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, cause);
    const QString path = dir_.filePath(kind);
    if (kind == u"reader-fifo"_s)
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    else if (kind == u"reader-folder"_s)
        QVERIFY(QDir().mkpath(path));
    try {
        TFileReader reader(path);
        // QFAIL records the failure and returns rather than throwing EReadError, so the handler
        // below does not run.
        QFAIL("opened");
    } catch (const EReadError& error) {
        QCOMPARE(QString::fromUtf8(error.what()), path + u" を読み込めません（"_s + cause + u"）"_s);
    }
}

QTEST_GUILESS_MAIN(tst_WholeFile)
#include "tst_wholefile.moc"
