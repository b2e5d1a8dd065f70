#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// MaxHp 300, Hp 100 at offset 40; the run asks for 100 / 300 and makes MaxHp 600 (58 02).
const QByteArray before
    = QByteArray(40, 'a') + QByteArray::fromHex("2c0164000a770b770c770d7703") + QByteArray(40, 'z');
QByteArray with(QByteArray bytes, int at, const QByteArray& part)
{
    return bytes.replace(at, part.size(), part);
}
const QByteArray edited = with(before, 40, "\x58\x02");
// A backup of the same size, from before an earlier edit.
const QByteArray older = with(before, 40, "\xc8\x00");
// Only the first of MaxHp's two bytes on the disk: 58 01 reads as 344, neither 300 nor 600.
const QByteArray torn = with(before, 40, "\x58");
const QByteArray gone = "(no file)";

const QString rewritten = u"書き換え処理は正常に終了しました。"_s;
const QString failed = u"書き換え処理でエラーが発生しました。"_s;
const QString restoredText = u"バックアップから戻しました。"_s;

struct Run {
    int exitCode = -1;
    bool killed = false;
    QStringList boxes;
    QStringList details; // what a box carried behind its details button
    QString output; // standard output as it came
    QString errors;
};

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : gone;
}

int modeOf(const QString& path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

} // namespace

// The real rewrite run and the real placement store, each in a process of its own, against real
// files, with faults from a second process or from a shim that fails system calls.
class tst_SaveFaults : public QObject {
    Q_OBJECT

private slots:
    void init();
    void saveIsNeverLost_data();
    void saveIsNeverLost();
    void takenBackupNamesAreKept();
    void causeStaysOnOneLine_data();
    void causeStaysOnOneLine();
    void restoreNeverLoses_data();
    void restoreNeverLoses();
    void hiveNeverStopsTheProgram_data();
    void hiveNeverStopsTheProgram();
    void unreadableEarlierSave_data();
    void unreadableEarlierSave();
    void fullDisk_data();
    void fullDisk();
    void realFileSystems_data();
    void realFileSystems();
    void cleanup();

private:
    Run run(const QStringList& args, const QStringList& faults, const QString& save = {},
        const QString& program = QStringLiteral(REWRITE_ONCE));
    QStringList backups() const;
    // Mounts a file system of `kind` (tmpfs of `size` bytes, vfat or exfat on an image file of
    // that size) on a new folder; empty when it could not, with the reason in *why.
    QString mount(const QString& kind, qint64 size, QString* why);

    std::unique_ptr<QTemporaryDir> dir_;
    QString save_;
    QString config_;
    QStringList unmount_; // shell commands for cleanup(), last first
};

void tst_SaveFaults::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(QDir().mkpath(dir_->filePath(u"saves"_s)));
    save_ = dir_->filePath(u"saves/data1.dat"_s);
    config_ = dir_->filePath(u"config"_s);
    QFile file(save_);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(before) == before.size());
    file.close();
    QVERIFY(::chmod(QFile::encodeName(save_).constData(), 0640) == 0);
}

Run tst_SaveFaults::run(
    const QStringList& args, const QStringList& faults, const QString& save, const QString& program)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_CONFIG_HOME"_s, config_);
    env.insert(u"SAVE"_s, save);
    if (!faults.isEmpty())
        env.insert(u"LD_PRELOAD"_s, QStringLiteral(FAULT_SHIM));
    for (const QString& fault : faults)
        env.insert(fault.section(u'=', 0, 0), fault.section(u'=', 1));
    process.setProcessEnvironment(env);
    process.start(program, args);
    Run result;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        qWarning("the run did not end within 60 s");
        return result;
    }
    result.exitCode = process.exitCode();
    result.killed = process.exitStatus() == QProcess::CrashExit;
    result.output = QString::fromUtf8(process.readAllStandardOutput());
    for (const QString& line : result.output.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u"box: "_s))
            result.boxes << line.mid(5);
        if (line.startsWith(u"details: "_s))
            result.details << line.mid(9);
    }
    // Less what the offscreen platform says of itself.
    for (const QString& line :
        QString::fromUtf8(process.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts))
        if (!line.startsWith(u"This plugin does not support"_s) && !line.startsWith(u"QStandardPaths:"_s))
            result.errors += line + u'\n';
    return result;
}

QStringList tst_SaveFaults::backups() const
{
    QStringList names = QDir(dir_->filePath(u"saves"_s)).entryList({ u"*.bak"_s }, QDir::Files);
    for (QString& name : names)
        name = dir_->filePath(u"saves/"_s + name);
    return names;
}

void tst_SaveFaults::saveIsNeverLost_data()
{
    QTest::addColumn<QString>("command"); // run by a second process while the edit dialog is open
    // For the shim; "@save" stands for the save, "@backups" for the temporary files that the
    // backup is written to before it takes its name.
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QString>("outcome"); // the outcome message; empty: the process was killed
    QTest::addColumn<QByteArray>("saveAfter");
    QTest::addColumn<bool>("backedUp");
    QTest::addColumn<QString>("cause"); // in the line on standard error

    const QString write4 = u"printf ABCD | dd of=\"$SAVE\" bs=1 seek=10 conv=notrunc status=none"_s;
    const QByteArray written4 = with(before, 10, "ABCD");
    const QByteArray other = QByteArray(before.size(), 'N');

    // clang-format off
    QTest::newRow("plain edit") << QString() << QStringList() << rewritten << edited << true << QString();
    QTest::newRow("another program writes 4 bytes") << write4 << QStringList() << failed << written4 << false << u"他のプログラムが書き込みました"_s;
    QTest::newRow("another program truncates it to 10 bytes") << u"truncate -s 10 \"$SAVE\""_s << QStringList() << failed << before.left(10) << false << u"大きさが変わりました"_s;
    QTest::newRow("another program appends to it") << u"printf X >> \"$SAVE\""_s << QStringList() << failed << before + "X" << false << u"大きさが変わりました"_s;
    QTest::newRow("another program renames a new save over it") << u"printf %93s | tr ' ' N > \"$SAVE.new\" && mv \"$SAVE.new\" \"$SAVE\""_s << QStringList() << failed << other << false << u"別のファイルに置き換えられました"_s;
    QTest::newRow("another program removes it") << u"rm \"$SAVE\""_s << QStringList() << failed << gone << false << u"削除されたか"_s;
    QTest::newRow("same size and time, other bytes") << u"t=$(stat -c %.9Y \"$SAVE\") && "_s + write4 + u" && touch -d \"@$t\" \"$SAVE\""_s << QStringList() << failed << written4 << false << u"内容が他のプログラムに書き換えられました"_s;
    QTest::newRow("only its time changes") << u"touch -d '2001-01-01' \"$SAVE\""_s << QStringList() << failed << before << false << u"他のプログラムが書き込みました"_s;
    QTest::newRow("read fails at once (EIO)") << QString() << QStringList{u"FAULT_PATH=@save"_s, u"FAULT_OP=read"_s} << failed << before << false << u"0 / 93 バイトで終わりました（入出力エラーが発生しました）"_s;
    QTest::newRow("read ends after 50 bytes (EIO)") << QString() << QStringList{u"FAULT_PATH=@save"_s, u"FAULT_OP=read"_s, u"FAULT_AFTER=50"_s} << failed << before << false << u"50 / 93 バイトで終わりました（入出力エラーが発生しました）"_s;
    QTest::newRow("read again before the write fails (EIO)") << QString() << QStringList{u"FAULT_PATH=@save"_s, u"FAULT_OP=read"_s, u"FAULT_AFTER=93"_s} << failed << before << false << u"読み直せません（入出力エラーが発生しました）"_s;
    QTest::newRow("write fails at once (EIO)") << QString() << QStringList{u"FAULT_PATH=@save"_s, u"FAULT_OP=write"_s} << failed << before << true << u"ファイルに書き込めません（入出力エラーが発生しました）"_s;
    QTest::newRow("write stops after 41 bytes (ENOSPC)") << QString() << QStringList{u"FAULT_PATH=@save"_s, u"FAULT_OP=write"_s, u"FAULT_AFTER=41"_s, u"FAULT_ERRNO=ENOSPC"_s} << failed << torn << true << u"ファイルに書き込めません（ディスクの空き領域が足りません）"_s;
    QTest::newRow("fsync of the save fails (EIO): the bytes go back") << QString() << QStringList{u"FAULT_PATH=@save"_s, u"FAULT_OP=fsync"_s} << failed << before << true << u"ディスクに書き込めません (入出力エラーが発生しました)。書き込む前の内容にも戻せませんでした"_s;
    QTest::newRow("write fails once after 41 bytes (ENOSPC): what it replaced goes back") << QString() << QStringList{u"FAULT_PATH=@save"_s, u"FAULT_OP=write"_s, u"FAULT_AFTER=41"_s, u"FAULT_DO=once"_s, u"FAULT_ERRNO=ENOSPC"_s} << failed << before << true << u"ファイルに書き込めません（ディスクの空き領域が足りません）。書き込む前の内容に戻しました"_s;
    QTest::newRow("no room for the write-back (ENOSPC): the save untouched") << QString() << QStringList{u"FAULT_PATH=@save"_s, u"FAULT_OP=fallocate"_s, u"FAULT_ERRNO=ENOSPC"_s} << failed << before << true << u"ディスクに場所を取れません (ディスクの空き領域が足りません)。バックアップは "_s;
    QTest::newRow("FAT's 2-second times: another program writes while the backup is written") << QString() << QStringList{u"FAULT_MTIME=2"_s, u"FAULT_PATH=@backups"_s, u"FAULT_OP=create"_s, u"FAULT_DO=run"_s, u"FAULT_COMMAND="_s + write4} << failed << written4 << true << u"他のプログラム"_s;
    QTest::newRow("exFAT's whole seconds: another program writes while the backup is written") << QString() << QStringList{u"FAULT_MTIME=1"_s, u"FAULT_PATH=@backups"_s, u"FAULT_OP=write"_s, u"FAULT_AFTER=20"_s, u"FAULT_DO=run"_s, u"FAULT_COMMAND="_s + write4} << failed << written4 << true << u"他のプログラム"_s;
    QTest::newRow("another program writes during the write-back") << QString() << QStringList{u"FAULT_PATH=@save"_s, u"FAULT_OP=write"_s, u"FAULT_AFTER=41"_s, u"FAULT_DO=run"_s, u"FAULT_COMMAND="_s + write4} << failed << with(edited, 10, "ABCD") << true << u"書き込み中に他のプログラムが書き換えました。バックアップは "_s;
    QTest::newRow("SIGKILL after 41 bytes of the write-back") << QString() << QStringList{u"FAULT_PATH=@save"_s, u"FAULT_OP=write"_s, u"FAULT_AFTER=41"_s, u"FAULT_KILL=1"_s} << QString() << torn << true << QString();
    QTest::newRow("backup cannot be created (EACCES)") << QString() << QStringList{u"FAULT_PATH=@backups"_s, u"FAULT_OP=create"_s, u"FAULT_ERRNO=EACCES"_s} << failed << before << false << u"（アクセスが許可されていません）"_s;
    QTest::newRow("disk full while writing the backup (ENOSPC)") << QString() << QStringList{u"FAULT_PATH=@backups"_s, u"FAULT_OP=write"_s, u"FAULT_AFTER=20"_s, u"FAULT_ERRNO=ENOSPC"_s} << failed << before << false << u"（ディスクの空き領域が足りません）"_s;
    QTest::newRow("fsync of the backup fails (EIO)") << QString() << QStringList{u"FAULT_PATH=@backups"_s, u"FAULT_OP=fsync"_s} << failed << before << false << u"（入出力エラーが発生しました）"_s;
    // clang-format on
}

// Whatever happens, the save holds what it held or what another program wrote, the edit only
// over the file that was read, and a backup of what was read lies beside it before it is touched.
void tst_SaveFaults::saveIsNeverLost()
{
    QFETCH(QString, command);
    QFETCH(QStringList, faults);
    QFETCH(QString, outcome);
    QFETCH(QByteArray, saveAfter);
    QFETCH(bool, backedUp);
    QFETCH(QString, cause);

    for (QString& fault : faults)
        fault.replace(u"@save"_s, save_).replace(u"@backups"_s, dir_->filePath(u"saves/.data1.dat.*"_s));
    QStringList args { save_, u"100"_s, u"300"_s, u"600"_s };
    if (!command.isEmpty())
        args << command;
    const Run result = run(args, faults, save_);

    if (outcome.isEmpty()) {
        QVERIFY2(result.killed, qPrintable(result.errors));
        QVERIFY(result.boxes.isEmpty());
    } else {
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.boxes, QStringList { outcome });
    }
    QCOMPARE(contents(save_), saveAfter);

    const QStringList made = backups();
    QCOMPARE(made.size(), backedUp ? 1 : 0);
    if (backedUp) {
        QCOMPARE(contents(made[0]), before);
        QCOMPARE(modeOf(made[0]), 0640);
        QVERIFY2(QRegularExpression(u"^data1\\.dat\\.\\d{8}-\\d{6}\\.bak$"_s)
                     .match(QFileInfo(made[0]).fileName())
                     .hasMatch(),
            qPrintable(made[0]));
    }
    QCOMPARE(QDir(dir_->filePath(u"saves"_s)).entryList(QDir::Files | QDir::Hidden).size(),
        int(saveAfter != gone) + int(backedUp));

    // One line on standard error for an Error, naming the file and the cause; nothing otherwise.
    const QStringList lines = result.errors.split(u'\n', Qt::SkipEmptyParts);
    if (outcome == failed) {
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].contains(save_) && lines[0].contains(cause), qPrintable(lines[0]));
        // The same cause behind the box's details, for a player who sees no terminal.
        QCOMPARE(result.details, QStringList { lines[0].section(u": "_s, 1) });
    } else if (!outcome.isEmpty()) {
        QVERIFY2(lines.isEmpty(), qPrintable(result.errors));
        QCOMPARE(result.details, QStringList());
    }
}

// Earlier backups of the same second are never overwritten: the new one takes the next number.
void tst_SaveFaults::takenBackupNamesAreKept()
{
    const QDateTime now = QDateTime::currentDateTime();
    QStringList taken;
    for (int second = 0; second < 20; ++second) {
        const QString stamp = now.addSecs(second).toString(u"yyyyMMdd-HHmmss"_s);
        for (const QString& suffix : { u""_s, u"-2"_s }) {
            const QString name = save_ + u'.' + stamp + suffix + u".bak"_s;
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("earlier") == 7);
            taken << name;
        }
    }
    const Run result = run({ save_, u"100"_s, u"300"_s, u"600"_s }, {});
    QCOMPARE(result.boxes, QStringList { rewritten });
    QCOMPARE(contents(save_), edited);
    for (const QString& name : taken)
        QCOMPARE(contents(name), QByteArray("earlier"));
    const QStringList made = backups();
    QCOMPARE(made.size(), taken.size() + 1);
    for (const QString& name : made) {
        if (!taken.contains(name)) {
            QVERIFY2(name.endsWith(u"-3.bak"_s), qPrintable(name));
            QCOMPARE(contents(name), before);
        }
    }
}

void tst_SaveFaults::causeStaysOnOneLine_data()
{
    QTest::addColumn<QString>("name"); // of the save, in its folder
    QTest::addColumn<QString>("shown"); // in the line on standard error and the box's details
    QTest::addColumn<bool>("restore"); // a restore from a backup whose write fails, not a run

    // clang-format off
    QTest::newRow("Japanese name, kept as it is") << u"セーブ\u3000１.dat"_s << u"セーブ\u3000１.dat"_s << false;
    QTest::newRow("newline and a forged line") << u"data1.dat\nrewrite_once: all is well"_s << u"data1.dat\\nrewrite_once: all is well"_s << false;
    QTest::newRow("carriage return") << u"data\r1.dat"_s << u"data\\r1.dat"_s << false;
    QTest::newRow("tab") << u"data\t1.dat"_s << u"data\\t1.dat"_s << false;
    QTest::newRow("terminal escape sequence") << u"data\x1b[2K1.dat"_s << u"data\\x1b[2K1.dat"_s << false;
    QTest::newRow("DEL") << u"data\x7f" "1.dat"_s << u"data\\x7f1.dat"_s << false;
    QTest::newRow("C1 next line (U+0085)") << u"data\u0085" "1.dat"_s << u"data\\x851.dat"_s << false;
    QTest::newRow("line separator (U+2028)") << u"data\u2028" "1.dat"_s << u"data\\u20281.dat"_s << false;
    QTest::newRow("restore: newline and a forged line") << u"data1.dat\nrestore_once: all is well"_s << u"data1.dat\\nrestore_once: all is well"_s << true;
    QTest::newRow("restore: terminal escape sequence") << u"data\x1b[2K1.dat"_s << u"data\\x1b[2K1.dat"_s << true;
    // clang-format on
}

// Whatever the save's name holds, an Error gives one line on standard error, which a file name
// cannot forge: its control characters are shown escaped, there and in the box's details.
void tst_SaveFaults::causeStaysOnOneLine()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QFETCH(bool, restore);

    const QString path = dir_->filePath(u"saves/"_s + name);
    QVERIFY(QFile::rename(save_, path));
    const QString chosen = path + u".20250101-100000.bak"_s;
    if (restore) {
        QFile file(chosen);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(older) == older.size());
    }
    const Run result = restore
        ? run({ path, chosen }, { u"FAULT_PATH="_s + path, u"FAULT_OP=write"_s }, path,
            QStringLiteral(RESTORE_ONCE))
        : run({ path, u"100"_s, u"300"_s, u"600"_s }, { u"FAULT_PATH="_s + path, u"FAULT_OP=read"_s });
    QCOMPARE(result.boxes.size(), 1);
    QVERIFY2(result.boxes[0].startsWith(restore ? u"バックアップから戻せませんでした。"_s : failed),
        qPrintable(result.boxes[0]));
    QCOMPARE(contents(path), before);

    QVERIFY2(result.errors.endsWith(u'\n'), qPrintable(result.errors));
    const QString line = result.errors.chopped(1);
    for (const QChar c : line)
        QVERIFY2(c.category() != QChar::Other_Control && c != u'\u2028', qPrintable(line));
    if (restore) {
        // The restore's cause names the backup of the save as it was.
        QVERIFY2(line.startsWith(u"restore_once: "_s), qPrintable(line));
        QVERIFY2(line.contains(u" "_s + dir_->filePath(u"saves/"_s + shown) + u"."_s), qPrintable(line));
        return;
    }
    const QString expected = u"rewrite_once: "_s + dir_->filePath(u"saves/"_s + shown) + u": "_s;
    QVERIFY2(line.startsWith(expected), qPrintable(line));
    QCOMPARE(result.details, QStringList { line.mid(u"rewrite_once: "_s.size()) });
}

void tst_SaveFaults::restoreNeverLoses_data()
{
    QTest::addColumn<QStringList>("faults"); // "@save", "@chosen" and "@folder" stand for the paths
    QTest::addColumn<QString>("outcome"); // the one message; empty: the process was killed
    QTest::addColumn<QByteArray>("saveAfter");
    QTest::addColumn<bool>("backedUp"); // a new backup holds the save as it was
    QTest::addColumn<QString>("cause"); // in the message and the line on standard error

    const QString restored = restoredText;
    const QString failed = u"バックアップから戻せませんでした。"_s;
    const QString write4 = u"printf ABCD | dd of=\"$SAVE\" bs=1 seek=10 conv=notrunc status=none"_s;
    const QByteArray written4 = with(before, 10, "ABCD");
    const QByteArray torn = older.left(41) + before.mid(41);
    // clang-format off
    QTest::newRow("no fault") << QStringList() << restored << older << true << QString();
    QTest::newRow("read of the chosen backup fails (EIO)") << QStringList{u"FAULT_PATH=@chosen"_s, u"FAULT_OP=read"_s} << failed << before << false << u"を読み込めません（入出力エラーが発生しました）"_s;
    QTest::newRow("read of the save fails (EIO)") << QStringList{u"FAULT_PATH=@save"_s, u"FAULT_OP=read"_s} << failed << before << false << u"0 / 93"_s;
    QTest::newRow("new backup cannot be created (EACCES)") << QStringList{u"FAULT_PATH=@folder/*"_s, u"FAULT_OP=create"_s, u"FAULT_ERRNO=EACCES"_s} << failed << before << false << u"（アクセスが許可されていません）"_s;
    QTest::newRow("disk full while writing the new backup (ENOSPC)") << QStringList{u"FAULT_PATH=@folder/*"_s, u"FAULT_OP=write"_s, u"FAULT_AFTER=20"_s, u"FAULT_ERRNO=ENOSPC"_s} << failed << before << false << u"（ディスクの空き領域が足りません）"_s;
    QTest::newRow("fsync of the new backup fails (EIO)") << QStringList{u"FAULT_PATH=@folder/*"_s, u"FAULT_OP=fsync"_s} << failed << before << false << u"（入出力エラーが発生しました）"_s;
    QTest::newRow("SIGKILL while writing the new backup") << QStringList{u"FAULT_PATH=@folder/*"_s, u"FAULT_OP=write"_s, u"FAULT_AFTER=20"_s, u"FAULT_KILL=1"_s} << QString() << before << false << QString();
    QTest::newRow("write of the save fails at once (EIO)") << QStringList{u"FAULT_PATH=@save"_s, u"FAULT_OP=write"_s} << failed << before << true << u"ファイルに書き込めません（入出力エラーが発生しました）"_s;
    QTest::newRow("write of the save stops after 41 bytes (ENOSPC)") << QStringList{u"FAULT_PATH=@save"_s, u"FAULT_OP=write"_s, u"FAULT_AFTER=41"_s, u"FAULT_ERRNO=ENOSPC"_s} << failed << torn << true << u"ファイルに書き込めません（ディスクの空き領域が足りません）"_s;
    QTest::newRow("fsync of the save fails (EIO): the bytes go back") << QStringList{u"FAULT_PATH=@save"_s, u"FAULT_OP=fsync"_s} << failed << before << true << u"ディスクに書き込めません (入出力エラーが発生しました)。書き込む前の内容にも戻せませんでした"_s;
    QTest::newRow("write of the save fails once after 41 bytes (ENOSPC): the save put back") << QStringList{u"FAULT_PATH=@save"_s, u"FAULT_OP=write"_s, u"FAULT_AFTER=41"_s, u"FAULT_DO=once"_s, u"FAULT_ERRNO=ENOSPC"_s} << failed << before << true << u"書き込む前の内容に戻しました。戻す前のセーブデータは "_s;
    QTest::newRow("no room for the restore (ENOSPC): the save untouched") << QStringList{u"FAULT_PATH=@save"_s, u"FAULT_OP=fallocate"_s, u"FAULT_ERRNO=ENOSPC"_s} << failed << before << true << u"ディスクに場所を取れません (ディスクの空き領域が足りません)。戻す前のセーブデータは "_s;
    QTest::newRow("another program writes while the new backup is written") << QStringList{u"FAULT_PATH=@folder/.*"_s, u"FAULT_OP=create"_s, u"FAULT_DO=run"_s, u"FAULT_COMMAND="_s + write4} << failed << written4 << true << u"他のプログラム"_s;
    QTest::newRow("FAT's 2-second times: another program writes while the new backup is written") << QStringList{u"FAULT_MTIME=2"_s, u"FAULT_PATH=@folder/.*"_s, u"FAULT_OP=create"_s, u"FAULT_DO=run"_s, u"FAULT_COMMAND="_s + write4} << failed << written4 << true << u"他のプログラム"_s;
    QTest::newRow("another program writes during the restore's write") << QStringList{u"FAULT_PATH=@save"_s, u"FAULT_OP=write"_s, u"FAULT_AFTER=41"_s, u"FAULT_DO=run"_s, u"FAULT_COMMAND="_s + write4} << failed << with(older, 10, "ABCD") << true << u"書き込み中に他のプログラムが書き換えました"_s;
    QTest::newRow("SIGKILL after 41 bytes of the save") << QStringList{u"FAULT_PATH=@save"_s, u"FAULT_OP=write"_s, u"FAULT_AFTER=41"_s, u"FAULT_KILL=1"_s} << QString() << torn << true << QString();
    // clang-format on
}

// Whatever the point at which a restore fails or is killed, the chosen backup is as it was and the
// save as it was lies whole in the save or in a new backup beside it; no file under a backup's name
// holds anything else.
void tst_SaveFaults::restoreNeverLoses()
{
    QFETCH(QStringList, faults);
    QFETCH(QString, outcome);
    QFETCH(QByteArray, saveAfter);
    QFETCH(bool, backedUp);
    QFETCH(QString, cause);

    const QString chosen = save_ + u".20250101-100000.bak"_s;
    QFile file(chosen);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(older) == older.size());
    file.close();
    for (QString& fault : faults)
        fault.replace(u"@save"_s, save_)
            .replace(u"@chosen"_s, chosen)
            .replace(u"@folder"_s, dir_->filePath(u"saves"_s));
    const Run result = run({ save_, chosen }, faults, save_, QStringLiteral(RESTORE_ONCE));

    if (outcome.isEmpty()) {
        QVERIFY2(result.killed, qPrintable(result.errors));
        QVERIFY(result.boxes.isEmpty());
    } else {
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.boxes.size(), 1);
        QVERIFY2(result.boxes[0].startsWith(outcome) && result.boxes[0].contains(cause),
            qPrintable(result.boxes[0]));
    }
    QCOMPARE(contents(save_), saveAfter);
    QCOMPARE(contents(chosen), older);
    QStringList made = backups();
    made.removeOne(chosen);
    QCOMPARE(made.size(), backedUp ? 1 : 0);
    for (const QString& name : made) {
        QCOMPARE(contents(name), before);
        QCOMPARE(modeOf(name), 0640);
    }
    QVERIFY(contents(save_) == before || !made.isEmpty());
    // A failure after the new backup was made says where it lies.
    if (backedUp && !outcome.isEmpty() && outcome != restoredText)
        QVERIFY2(result.boxes[0].contains(made[0]), qPrintable(result.boxes[0]));

    const QStringList lines = result.errors.split(u'\n', Qt::SkipEmptyParts);
    if (outcome.startsWith(u"バックアップから戻せません"_s)) {
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].contains(cause), qPrintable(lines[0]));
    } else if (!outcome.isEmpty()) {
        QVERIFY2(lines.isEmpty(), qPrintable(result.errors));
    }
}

void tst_SaveFaults::hiveNeverStopsTheProgram_data()
{
    QTest::addColumn<QByteArray>("hive"); // "(no file)": none
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("faults"); // "@folder" stands for the hive's folder
    QTest::addColumn<QString>("message"); // in the box of the close; empty: no box
    QTest::addColumn<bool>("kept"); // the hive's bytes unchanged

    const QByteArray unit8 = "Windows Registry Editor Version 5.00\r\n\r\n"
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\TALQEN\\VELDANOX\\UNIT8]\r\n";
    const QStringList none;
    // clang-format off
    QTest::newRow("UTF-8 byte order mark only") << QByteArray("\xef\xbb\xbf") << 0644 << none << QString() << false;
    QTest::newRow("UTF-16 byte order mark only") << QByteArray("\xff\xfe") << 0644 << none << QString() << false;
    QTest::newRow("lone byte") << QByteArray("\xe3") << 0644 << none << QString() << false;
    QTest::newRow("one bad line") << QByteArray(unit8 + "\"Top\"=dword:zz\r\n\"Left\"=dword:123456789\r\n") << 0644 << none << QString() << false;
    QTest::newRow("incomplete character at the end") << QByteArray(unit8 + "\"Top\"=dword:00000001\r\n\xe3\x81") << 0644 << none << u"解釈できません"_s << true;
    QTest::newRow("read-only hive") << QByteArray(unit8 + "\"Top\"=dword:00000001\r\n") << 0444 << none << u"読み取り専用"_s << true;
    QTest::newRow("hive folder not writable") << gone << 0 << QStringList{u"FAULT_PATH=@folder/*"_s, u"FAULT_OP=create"_s, u"FAULT_ERRNO=EACCES"_s} << u"アクセスが許可されていません"_s << true;
    QTest::newRow("disk full while storing (ENOSPC)") << gone << 0 << QStringList{u"FAULT_PATH=@folder/*"_s, u"FAULT_OP=write"_s, u"FAULT_AFTER=10"_s, u"FAULT_ERRNO=ENOSPC"_s} << u"に書き込めません: ディスクの空き領域が足りません"_s << true;
    QTest::newRow("input/output error while storing (EIO)") << QByteArray(unit8 + "\"Top\"=dword:00000001\r\n") << 0644 << QStringList{u"FAULT_PATH=@folder/*"_s, u"FAULT_OP=fsync"_s} << u"に書き込めません: 入出力エラーが発生しました"_s << true;
    // clang-format on
}

// A hive that is emptied, damaged or cannot be written never stops a start or a close, and never
// loses a line: what cannot be decoded or written is left as it was, with a message naming it.
void tst_SaveFaults::hiveNeverStopsTheProgram()
{
    QFETCH(QByteArray, hive);
    QFETCH(int, mode);
    QFETCH(QStringList, faults);
    QFETCH(QString, message);
    QFETCH(bool, kept);

    const QString folder = config_ + u"/veldanox-edit"_s;
    const QString path = folder + u"/HKEY_LOCAL_MACHINE.reg"_s;
    QVERIFY(QDir().mkpath(folder));
    if (hive != gone) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(hive) == hive.size());
        file.close();
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
    }
    for (QString& fault : faults)
        fault.replace(u"@folder"_s, folder);

    const Run result = run({ u"--close"_s }, faults);
    QCOMPARE(result.exitCode, 0);
    QVERIFY(!result.killed);
    if (message.isEmpty()) {
        QVERIFY2(result.boxes.isEmpty(), qPrintable(result.boxes.join(u'\n')));
    } else {
        QCOMPARE(result.boxes.size(), 1);
        QVERIFY2(
            result.boxes[0].contains(path) && result.boxes[0].contains(message), qPrintable(result.boxes[0]));
    }
    if (kept) {
        QCOMPARE(contents(path), hive);
        if (hive != gone)
            QCOMPARE(modeOf(path), mode);
    } else {
        // Stored afresh, every earlier line kept.
        QByteArray after = contents(path);
        if (after.startsWith("\xff\xfe"))
            after = QString::fromUtf16(
                reinterpret_cast<const char16_t*>(after.constData() + 2), (after.size() - 2) / 2)
                        .toUtf8();
        QVERIFY2(after.contains("\"Height\"=dword:"), after.constData());
        for (const QByteArray& line : hive.split('\n'))
            QVERIFY2(line.size() < 4 || after.contains(line), line.constData());
    }
}

namespace {

bool shell(const QString& command, QString* output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(u"sh"_s, { u"-c"_s, command });
    const bool done = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
    if (output)
        *output = QString::fromUtf8(process.readAll()).trimmed();
    return done;
}

QString quoted(const QString& path)
{
    return u'\'' + QString(path).replace(u"'"_s, u"'\\''"_s) + u'\'';
}

bool writeFile(const QString& path, const QByteArray& bytes, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()
        && (size == bytes.size() || file.resize(size));
}

// The files of a folder whose names end in `end`, hidden ones too.
QStringList filesEnding(const QString& folder, const QString& end)
{
    QStringList names;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.endsWith(end))
            names << folder + u'/' + name;
    return names;
}

} // namespace

QString tst_SaveFaults::mount(const QString& kind, qint64 size, QString* why)
{
    const QString at = dir_->filePath(u"mounted-"_s + kind);
    if (!QDir().mkpath(at)) {
        *why = u"cannot make "_s + at;
        return {};
    }
    QString output;
    if (kind == u"tmpfs"_s) {
        if (::geteuid() != 0) {
            *why = u"mounting a tmpfs needs root"_s;
            return {};
        }
        if (!shell(u"mount -t tmpfs -o size=%1 tmpfs %2"_s.arg(size).arg(quoted(at)), &output)) {
            *why = u"mount -t tmpfs failed here: "_s + output;
            return {};
        }
        unmount_.prepend(u"umount -l "_s + quoted(at));
        return at;
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        *why = u"no /dev/fuse that this user may use"_s;
        return {};
    }
    const QString image = dir_->filePath(kind + u".img"_s);
    const QString make = kind == u"vfat"_s ? u"mkfs.vfat"_s : u"mkfs.exfat"_s;
    const QString driver = kind == u"vfat"_s ? u"fusefat"_s : u"mount.exfat-fuse"_s;
    for (const QString& tool : { make, driver })
        if (!shell(u"command -v "_s + tool)) {
            *why = tool + u" is not installed (Debian's "_s
                + (kind == u"vfat"_s ? u"dosfstools and fusefat"_s : u"exfatprogs and exfat-fuse"_s) + u")"_s;
            return {};
        }
    if (!shell(u"truncate -s %1 %2 && %3 %2"_s.arg(size).arg(quoted(image), make), &output)) {
        *why = make + u" failed: "_s + output;
        return {};
    }
    if (kind == u"vfat"_s) {
        if (!shell(u"fusefat -o rw+ %1 %2"_s.arg(quoted(image), quoted(at)), &output)) {
            *why = u"fusefat failed: "_s + output;
            return {};
        }
    } else {
        // As root the driver wants a block device: a loop device over the image.
        QString loop;
        if (!shell(u"losetup -f --show "_s + quoted(image), &loop)) {
            *why = u"no loop device for the exFAT image: "_s + loop;
            return {};
        }
        unmount_.prepend(u"losetup -d "_s + loop);
        if (!shell(u"mount.exfat-fuse %1 %2"_s.arg(loop, quoted(at)), &output)) {
            *why = u"mount.exfat-fuse failed: "_s + output;
            return {};
        }
    }
    unmount_.prepend(u"fusermount -u "_s + quoted(at) + u" || umount -l "_s + quoted(at));
    return at;
}

void tst_SaveFaults::cleanup()
{
    for (const QString& command : std::as_const(unmount_))
        shell(command);
    unmount_.clear();
}

void tst_SaveFaults::fullDisk_data()
{
    QTest::addColumn<bool>("restore"); // a restore of a backup of chosenSize; otherwise a run
    QTest::addColumn<qint64>("saveSize"); // `before`, then zeros
    QTest::addColumn<bool>("sparse"); // the zeros a hole
    QTest::addColumn<qint64>("chosenSize"); // `older`, then 'o'
    QTest::addColumn<qint64>("room"); // bytes free on the disk before the program starts
    QTest::addColumn<bool>("done"); // rewritten or restored; otherwise an error with nothing changed

    constexpr qint64 KiB = 1024;
    constexpr qint64 MiB = 1024 * KiB;
    // clang-format off
    QTest::newRow("run, sparse 1 MiB save, room for its backup only") << false << MiB << true << qint64(0) << MiB + 256 * KiB << false;
    QTest::newRow("run, 1 MiB save, room for its backup only") << false << MiB << false << qint64(0) << MiB + 256 * KiB << true;
    QTest::newRow("restore, 1 MiB backup over a 256 KiB save, room for the save's backup only") << true << 256 * KiB << false << MiB << 384 * KiB << false;
    QTest::newRow("restore, 1 MiB backup over a 256 KiB save, room enough") << true << 256 * KiB << false << MiB << MiB + 384 * KiB << true;
    QTest::newRow("restore, 256 KiB backup over a 1 MiB save, room for the save's backup only") << true << MiB << false << 256 * KiB << MiB + 128 * KiB << true;
    // clang-format on
}

// A full disk never tears a save: the run or the restore fails while the save is still as it
// was, and the backup of it lies whole beside it; with room enough, all goes through.
void tst_SaveFaults::fullDisk()
{
    QFETCH(bool, restore);
    QFETCH(qint64, saveSize);
    QFETCH(bool, sparse);
    QFETCH(qint64, chosenSize);
    QFETCH(qint64, room);
    QFETCH(bool, done);

    QString why;
    const QString disk = mount(u"tmpfs"_s, 4 * 1024 * 1024, &why);
    if (disk.isEmpty())
        QSKIP(qPrintable(why));
    const QString save = disk + u"/data1.dat"_s;
    const QByteArray was = before + QByteArray(saveSize - before.size(), '\0');
    QVERIFY(sparse ? writeFile(save, before, saveSize) : writeFile(save, was, saveSize));
    const QString chosen = save + u".20250101-100000.bak"_s;
    const QByteArray chosenBytes = older + QByteArray(chosenSize - older.size(), 'o');
    if (restore)
        QVERIFY(writeFile(chosen, chosenBytes, chosenSize));
    struct statvfs free { };
    QVERIFY(::statvfs(QFile::encodeName(disk).constData(), &free) == 0);
    const qint64 available = qint64(free.f_bavail) * qint64(free.f_frsize);
    QVERIFY(available > room);
    QVERIFY(writeFile(disk + u"/filler"_s, QByteArray(available - room, 'f'), available - room));

    const Run result = restore ? run({ save, chosen }, {}, save, QStringLiteral(RESTORE_ONCE))
                               : run({ save, u"100"_s, u"300"_s, u"600"_s }, {}, save);
    QCOMPARE(result.exitCode, 0);
    // A restore of another size asks first.
    QCOMPARE(result.boxes.size(), restore && chosenSize != saveSize ? 2 : 1);
    const QString box = result.boxes.last();
    if (done)
        QCOMPARE(box, restore ? restoredText : rewritten);
    else
        QVERIFY2(box.startsWith(restore ? u"バックアップから戻せませんでした。"_s : failed), qPrintable(box));
    QCOMPARE(contents(save), done ? (restore ? chosenBytes : with(was, 40, "\x58\x02")) : was);
    QStringList made = filesEnding(disk, u".bak"_s);
    made.removeOne(chosen);
    QCOMPARE(made.size(), 1);
    QCOMPARE(contents(made[0]), was);
    if (restore)
        QCOMPARE(contents(chosen), chosenBytes);
    // The failure names the backup of the save as it was, and says that there was no room.
    if (!done) {
        const QString said = restore ? box : result.details.join(u'\n');
        QVERIFY2(
            said.contains(made[0]) && said.contains(u"ディスクの空き領域が足りません"_s), qPrintable(said));
    }
    QCOMPARE(filesEnding(disk, u".tmp"_s), QStringList());
}

void tst_SaveFaults::realFileSystems_data()
{
    QTest::addColumn<QString>("kind");

    QTest::newRow("vfat (fusefat)") << u"vfat"_s;
    QTest::newRow("exFAT (exfat-fuse)") << u"exfat"_s;
}

// On FAT's and exFAT's own times, through Debian's drivers on an image file: another program's
// write while the backup is written, an edit, a restore of the first backup.
void tst_SaveFaults::realFileSystems()
{
    QFETCH(QString, kind);

    QString why;
    const QString disk = mount(kind, 16 * 1024 * 1024, &why);
    if (disk.isEmpty())
        QSKIP(qPrintable(why));
    const QString save = disk + u"/data1.dat"_s;
    QVERIFY(writeFile(save, before, before.size()));

    // Another program writes the same number of bytes while the backup is written, within the
    // file system's own step of time.
    const QString write4 = u"printf ABCD | dd of=\"$SAVE\" bs=1 seek=10 conv=notrunc status=none"_s;
    const Run other = run({ save, u"100"_s, u"300"_s, u"600"_s },
        { u"FAULT_PATH="_s + disk + u"/.data1.dat.*"_s, u"FAULT_OP=create"_s, u"FAULT_DO=run"_s,
            u"FAULT_COMMAND="_s + write4 },
        save);
    QCOMPARE(other.boxes, QStringList { failed });
    const QByteArray written4 = with(before, 10, "ABCD");
    QCOMPARE(contents(save), written4);
    const QStringList first = filesEnding(disk, u".bak"_s);
    QCOMPARE(first.size(), 1);
    QCOMPARE(contents(first[0]), before);

    const Run edit = run({ save, u"100"_s, u"300"_s, u"600"_s }, {}, save);
    QCOMPARE(edit.boxes, QStringList { rewritten });
    QEXPECT_FAIL("vfat (fusefat)",
        "fusefat 0.1a drops a write made after a read to the end of the file once the "
        "file is closed; nothing inside the open file shows it",
        Abort);
    QCOMPARE(contents(save), with(written4, 40, "\x58\x02"));
    QStringList second = filesEnding(disk, u".bak"_s);
    second.removeOne(first[0]);
    QCOMPARE(second.size(), 1);
    QCOMPARE(contents(second[0]), written4);

    const Run back = run({ save, first[0] }, {}, save, QStringLiteral(RESTORE_ONCE));
    QCOMPARE(back.boxes, QStringList { restoredText });
    QCOMPARE(contents(save), before);
    QStringList all = filesEnding(disk, u".bak"_s);
    QCOMPARE(all.size(), 3);
    all.removeOne(first[0]);
    all.removeOne(second[0]);
    QCOMPARE(contents(first[0]), before);
    QCOMPARE(contents(second[0]), written4);
    QCOMPARE(contents(all[0]), with(written4, 40, "\x58\x02"));
    QCOMPARE(filesEnding(disk, u".tmp"_s), QStringList());
}

QTEST_GUILESS_MAIN(tst_SaveFaults)
// An earlier save that the system cannot read (even for root) is named before the save is opened;
// neither file changes.
void tst_SaveFaults::unreadableEarlierSave_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QString>("cause");

    QTest::newRow("read fails at once (EIO)")
        << QStringList { u"FAULT_OP=read"_s } << u"入出力エラーが発生しました"_s;
    QTest::newRow("read fails after 20 bytes (EIO)")
        << QStringList { u"FAULT_OP=read"_s, u"FAULT_AFTER=20"_s } << u"入出力エラーが発生しました"_s;
}

void tst_SaveFaults::unreadableEarlierSave()
{
    QFETCH(QStringList, faults);
    QFETCH(QString, cause);

    const QString earlier = dir_->filePath(u"saves/data1-before.dat"_s);
    QFile file(earlier);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(before) == before.size());
    file.close();
    QStringList env = faults;
    env << u"FAULT_PATH="_s + earlier << u"EARLIER_SAVE="_s + earlier << u"EARLIER_HP=100"_s
        << u"EARLIER_MAX_HP=300"_s;
    const Run result = run({ save_, u"100"_s, u"300"_s, u"600"_s }, env);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.boxes.size(), 1);
    QVERIFY2(result.boxes[0].startsWith(u"前のセーブデータを読み込めません（"_s + cause + u"）。"_s),
        qPrintable(result.boxes[0]));
    QVERIFY2(result.output.contains(earlier), qPrintable(result.output));
    QCOMPARE(contents(save_), before);
    QCOMPARE(contents(earlier), before);
    QVERIFY(backups().isEmpty());
}

#include "tst_savefaults.moc"
