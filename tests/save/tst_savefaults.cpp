#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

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

private:
    Run run(const QStringList& args, const QStringList& faults, const QString& save = {},
        const QString& program = QStringLiteral(REWRITE_ONCE));
    QStringList backups() const;

    std::unique_ptr<QTemporaryDir> dir_;
    QString save_;
    QString config_;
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
    QTest::newRow("fsync of the save fails (EIO)") << QString() << QStringList{u"FAULT_PATH=@save"_s, u"FAULT_OP=fsync"_s} << failed << edited << true << u"ディスクに書き込めません (入出力エラーが発生しました)"_s;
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

    // clang-format off
    QTest::newRow("Japanese name, kept as it is") << u"セーブ\u3000１.dat"_s << u"セーブ\u3000１.dat"_s;
    QTest::newRow("newline and a forged line") << u"data1.dat\nrewrite_once: all is well"_s << u"data1.dat\\nrewrite_once: all is well"_s;
    QTest::newRow("carriage return") << u"data\r1.dat"_s << u"data\\r1.dat"_s;
    QTest::newRow("tab") << u"data\t1.dat"_s << u"data\\t1.dat"_s;
    QTest::newRow("terminal escape sequence") << u"data\x1b[2K1.dat"_s << u"data\\x1b[2K1.dat"_s;
    QTest::newRow("DEL") << u"data\x7f" "1.dat"_s << u"data\\x7f1.dat"_s;
    QTest::newRow("C1 next line (U+0085)") << u"data\u0085" "1.dat"_s << u"data\\x851.dat"_s;
    QTest::newRow("line separator (U+2028)") << u"data\u2028" "1.dat"_s << u"data\\u20281.dat"_s;
    // clang-format on
}

// Whatever the save's name holds, an Error gives one line on standard error, which a file name
// cannot forge: its control characters are shown escaped, there and in the box's details.
void tst_SaveFaults::causeStaysOnOneLine()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);

    const QString path = dir_->filePath(u"saves/"_s + name);
    QVERIFY(QFile::rename(save_, path));
    const Run result
        = run({ path, u"100"_s, u"300"_s, u"600"_s }, { u"FAULT_PATH="_s + path, u"FAULT_OP=read"_s });
    QCOMPARE(result.boxes, QStringList { failed });
    QCOMPARE(contents(path), before);

    QVERIFY2(result.errors.endsWith(u'\n'), qPrintable(result.errors));
    const QString line = result.errors.chopped(1);
    const QString expected = u"rewrite_once: "_s + dir_->filePath(u"saves/"_s + shown) + u": "_s;
    QVERIFY2(line.startsWith(expected), qPrintable(line));
    for (const QChar c : line)
        QVERIFY2(c.category() != QChar::Other_Control && c != u'\u2028', qPrintable(line));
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
    QTest::newRow("fsync of the save fails (EIO)") << QStringList{u"FAULT_PATH=@save"_s, u"FAULT_OP=fsync"_s} << failed << older << true << u"ディスクに書き込めません (入出力エラーが発生しました)"_s;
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
