#include "save/save_guard.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// 8 KiB that no piece put in the wrong place could pass for; the edit goes to offset 40.
QByteArray makeSave()
{
    QByteArray bytes(8192, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i % 251);
    return bytes;
}
const QByteArray before = makeSave();
QByteArray with(QByteArray bytes, int at, const QByteArray& part)
{
    return bytes.replace(at, part.size(), part);
}
const QByteArray edited = with(before, 40, "\x58\x02");
const QByteArray gone = "(no file)";

// Another program's writes, with the shell's $SAVE.
const QString write4 = u"printf ABCD | dd of=\"$SAVE\" bs=1 seek=10 conv=notrunc status=none"_s;
const QString append1 = u"printf X >> \"$SAVE\""_s;
const QString replace = u"head -c 8192 /dev/zero > \"$SAVE.new\" && mv \"$SAVE.new\" \"$SAVE\""_s;
const QString writeStart = u"printf ABCD | dd of=\"$SAVE\" bs=1 conv=notrunc status=none"_s;
// What another run's clean-up does: a temporary that nobody holds goes.
const QString cleaner
    = u"for t in \"$(dirname \"$SAVE\")\"/.data1.dat.*.tmp; do flock -xn \"$t\" rm -f \"$t\"; done"_s;

struct Run {
    int exitCode = -1;
    bool killed = false;
    QString backup; // what the guard answered
    QString error; // its failure's message
};

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : gone;
}

bool put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct stat statOf(const QString& path)
{
    struct stat info { };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        info.st_mode = 0;
    return info;
}

} // namespace

// The save guard and the file stream on real files, each write-back in a process of its own
// (guard_once), with faults from the shim in tests/faults/ and from other programs.
class tst_SaveGuard : public QObject {
    Q_OBJECT

private slots:
    void init();
    void writeBack_data();
    void writeBack();
    void killedRunLeavesNoBackup_data();
    void killedRunLeavesNoBackup();
    void heldTemporaryIsLeftAlone();
    void abandonedTemporaries_data();
    void abandonedTemporaries();
    void takenNames_data();
    void takenNames();
    void ownerAndMode_data();
    void ownerAndMode();
    void longNames_data();
    void longNames();
    void noRoomForAName_data();
    void noRoomForAName();

private:
    Run run(const QStringList& faults = {}, const QStringList& edit = { u"40"_s, u"5802"_s }, int user = -1);
    QStringList entries(const QString& pattern) const;
    QStringList backups() const { return entries(u"*.bak"_s); }
    QStringList temporaries() const { return entries(u".*.tmp"_s); }

    std::unique_ptr<QTemporaryDir> dir_;
    QString folder_;
    QString save_;
};

void tst_SaveGuard::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    folder_ = dir_->filePath(u"saves"_s);
    QVERIFY(QDir().mkpath(folder_));
    save_ = folder_ + u"/data1.dat"_s;
    QVERIFY(put(save_, before));
    QVERIFY(::chmod(QFile::encodeName(save_).constData(), 0640) == 0);
}

Run tst_SaveGuard::run(const QStringList& faults, const QStringList& edit, int user)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"SAVE"_s, save_);
    if (!faults.isEmpty())
        env.insert(u"LD_PRELOAD"_s, QStringLiteral(FAULT_SHIM));
    for (QString fault : faults) {
        fault.replace(u"@save"_s, save_)
            .replace(u"@temporaries"_s, folder_ + u"/.data1.dat.*"_s)
            .replace(u"@folder"_s, folder_);
        env.insert(fault.section(u'=', 0, 0), fault.section(u'=', 1));
    }
    process.setProcessEnvironment(env);
    const QStringList args = QStringList { save_ } + edit;
    if (user >= 0)
        process.start(u"setpriv"_s,
            QStringList { u"--reuid=%1"_s.arg(user), u"--regid=%1"_s.arg(user), u"--clear-groups"_s,
                QStringLiteral(GUARD_ONCE) }
                + args);
    else
        process.start(QStringLiteral(GUARD_ONCE), args);
    Run result;
    // A read or write that spins is a failure here, not a hang.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        qWarning("guard_once did not end within 20 s");
        return result;
    }
    result.exitCode = process.exitCode();
    result.killed = process.exitStatus() == QProcess::CrashExit;
    for (const QString& line :
        QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u"backup: "_s))
            result.backup = line.mid(8);
        else if (line.startsWith(u"error: "_s))
            result.error = line.mid(7);
    }
    return result;
}

QStringList tst_SaveGuard::entries(const QString& pattern) const
{
    QStringList names = QDir(folder_).entryList({ pattern }, QDir::AllEntries | QDir::Hidden | QDir::System);
    for (QString& name : names)
        name = folder_ + u'/' + name;
    return names;
}

void tst_SaveGuard::writeBack_data()
{
    QTest::addColumn<QStringList>("faults"); // "@save", "@temporaries" and "@folder" stand for the paths
    QTest::addColumn<QString>("cause"); // in the guard's failure; empty: the write-back succeeds
    QTest::addColumn<QByteArray>("saveAfter");
    QTest::addColumn<bool>("backedUp"); // one whole backup of the save as it was

    const QByteArray torn = with(before, 40, "\x58");
    const QByteArray overEdit = with(edited, 10, "ABCD");
    const QString ok;
    // clang-format off
    QTest::newRow("plain write-back") << QStringList() << ok << edited << true;
    QTest::newRow("another program writes while the backup is written") << QStringList{u"FAULT_PATH=@temporaries"_s, u"FAULT_OP=create"_s, u"FAULT_DO=run"_s, u"FAULT_COMMAND="_s + write4} << u"他のプログラムが書き込みました。バックアップは"_s << with(before, 10, "ABCD") << true;
    QTest::newRow("another program writes during the write-back") << QStringList{u"FAULT_PATH=@save"_s, u"FAULT_OP=write"_s, u"FAULT_AFTER=41"_s, u"FAULT_DO=run"_s, u"FAULT_COMMAND="_s + write4} << u"書き込み中に他のプログラムが書き換えました。バックアップは"_s << overEdit << true;
    QTest::newRow("another program appends during the write-back") << QStringList{u"FAULT_PATH=@save"_s, u"FAULT_OP=write"_s, u"FAULT_AFTER=41"_s, u"FAULT_DO=run"_s, u"FAULT_COMMAND="_s + append1} << u"書き込み中に大きさが変わりました"_s << edited + "X" << true;
    QTest::newRow("another program renames a file over it during the write-back") << QStringList{u"FAULT_PATH=@save"_s, u"FAULT_OP=fsync"_s, u"FAULT_DO=run"_s, u"FAULT_COMMAND="_s + replace} << u"書き込み中に別のファイルに置き換えられました"_s << QByteArray(8192, '\0') << true;
    QTest::newRow("read ends early at end of file") << QStringList{u"FAULT_PATH=@save"_s, u"FAULT_OP=read"_s, u"FAULT_AFTER=50"_s, u"FAULT_DO=eof"_s} << u"50 / 8192"_s << before << false;
    QTest::newRow("read finds the end of file at once") << QStringList{u"FAULT_PATH=@save"_s, u"FAULT_OP=read"_s, u"FAULT_DO=eof"_s} << u"0 / 8192"_s << before << false;
    QTest::newRow("read again before the backup ends early") << QStringList{u"FAULT_PATH=@save"_s, u"FAULT_OP=read"_s, u"FAULT_AFTER=8200"_s, u"FAULT_DO=eof"_s} << u"読み直せません"_s << before << false;
    QTest::newRow("read again after the backup ends early") << QStringList{u"FAULT_PATH=@save"_s, u"FAULT_OP=read"_s, u"FAULT_AFTER=16392"_s, u"FAULT_DO=eof"_s} << u"読み直せません（ファイルの終わりです）。バックアップは"_s << before << true;
    QTest::newRow("read back after the write-back ends early") << QStringList{u"FAULT_PATH=@save"_s, u"FAULT_OP=read"_s, u"FAULT_AFTER=24576"_s, u"FAULT_DO=eof"_s} << u"書き込んだ内容を確かめられません"_s << edited << true;
    QTest::newRow("FAT's 2-second times: another program writes while the backup is written") << QStringList{u"FAULT_MTIME=2"_s, u"FAULT_PATH=@temporaries"_s, u"FAULT_OP=create"_s, u"FAULT_DO=run"_s, u"FAULT_COMMAND="_s + write4} << u"他のプログラム"_s << with(before, 10, "ABCD") << true;
    QTest::newRow("exFAT's whole seconds: another program writes while the backup is written") << QStringList{u"FAULT_MTIME=1"_s, u"FAULT_PATH=@temporaries"_s, u"FAULT_OP=write"_s, u"FAULT_AFTER=20"_s, u"FAULT_DO=run"_s, u"FAULT_COMMAND="_s + write4} << u"他のプログラム"_s << with(before, 10, "ABCD") << true;
    QTest::newRow("another program writes what was read already, during the read before the backup") << QStringList{u"FAULT_PATH=@save"_s, u"FAULT_OP=read"_s, u"FAULT_AFTER=8200"_s, u"FAULT_DO=run"_s, u"FAULT_COMMAND="_s + writeStart} << u"読み込んだ後に他のプログラムが書き込みました"_s << with(before, 0, "ABCD") << false;
    QTest::newRow("another program writes what was read already, during the read after the backup") << QStringList{u"FAULT_PATH=@save"_s, u"FAULT_OP=read"_s, u"FAULT_AFTER=16392"_s, u"FAULT_DO=run"_s, u"FAULT_COMMAND="_s + writeStart} << u"読み込んだ後に他のプログラムが書き込みました。バックアップは"_s << with(before, 0, "ABCD") << true;
    QTest::newRow("another run's clean-up while the backup is written") << QStringList{u"FAULT_PATH=@temporaries"_s, u"FAULT_OP=write"_s, u"FAULT_AFTER=20"_s, u"FAULT_DO=run"_s, u"FAULT_COMMAND="_s + cleaner} << ok << edited << true;
    QTest::newRow("no room for the write-back (ENOSPC): the save untouched") << QStringList{u"FAULT_PATH=@save"_s, u"FAULT_OP=fallocate"_s, u"FAULT_ERRNO=ENOSPC"_s} << u"ディスクに場所を取れません (ディスクの空き領域が足りません)。バックアップは"_s << before << true;
    QTest::newRow("a file system without reservations (ENOTSUP)") << QStringList{u"FAULT_PATH=@save"_s, u"FAULT_OP=fallocate"_s, u"FAULT_ERRNO=ENOTSUP"_s} << ok << edited << true;
    QTest::newRow("write-back fails once after 41 bytes (ENOSPC): what it replaced goes back") << QStringList{u"FAULT_PATH=@save"_s, u"FAULT_OP=write"_s, u"FAULT_AFTER=41"_s, u"FAULT_DO=once"_s, u"FAULT_ERRNO=ENOSPC"_s} << u"ファイルに書き込めません（ディスクの空き領域が足りません）。書き込む前の内容に戻しました"_s << before << true;
    QTest::newRow("one read interrupted (EINTR)") << QStringList{u"FAULT_PATH=@save"_s, u"FAULT_OP=read"_s, u"FAULT_DO=eintr"_s} << ok << edited << true;
    QTest::newRow("read interrupted after 50 bytes (EINTR)") << QStringList{u"FAULT_PATH=@save"_s, u"FAULT_OP=read"_s, u"FAULT_AFTER=50"_s, u"FAULT_DO=eintr"_s} << ok << edited << true;
    QTest::newRow("write-back interrupted after 41 bytes (EINTR)") << QStringList{u"FAULT_PATH=@save"_s, u"FAULT_OP=write"_s, u"FAULT_AFTER=41"_s, u"FAULT_DO=eintr"_s} << ok << edited << true;
    QTest::newRow("write-back takes nothing after 41 bytes, nor the putting back") << QStringList{u"FAULT_PATH=@save"_s, u"FAULT_OP=write"_s, u"FAULT_AFTER=41"_s, u"FAULT_DO=eof"_s} << u"ファイルに書き込めません（ファイルの終わりです）。書き込む前の内容にも戻せませんでした"_s << torn << true;
    QTest::newRow("backup's write interrupted after 20 bytes (EINTR)") << QStringList{u"FAULT_PATH=@temporaries"_s, u"FAULT_OP=write"_s, u"FAULT_AFTER=20"_s, u"FAULT_DO=eintr"_s} << ok << edited << true;
    QTest::newRow("backup's write takes nothing after 20 bytes") << QStringList{u"FAULT_PATH=@temporaries"_s, u"FAULT_OP=write"_s, u"FAULT_AFTER=20"_s, u"FAULT_DO=eof"_s} << u"バックアップ"_s << before << false;
    QTest::newRow("disk full while writing the backup (ENOSPC)") << QStringList{u"FAULT_PATH=@temporaries"_s, u"FAULT_OP=write"_s, u"FAULT_AFTER=4000"_s, u"FAULT_ERRNO=ENOSPC"_s} << u"バックアップ"_s << before << false;
    QTest::newRow("flush of the backup fails (EIO)") << QStringList{u"FAULT_PATH=@temporaries"_s, u"FAULT_OP=fsync"_s} << u"バックアップ"_s << before << false;
    QTest::newRow("rename without replacing unsupported: a hard link") << QStringList{u"FAULT_PATH=@temporaries"_s, u"FAULT_OP=rename"_s, u"FAULT_ERRNO=EINVAL"_s} << ok << edited << true;
    QTest::newRow("neither that rename nor hard links (FAT): a rename once the name is free") << QStringList{u"FAULT_PATH=@temporaries"_s, u"FAULT_OP=renameat2,link"_s, u"FAULT_ERRNO=ENOTSUP"_s} << ok << edited << true;
    QTest::newRow("backup cannot be named (EACCES)") << QStringList{u"FAULT_PATH=@temporaries"_s, u"FAULT_OP=rename"_s, u"FAULT_ERRNO=EACCES"_s} << u"名前を付けられません"_s << before << false;
    QTest::newRow("folder's flush fails after the backup (EIO)") << QStringList{u"FAULT_PATH=@folder"_s, u"FAULT_OP=fsync"_s} << u"フォルダをディスクに書き込めません（入出力エラーが発生しました）"_s << before << true;
    // clang-format on
}

// The save holds the edit only when the guard answers success; otherwise what it held or what
// another program wrote. A backup is whole or absent, and no temporary stays behind.
void tst_SaveGuard::writeBack()
{
    QFETCH(QStringList, faults);
    QFETCH(QString, cause);
    QFETCH(QByteArray, saveAfter);
    QFETCH(bool, backedUp);

    const Run result = run(faults);
    QVERIFY(!result.killed);
    if (cause.isEmpty()) {
        QVERIFY2(result.exitCode == 0, qPrintable(result.error));
    } else {
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.error.contains(cause), qPrintable(result.error));
    }
    QCOMPARE(contents(save_), saveAfter);
    const QStringList made = backups();
    QCOMPARE(made.size(), int(backedUp));
    if (backedUp) {
        QCOMPARE(contents(made[0]), before);
        QCOMPARE(statOf(made[0]).st_mode & 07777, mode_t(0640));
        QVERIFY2(QRegularExpression(u"/data1\\.dat\\.\\d{8}-\\d{6}\\.bak$"_s).match(made[0]).hasMatch(),
            qPrintable(made[0]));
        // Once the backup exists, a failure names it.
        if (cause.isEmpty())
            QCOMPARE(result.backup, made[0]);
        else
            QVERIFY2(result.error.startsWith(save_ + u": "_s) && result.error.contains(made[0]),
                qPrintable(result.error));
    }
    QCOMPARE(temporaries(), QStringList());
}

void tst_SaveGuard::killedRunLeavesNoBackup_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<bool>("backedUp"); // the killed run's backup exists (and is whole)

    // clang-format off
    QTest::newRow("killed as the temporary is created") << QStringList{u"FAULT_PATH=@temporaries"_s, u"FAULT_OP=create"_s, u"FAULT_DO=kill"_s} << false;
    QTest::newRow("killed after 1 byte of the copy") << QStringList{u"FAULT_PATH=@temporaries"_s, u"FAULT_OP=write"_s, u"FAULT_AFTER=1"_s, u"FAULT_DO=kill"_s} << false;
    QTest::newRow("killed after 4000 bytes of the copy") << QStringList{u"FAULT_PATH=@temporaries"_s, u"FAULT_OP=write"_s, u"FAULT_AFTER=4000"_s, u"FAULT_DO=kill"_s} << false;
    QTest::newRow("killed after 8191 bytes of the copy") << QStringList{u"FAULT_PATH=@temporaries"_s, u"FAULT_OP=write"_s, u"FAULT_AFTER=8191"_s, u"FAULT_DO=kill"_s} << false;
    QTest::newRow("killed after all 8192 bytes of the copy") << QStringList{u"FAULT_PATH=@temporaries"_s, u"FAULT_OP=fsync"_s, u"FAULT_DO=kill"_s} << false;
    QTest::newRow("killed as the copy is named") << QStringList{u"FAULT_PATH=@temporaries"_s, u"FAULT_OP=rename"_s, u"FAULT_DO=kill"_s} << false;
    QTest::newRow("killed at the folder's flush") << QStringList{u"FAULT_PATH=@folder"_s, u"FAULT_OP=fsync"_s, u"FAULT_DO=kill"_s} << true;
    // clang-format on
}

// A run killed anywhere in the making of the backup leaves no partial backup, only at most a
// hidden temporary, which the next run removes before it writes the edit and a whole backup.
void tst_SaveGuard::killedRunLeavesNoBackup()
{
    QFETCH(QStringList, faults);
    QFETCH(bool, backedUp);

    const Run killed = run(faults);
    QVERIFY2(killed.killed, qPrintable(killed.error));
    QCOMPARE(contents(save_), before);
    const QStringList first = backups();
    QCOMPARE(first.size(), int(backedUp));
    for (const QString& name : first)
        QCOMPARE(contents(name), before);

    const Run next = run();
    QVERIFY2(next.exitCode == 0, qPrintable(next.error));
    QCOMPARE(contents(save_), edited);
    const QStringList all = backups();
    QCOMPARE(all.size(), first.size() + 1);
    QVERIFY(all.contains(next.backup));
    for (const QString& name : all)
        QCOMPARE(contents(name), before);
    QCOMPARE(temporaries(), QStringList());
}

// A temporary that a running program still writes (it holds the lock) is not another run's leftover.
void tst_SaveGuard::heldTemporaryIsLeftAlone()
{
    const QString held = folder_ + u"/.data1.dat.20200101-000000.tmp"_s;
    QVERIFY(put(held, "partial"));
    QProcess holder;
    holder.start(u"sh"_s, { u"-c"_s, u"exec 9<\"$0\" && flock -x 9 && echo held && exec sleep 30"_s, held });
    QVERIFY(holder.waitForReadyRead(10000));
    const Run result = run();
    holder.kill();
    holder.waitForFinished();
    QVERIFY2(result.exitCode == 0, qPrintable(result.error));
    QCOMPARE(temporaries(), QStringList { held });
    QCOMPARE(contents(held), QByteArray("partial"));

    // Once nobody holds it, the next run removes it.
    QVERIFY(put(save_, before));
    QVERIFY2(run().exitCode == 0, "second run");
    QCOMPARE(temporaries(), QStringList());
}

void tst_SaveGuard::abandonedTemporaries_data()
{
    QTest::addColumn<QString>("name"); // in the save's folder
    QTest::addColumn<QString>("kind"); // file, fifo, link (dangling) or folder
    QTest::addColumn<bool>("removed");

    // clang-format off
    QTest::newRow("this save's temporary") << u".data1.dat.20240101-000000.tmp"_s << u"file"_s << true;
    QTest::newRow("this save's temporary -2") << u".data1.dat.20240101-000000-2.tmp"_s << u"file"_s << true;
    QTest::newRow("a start of the save's name (a player's file)") << u".d.20240101-000000.tmp"_s << u"file"_s << false;
    QTest::newRow("the save's name without its extension") << u".data1.20240101-000000.tmp"_s << u"file"_s << false;
    QTest::newRow("another save's temporary") << u".data2.dat.20240101-000000.tmp"_s << u"file"_s << false;
    QTest::newRow("a longer name's temporary") << u".data1.dat.old.20240101-000000.tmp"_s << u"file"_s << false;
    QTest::newRow("suffix -1, never written") << u".data1.dat.20240101-000000-1.tmp"_s << u"file"_s << false;
    QTest::newRow("suffix -02") << u".data1.dat.20240101-000000-02.tmp"_s << u"file"_s << false;
    QTest::newRow("not hidden") << u"data1.dat.20240101-000000.tmp"_s << u"file"_s << false;
    QTest::newRow("a FIFO with a temporary's name") << u".data1.dat.20240101-000000.tmp"_s << u"fifo"_s << false;
    QTest::newRow("a dangling link with a temporary's name") << u".data1.dat.20240101-000000.tmp"_s << u"link"_s << false;
    QTest::newRow("a folder with a temporary's name") << u".data1.dat.20240101-000000.tmp"_s << u"folder"_s << false;
    // clang-format on
}

// The clean-up before a backup removes nothing but a plain file whose whole name is one that this
// save's backups use on their way, and that nobody holds.
void tst_SaveGuard::abandonedTemporaries()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, removed);

    const QString path = folder_ + u'/' + name;
    const QByteArray at = QFile::encodeName(path);
    if (kind == u"file"_s)
        QVERIFY(put(path, "left"));
    else if (kind == u"fifo"_s)
        QVERIFY(::mkfifo(at.constData(), 0600) == 0);
    else if (kind == u"link"_s)
        QVERIFY(QFile::link(dir_->filePath(u"target"_s), path));
    else
        QVERIFY(QDir().mkdir(path));
    const Run result = run();
    QVERIFY2(result.exitCode == 0, qPrintable(result.error));
    QCOMPARE(contents(save_), edited);
    QCOMPARE(statOf(path).st_mode == 0, removed);
    if (!removed && kind == u"file"_s)
        QCOMPARE(contents(path), QByteArray("left"));
    QVERIFY(!QFileInfo::exists(dir_->filePath(u"target"_s)));
}

void tst_SaveGuard::takenNames_data()
{
    QTest::addColumn<QStringList>("taken"); // suffixes before ".bak" for each second from now on
    QTest::addColumn<bool>("temporary"); // the temporaries' names taken, not the backups'
    QTest::addColumn<QString>("kind"); // what holds them: file, a file that another run holds (and writes),
                                       // folder or a dangling link
    QTest::addColumn<QString>("expected"); // the suffix of the new backup

    // clang-format off
    QTest::newRow("only the plain backup name taken") << QStringList{u""_s} << false << u"file"_s << u"-2"_s;
    QTest::newRow("the plain name and -2 taken") << QStringList{u""_s, u"-2"_s} << false << u"file"_s << u"-3"_s;
    QTest::newRow("-2 taken, the plain name free") << QStringList{u"-2"_s} << false << u"file"_s << u""_s;
    QTest::newRow("a folder holds the plain name") << QStringList{u""_s} << false << u"folder"_s << u"-2"_s;
    QTest::newRow("a dangling link holds the plain name") << QStringList{u""_s} << false << u"link"_s << u"-2"_s;
    QTest::newRow("another run writes the temporaries of the plain name and -2") << QStringList{u""_s, u"-2"_s} << true << u"held"_s << u""_s;
    QTest::newRow("a dangling link holds the plain temporary's name") << QStringList{u""_s} << true << u"link"_s << u""_s;
    // clang-format on
}

// A name that anything holds is never touched, not even through a link: the next number is taken.
void tst_SaveGuard::takenNames()
{
    QFETCH(QStringList, taken);
    QFETCH(bool, temporary);
    QFETCH(QString, kind);
    QFETCH(QString, expected);

    const QDateTime now = QDateTime::currentDateTime();
    QStringList names;
    std::vector<int> held;
    const auto release = qScopeGuard([&] {
        for (const int fd : held)
            ::close(fd);
    });
    for (int second = 0; second < 10; ++second) {
        const QString stamp = now.addSecs(second).toString(u"yyyyMMdd-HHmmss"_s);
        for (const QString& suffix : taken) {
            const QString name = temporary ? folder_ + u"/.data1.dat."_s + stamp + suffix + u".tmp"_s
                                           : save_ + u'.' + stamp + suffix + u".bak"_s;
            if (kind == u"file"_s || kind == u"held"_s)
                QVERIFY(put(name, "earlier"));
            if (kind == u"held"_s) {
                held.push_back(::open(QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC));
                QVERIFY(held.back() >= 0 && ::flock(held.back(), LOCK_EX | LOCK_NB) == 0);
            } else if (kind == u"folder"_s)
                QVERIFY(QDir().mkdir(name));
            else if (kind == u"link"_s)
                QVERIFY(QFile::link(dir_->filePath(u"target"_s), name));
            names << name;
        }
    }
    const Run result = run();
    QVERIFY2(result.exitCode == 0, qPrintable(result.error));
    QVERIFY2(QRegularExpression(u"/data1\\.dat\\.\\d{8}-\\d{6}"_s + expected + u"\\.bak$"_s)
                 .match(result.backup)
                 .hasMatch(),
        qPrintable(result.backup));
    QVERIFY(!names.contains(result.backup));
    QCOMPARE(contents(result.backup), before);
    for (const QString& name : names)
        if (kind == u"file"_s || kind == u"held"_s)
            QCOMPARE(contents(name), QByteArray("earlier"));
    QVERIFY(!QFileInfo::exists(dir_->filePath(u"target"_s)));
}

void tst_SaveGuard::ownerAndMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("mask"); // the umask of the run
    QTest::addColumn<int>("owner"); // -1: the suite's own
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("runAs"); // uid and gid of the run; -1: the suite's own
    QTest::addColumn<int>("expectedOwner"); // -1: the suite's own; -2: runAs
    QTest::addColumn<int>("expectedGroup");

    // clang-format off
    QTest::newRow("0666 under umask 022") << 0666 << 022 << -1 << -1 << -1 << -1 << -1;
    QTest::newRow("0600 under umask 0") << 0600 << 0 << -1 << -1 << -1 << -1 << -1;
    QTest::newRow("0664 under umask 077") << 0664 << 077 << -1 << -1 << -1 << -1 << -1;
    QTest::newRow("root:games, run as root") << 0664 << 022 << 0 << 60 << -1 << 0 << 60;
    QTest::newRow("another user's 0600 save, run as root") << 0600 << 022 << 12345 << 12346 << -1 << 12345 << 12346;
    QTest::newRow("root's 0666 save, run as nobody: owner cannot be given") << 0666 << 022 << 0 << 0 << 65534 << -2 << -2;
    // clang-format on
}

// A backup has the save's permission bits whatever the umask, and its owner and group where the
// run may give them; where it may not, the run goes on.
void tst_SaveGuard::ownerAndMode()
{
    QFETCH(int, mode);
    QFETCH(int, mask);
    QFETCH(int, owner);
    QFETCH(int, group);
    QFETCH(int, runAs);
    QFETCH(int, expectedOwner);
    QFETCH(int, expectedGroup);

    if ((owner >= 0 || runAs >= 0) && ::geteuid() != 0)
        QSKIP("giving files to other owners needs root");
    const QByteArray path = QFile::encodeName(save_);
    QVERIFY(::chmod(path.constData(), mode_t(mode)) == 0);
    if (owner >= 0)
        QVERIFY(::chown(path.constData(), uid_t(owner), gid_t(group)) == 0);
    if (runAs >= 0) {
        // The run may reach the folder and write in it, as the save's mode lets it write the save.
        QVERIFY(::chmod(QFile::encodeName(dir_->path()).constData(), 0711) == 0);
        QVERIFY(::chmod(QFile::encodeName(folder_).constData(), 0777) == 0);
    }
    const mode_t previous = ::umask(mode_t(mask));
    const Run result = run({}, { u"40"_s, u"5802"_s }, runAs);
    ::umask(previous);
    QVERIFY2(result.exitCode == 0, qPrintable(result.error));
    QCOMPARE(contents(save_), edited);
    const struct stat backup = statOf(result.backup);
    QCOMPARE(contents(result.backup), before);
    QCOMPARE(int(backup.st_mode & 07777), mode);
    const auto expected = [&](int value, int own) { return value == -1 ? own : value == -2 ? runAs : value; };
    QCOMPARE(int(backup.st_uid), expected(expectedOwner, int(::geteuid())));
    QCOMPARE(int(backup.st_gid), expected(expectedGroup, int(::getegid())));
}

void tst_SaveGuard::longNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("shortened");

    // clang-format off
    QTest::newRow("200 bytes: kept whole") << QString(196, u'd') + u".dat"_s << false;
    QTest::newRow("235 bytes: the longest kept whole") << QString(231, u'd') + u".dat"_s << false;
    QTest::newRow("236 bytes") << QString(232, u'd') + u".dat"_s << true;
    QTest::newRow("255 bytes") << QString(251, u'd') + u".dat"_s << true;
    QTest::newRow("3-byte characters (UTF-8)") << QString(83, u'セ') + u".dat"_s << true;
    QTest::newRow("4-byte characters (UTF-8), odd cut") << u"a"_s + QString::fromUcs4(std::u32string(62, U'\U0001F3AE').c_str()) + u".dat"_s << true;
    QTest::newRow("4-byte characters (UTF-8), the cut inside one") << u"aaa"_s + QString::fromUcs4(std::u32string(62, U'\U0001F3AE').c_str()) + u".dat"_s << true;
    // clang-format on
}

// Any save whose name the folder holds can be backed up: a name too long keeps the start of the
// save's name, whole characters only, the stamp and ".bak", and is as long as the folder allows.
void tst_SaveGuard::longNames()
{
    QFETCH(QString, name);
    QFETCH(bool, shortened);

    const QString path = folder_ + u'/' + name;
    QVERIFY2(QFile::rename(save_, path), qPrintable(name));
    save_ = path;
    const Run result = run();
    QVERIFY2(result.exitCode == 0, qPrintable(result.error));
    QCOMPARE(contents(save_), edited);
    QCOMPARE(contents(result.backup), before);

    const QString backup = QFileInfo(result.backup).fileName();
    const QRegularExpressionMatch match
        = QRegularExpression(u"^(.+?)(~[0-9a-f]{8})?\\.(\\d{8}-\\d{6})\\.bak$"_s).match(backup);
    QVERIFY2(match.hasMatch(), qPrintable(backup));
    const QString start = match.captured(1);
    const QByteArray bytes = QFile::encodeName(backup);
    QVERIFY(bytes.size() <= 255);
    QCOMPARE(QString::fromUtf8(bytes).toUtf8(), bytes);
    QVERIFY2(name.startsWith(start), qPrintable(backup));
    QCOMPARE(start.size() < name.size(), shortened);
    // A shortened name carries the whole name's digest: another save with the same start gets another.
    QCOMPARE(match.hasCaptured(2), shortened);
    const QString stamp = match.captured(3);
    if (shortened) {
        // One more character of the name would not fit.
        const int next = name.at(start.size()).isHighSurrogate() ? 2 : 1;
        QVERIFY(QFile::encodeName(name.left(start.size() + next)).size() + bytes.size()
                - QFile::encodeName(start).size()
            > 255);
        const QString sameStart = folder_ + u'/' + name.chopped(5) + u"X.dat"_s;
        QVERIFY(QFileInfo(SaveGuard::BackupName(sameStart, stamp, 1)).fileName() != backup);
    }
    QCOMPARE(SaveGuard::BackupName(save_, stamp, 1), result.backup);
}

void tst_SaveGuard::noRoomForAName_data()
{
    QTest::addColumn<int>("room"); // bytes that the folder's path leaves for a name in it
    QTest::addColumn<QString>("start"); // of the backup's name; empty: no backup can be named

    // The name's start, a digest of 9 and ".<stamp>.bak" of 19; the temporary's lead 1 more.
    // clang-format off
    QTest::newRow("room for two characters of the name") << 31 << u"dd"_s;
    QTest::newRow("room for the digest and the stamp alone") << 30 << QString();
    // clang-format on
}

// A folder whose path leaves too little room gets no backup named by its digest and stamp alone:
// a name keeps at least one character of the save's.
void tst_SaveGuard::noRoomForAName()
{
    QFETCH(int, room);
    QFETCH(QString, start);

    // PATH_MAX 4096 with its final zero: the folder's path, "/" and the name.
    QString folder = folder_;
    const int length = 4096 - 1 - 1 - room;
    while (QFile::encodeName(folder).size() < length)
        folder
            += u'/' + QString(std::min<qsizetype>(200, length - QFile::encodeName(folder).size() - 1), u'f');
    QCOMPARE(QFile::encodeName(folder).size(), length);
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + u"/dddddddddd.dat"_s;
    QVERIFY(QFile::rename(save_, path));
    save_ = path;
    const Run result = run();
    if (start.isEmpty()) {
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.error.contains(u"フォルダの名前が長すぎて、バックアップの名前が収まりません"_s),
            qPrintable(result.error));
        QCOMPARE(contents(save_), before);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList { u"dddddddddd.dat"_s });
    } else {
        QVERIFY2(result.exitCode == 0, qPrintable(result.error));
        QCOMPARE(contents(save_), edited);
        QCOMPARE(contents(result.backup), before);
        QVERIFY2(QFileInfo(result.backup).fileName().startsWith(start + u'~'), qPrintable(result.backup));
    }
}

QTEST_GUILESS_MAIN(tst_SaveGuard)
#include "tst_saveguard.moc"
