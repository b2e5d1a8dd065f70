#include "desktop/placement_store.h"
#include "forms/restore.h"
#include "forms/unit8.h"
#include "modal.h"
#include "save/backup_file.h"
#include "save/save_guard.h"
#include "settings/registry.h"
#include "widget_suite.h"

#include <QDir>
#include <QHeaderView>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace Qt::StringLiterals;

namespace {

// The save as it is, and its backups: same size, smaller, larger, and the very bytes of the save.
const QByteArray now = QByteArray(48, 'n');
const QByteArray sameSize = QByteArray(48, 'a');
const QByteArray smaller = QByteArray(40, 'b');
const QByteArray larger = QByteArray(56, 'c');
const QByteArray gone = "(no file)";

const QString saveName = u"data1.dat"_s;
// Newest first, as the list shows them.
const QStringList fixtureNames = { u"data1.dat.20250104-100000.bak"_s, u"data1.dat.20250103-100000.bak"_s,
    u"data1.dat.20250102-100000.bak"_s, u"data1.dat.20250101-100000.bak"_s };
const QList<QByteArray> fixtureBytes = { now, larger, smaller, sameSize };

const QString restored = u"バックアップから戻しました。"_s;
const QString notRestored = u"バックアップから戻せませんでした。"_s;

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : gone;
}

// The names of the backups that the restore wrote: in the folder, not in the fixture.
const QRegularExpression newBackupName(u"^data1\\.dat\\.\\d{8}-\\d{6}(-\\d+)?\\.bak$"_s);

} // namespace

// Done inside the dialog, before the restore: another program at work on the files.
using Obstacle = std::function<QString(const QString& folder, QProcess& holder)>;

// The listing of a save's backups and the restore from one of them, through the real main window
// and dialog, on real files in a temporary folder.
class tst_Restore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void menuItemBelowOpen();
    void needsAChosenSave_data();
    void needsAChosenSave();

    void listed_data();
    void listed();
    void newestFirst();
    void shortenedNames_data();
    void shortenedNames();
    void rowsShowTimeSizeAndSameness();
    void sameness_data();
    void sameness();

    void keyboardFirst();
    void noBackups();
    void placementRemembered();

    void restore_data();
    void restore();
    void restoreRefused_data();
    void restoreRefused();
    void restoreWithoutSave_data();
    void restoreWithoutSave();
    void restoreWithoutSaveOfALongName();
    void listUnderFaults_data();
    void listUnderFaults();

private:
    QString path(const QString& name) const { return dir_->filePath(name); }
    void writeFixture();
    QStringList folderNames() const;
    // Opens the dialog from the File menu; in it, `inDialog` runs, then Down `down` times and Return.
    // Every message box is answered (a question with `answer`) and what it showed is returned.
    QList<SeenBox> restoreByKeys(int down, QMessageBox::StandardButton answer = QMessageBox::Yes,
        const std::function<void(TfrmRestore&)>& inDialog = {});
    QStringList listedNames(TfrmRestore& dialog) const;

    std::unique_ptr<QTemporaryDir> dir_;
    TForm8* form_ = nullptr;
};

void tst_Restore::initTestCase()
{
    QVERIFY(initWidgetSuite());
}

void tst_Restore::init()
{
    QFile::remove(TRegistry::HivePath());
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    form_ = new TForm8;
    form_->show();
    QVERIFY(QTest::qWaitForWindowActive(form_));
    form_->OpenDialog1.FileName = path(saveName);
}

void tst_Restore::cleanup()
{
    delete form_;
    form_ = nullptr;
    dir_.reset();
}

void tst_Restore::writeFixture()
{
    QVERIFY(writeFile(path(saveName), now));
    for (qsizetype i = 0; i < fixtureNames.size(); ++i)
        QVERIFY(writeFile(path(fixtureNames[i]), fixtureBytes[i]));
}

QStringList tst_Restore::folderNames() const
{
    return QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QStringList tst_Restore::listedNames(TfrmRestore& dialog) const
{
    QStringList names;
    for (int i = 0; i < dialog.ListView1->topLevelItemCount(); ++i)
        names << dialog.ListView1->topLevelItem(i)->text(3);
    return names;
}

QList<SeenBox> tst_Restore::restoreByKeys(
    int down, QMessageBox::StandardButton answer, const std::function<void(TfrmRestore&)>& inDialog)
{
    QList<SeenBox> seen;
    ModalWatcher watcher(
        [&](QWidget* modal) {
            if (auto* dialog = qobject_cast<TfrmRestore*>(modal)) {
                if (inDialog)
                    inDialog(*dialog);
                // Later, so that the watcher answers the boxes that the restore shows.
                QTimer::singleShot(0, dialog, [dialog, down] {
                    QTRY_COMPARE(QApplication::focusWidget(), dialog->ListView1);
                    QWidget* focus = dialog->ListView1;
                    for (int i = 0; i < down; ++i)
                        QTest::keyClick(focus, Qt::Key_Down);
                    QTest::keyClick(focus, Qt::Key_Return);
                });
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                seen << SeenBox::Of(*box);
                const bool question = box->button(QMessageBox::Yes);
                box->button(question ? answer : QMessageBox::Ok)->click();
                // After No the list is still open: Escape closes it.
                if (question && answer == QMessageBox::No && frmRestore)
                    QTimer::singleShot(
                        0, frmRestore, [] { QTest::keyClick(frmRestore->ListView1, Qt::Key_Escape); });
            }
        },
        form_);
    form_->RestoreR1->trigger();
    return seen;
}

void tst_Restore::menuItemBelowOpen()
{
    const QList<QAction*> items = form_->FilesF1->actions();
    QVERIFY(items.size() >= 2);
    QCOMPARE(items[0], form_->OpenO1);
    QCOMPARE(items[1], form_->RestoreR1);
    QCOMPARE(form_->RestoreR1->text(), u"バックアップから戻す(&R)..."_s);
}

void tst_Restore::needsAChosenSave_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("message");
    QTest::newRow("no file chosen") << QString() << u"ファイルを選択してください。"_s;
    QTest::newRow("neither the chosen file nor a backup of it exists")
        << u"data9.dat"_s << u"指定されたファイルが存在しません。"_s;
}

void tst_Restore::needsAChosenSave()
{
    QFETCH(QString, fileName);
    QFETCH(QString, message);
    writeFixture();
    form_->OpenDialog1.FileName = fileName.isEmpty() ? QString() : path(fileName);
    BoxWatcher boxes;
    form_->RestoreR1->trigger();
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen[0].text, message);
    QCOMPARE(boxes.seen[0].caption, u"ファイルＩ／Ｏエラー"_s);
    QCOMPARE(boxes.seen[0].icon, QMessageBox::Critical);
    QCOMPARE(contents(path(saveName)), now);
}

void tst_Restore::listed_data()
{
    // A file beside data1.dat; ending in "/" a folder, "|" a FIFO, "#" a device node (as root only),
    // "@" a symbolic link to a backup's bytes elsewhere, "@/" one to a folder.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("listed");

    // clang-format off
    QTest::newRow("stamp") << u"data1.dat.20250101-100000.bak"_s << true;
    QTest::newRow("suffix -2") << u"data1.dat.20250101-100000-2.bak"_s << true;
    QTest::newRow("suffix -17") << u"data1.dat.20250101-100000-17.bak"_s << true;
    QTest::newRow("suffix -1, never written") << u"data1.dat.20250101-100000-1.bak"_s << false;
    QTest::newRow("suffix -02") << u"data1.dat.20250101-100000-02.bak"_s << false;
    QTest::newRow("no stamp") << u"data1.dat.bak"_s << false;
    QTest::newRow("stamp without seconds") << u"data1.dat.20250101-1000.bak"_s << false;
    QTest::newRow("letters in the stamp") << u"data1.dat.2025010a-100000.bak"_s << false;
    QTest::newRow("upper-case BAK") << u"data1.dat.20250101-100000.BAK"_s << false;
    QTest::newRow("a backup being written") << u"data1.dat.20250101-100000.bak.tmp"_s << false;
    QTest::newRow("hidden temporary of a backup") << u".data1.dat.20250101-100000.tmp"_s << false;
    QTest::newRow("hidden, ending as a backup") << u".data1.dat.20250101-100000.bak"_s << false;
    QTest::newRow("another save data2.dat") << u"data2.dat.20250101-100000.bak"_s << false;
    QTest::newRow("another save data1.dat.old") << u"data1.dat.old.20250101-100000.bak"_s << false;
    QTest::newRow("another save xdata1.dat") << u"xdata1.dat.20250101-100000.bak"_s << false;
    QTest::newRow("another save data1") << u"data1.20250101-100000.bak"_s << false;
    QTest::newRow("another save data1.da") << u"data1.da.20250101-100000.bak"_s << false;
    QTest::newRow("a folder with a backup's name") << u"data1.dat.20250101-100000.bak/"_s << false;
    QTest::newRow("a FIFO with a backup's name") << u"data1.dat.20250101-100000.bak|"_s << false;
    QTest::newRow("a device with a backup's name") << u"data1.dat.20250101-100000.bak#"_s << false;
    QTest::newRow("a symbolic link with a backup's name") << u"data1.dat.20250101-100000.bak@"_s << false;
    QTest::newRow("a link to a folder with a backup's name") << u"data1.dat.20250101-100000.bak@/"_s << false;
    // clang-format on
}

void tst_Restore::listed()
{
    QFETCH(QString, name);
    QFETCH(bool, listed);
    QVERIFY(writeFile(path(saveName), now));
    QString kind;
    for (const QString& marker : { u"@/"_s, u"/"_s, u"|"_s, u"#"_s, u"@"_s })
        if (kind.isEmpty() && name.endsWith(marker))
            kind = marker;
    name.chop(kind.size());
    const QByteArray native = QFile::encodeName(path(name));
    if (kind == u"/"_s) {
        QVERIFY(QDir().mkpath(path(name)));
    } else if (kind == u"|"_s) {
        QVERIFY(::mkfifo(native.constData(), 0600) == 0);
    } else if (kind == u"#"_s) {
        if (::mknod(native.constData(), S_IFCHR | 0600, makedev(1, 5)) != 0)
            QSKIP("device nodes need root");
    } else if (kind.startsWith(u'@')) {
        // The same bytes as the save, so that only the kind of the entry can keep it out.
        const QString target = path(kind == u"@/"_s ? u"folder"_s : u"elsewhere"_s);
        QVERIFY(kind == u"@/"_s ? QDir().mkpath(target) : writeFile(target, now));
        QVERIFY(QFile::link(target, path(name)));
    } else {
        QVERIFY(writeFile(path(name), "x"));
    }

    const std::vector<SaveBackup> backups = ListBackups(path(saveName));
    QCOMPARE(int(backups.size()), int(listed));
    if (listed)
        QCOMPARE(backups[0].path, path(name));
    TfrmRestore dialog(form_, path(saveName));
    QCOMPARE(listedNames(dialog), listed ? QStringList { name } : QStringList());
    // Nothing of the folder hangs the comparison.
    QTRY_VERIFY(dialog.Compared());
}

void tst_Restore::newestFirst()
{
    QVERIFY(writeFile(path(saveName), now));
    // Written in another order than their stamps; the stamp says when, not the file's time.
    const QStringList names = { u"data1.dat.20250101-100000-2.bak"_s, u"data1.dat.20241231-235959.bak"_s,
        u"data1.dat.20250101-100000-10.bak"_s, u"data1.dat.20250101-100000.bak"_s,
        u"data1.dat.20250101-100001.bak"_s, u"data1.dat.20251399-999999.bak"_s };
    for (const QString& name : names)
        QVERIFY(writeFile(path(name), "x"));
    // A stamp that is no time: the file's modification time stands in for it.
    const QDateTime touched(QDate(2025, 1, 1), QTime(10, 0, 0, 500));
    QFile odd(path(names[5]));
    QVERIFY(odd.open(QIODevice::ReadWrite) && odd.setFileTime(touched, QFileDevice::FileModificationTime));
    odd.close();

    TfrmRestore dialog(form_, path(saveName));
    const QStringList expected = { u"data1.dat.20250101-100001.bak"_s, u"data1.dat.20251399-999999.bak"_s,
        u"data1.dat.20250101-100000-10.bak"_s, u"data1.dat.20250101-100000-2.bak"_s,
        u"data1.dat.20250101-100000.bak"_s, u"data1.dat.20241231-235959.bak"_s };
    QCOMPARE(listedNames(dialog), expected);
    QCOMPARE(dialog.ListView1->topLevelItem(1)->text(0), u"2025/01/01 10:00:00"_s);
    QCOMPARE(dialog.Backups()[1].written, touched);
}

void tst_Restore::shortenedNames_data()
{
    QTest::addColumn<QString>("save");
    QTest::addColumn<QString>("other"); // another save's name, whose backups lie in the same folder
    QTest::addColumn<bool>("otherThere"); // the other save itself is there too
    QTest::addColumn<bool>("earlier"); // the backups carry the names that earlier versions cut

    const QString ascii = QString(240, u'd');
    const QString kana = QString(80, u'セ'); // 3 bytes each in UTF-8
    const QString same245 = QString(245, u'd');
    const QString emoji = QString::fromUcs4(std::u32string(60, U'\U0001F3AE').c_str()); // 4 bytes each
    // clang-format off
    QTest::newRow("ASCII, another save with the same start") << ascii + u"1.dat"_s << ascii + u"2.dat"_s << true << false;
    QTest::newRow("ASCII, another save named as the cut name") << ascii + u"1.dat"_s << ascii.left(200) + u".dat"_s << true << false;
    QTest::newRow("UTF-8, another save with the same start") << kana + u"1.dat"_s << kana + u"2.dat"_s << true << false;
    QTest::newRow("UTF-8, another save one character shorter") << kana + u".dat"_s << kana.left(79) + u".dat"_s << true << false;
    QTest::newRow("4-byte characters, the cut inside one") << u"aaa"_s + emoji + u"1.dat"_s << u"aaa"_s + emoji + u"2.dat"_s << true << false;
    QTest::newRow("the first 245 bytes shared, the other save moved away") << same245 + u"1.dat"_s << same245 + u"2.dat"_s << false << false;
    QTest::newRow("backups named as earlier versions cut them") << ascii + u"1.dat"_s << u"x"_s + ascii + u"2.dat"_s << true << true;
    // clang-format on
}

// Names too long for the folder are cut by the backup's writer, with a digest of the whole name;
// the list finds them, and only them, also where another save's name starts the same way and that
// save is gone. A name cut the earlier way, without the digest, is still found, unless the other
// save would be given it too.
void tst_Restore::shortenedNames()
{
    QFETCH(QString, save);
    QFETCH(QString, other);
    QFETCH(bool, otherThere);
    QFETCH(bool, earlier);
    QVERIFY(writeFile(path(save), now));
    if (otherThere)
        QVERIFY(writeFile(path(other), now));
    QStringList mine;
    QStringList others;
    for (int attempt : { 1, 2, 12 }) {
        const QString stamp = QStringLiteral("20250101-1000%1").arg(attempt, 2, 10, QChar(u'0'));
        const auto nameFor = [&](const QString& of) {
            const QStringList names = SaveGuard::BackupNames(path(of), stamp, attempt);
            return QFileInfo(earlier ? names.last() : names.first()).fileName();
        };
        const QString name = nameFor(save);
        const QString otherName = nameFor(other);
        // Each name is cut here, to whole characters, and fits.
        QVERIFY2(!name.startsWith(save + u'.') && NameFitsFolder(QFileInfo(path(save)).absolutePath(), name),
            qPrintable(name));
        QVERIFY(QString::fromUtf8(name.toUtf8()) == name && !name.contains(QChar::ReplacementCharacter));
        QVERIFY2(writeFile(path(name), "mine"), qPrintable(name));
        QVERIFY2(writeFile(path(otherName), "other"), qPrintable(otherName));
        QCOMPARE(name == otherName, false);
        mine.prepend(name);
        others.prepend(otherName);
    }
    TfrmRestore dialog(form_, path(save));
    QCOMPARE(listedNames(dialog), mine);
    if (otherThere) {
        TfrmRestore otherDialog(form_, path(other));
        QCOMPARE(listedNames(otherDialog), others);
    }
}

void tst_Restore::rowsShowTimeSizeAndSameness()
{
    writeFixture();
    TfrmRestore dialog(form_, path(saveName));
    QCOMPARE(dialog.windowTitle(), u"バックアップから戻す"_s);
    QCOMPARE(listedNames(dialog), fixtureNames);
    const QStringList times = { u"2025/01/04 10:00:00"_s, u"2025/01/03 10:00:00"_s, u"2025/01/02 10:00:00"_s,
        u"2025/01/01 10:00:00"_s };
    const QStringList sizes = { u"48 バイト"_s, u"56 バイト"_s, u"40 バイト"_s, u"48 バイト"_s };
    // At once from the listing: another size is no sameness; the save's size waits for the bytes.
    for (int i = 0; i < 4; ++i) {
        const QTreeWidgetItem* row = dialog.ListView1->topLevelItem(i);
        QCOMPARE(row->text(0), times[i]);
        QCOMPARE(row->text(1), sizes[i]);
        QCOMPARE(row->text(2), sizes[i] == sizes[0] ? u"比べています…"_s : QString());
    }
    QTRY_VERIFY(dialog.Compared());
    for (int i = 0; i < 4; ++i) {
        // Only the bytes tell: the same size alone is not sameness.
        QCOMPARE(dialog.ListView1->topLevelItem(i)->text(2), i == 0 ? u"現在のファイルと同じ"_s : QString());
    }
}

void tst_Restore::sameness_data()
{
    QTest::addColumn<qint64>("saveSize"); // above 1 GiB: a sparse file, else bytes of a pattern; -1: a FIFO
    QTest::addColumn<qint64>("backupSize");
    QTest::addColumn<qint64>("differsAt"); // the backup's one byte that is not the save's; -1: none
    QTest::addColumn<QString>("shown");

    const qint64 tooLarge = qint64(1) << 31; // one more than the largest save
    const qint64 blocks = 200 * 1024 + 17; // several blocks of the comparison and a part
    // clang-format off
    QTest::newRow("the very bytes") << qint64(48) << qint64(48) << qint64(-1) << u"現在のファイルと同じ"_s;
    QTest::newRow("the first byte differs") << qint64(48) << qint64(48) << qint64(0) << QString();
    QTest::newRow("the last byte differs") << qint64(48) << qint64(48) << qint64(47) << QString();
    QTest::newRow("empty save, empty backup") << qint64(0) << qint64(0) << qint64(-1) << u"現在のファイルと同じ"_s;
    QTest::newRow("several blocks, the very bytes") << blocks << blocks << qint64(-1) << u"現在のファイルと同じ"_s;
    QTest::newRow("several blocks, the last byte differs") << blocks << blocks << blocks - 1 << QString();
    QTest::newRow("several blocks, a byte of the second differs") << blocks << blocks << qint64(65537) << QString();
    QTest::newRow("a backup larger than any save") << qint64(48) << tooLarge << qint64(-1) << u"大きすぎます"_s;
    QTest::newRow("save and backup larger than any save") << tooLarge << tooLarge << qint64(-1) << u"大きすぎます"_s;
    QTest::newRow("a save larger than any save, a smaller backup") << tooLarge << qint64(48) << qint64(-1) << QString();
    QTest::newRow("a FIFO chosen as the save, an empty backup") << qint64(-1) << qint64(0) << qint64(-1) << QString();
    // clang-format on
}

// 内容 says 現在のファイルと同じ for the very bytes only, found by comparing them, and 大きすぎます
// for what no save can be, with its size from the listing.
void tst_Restore::sameness()
{
    QFETCH(qint64, saveSize);
    QFETCH(qint64, backupSize);
    QFETCH(qint64, differsAt);
    QFETCH(QString, shown);
    const auto make = [](const QString& name, qint64 size, qint64 flipped) {
        if (size < 0)
            return ::mkfifo(QFile::encodeName(name).constData(), 0600) == 0;
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        if (size > qint64(1) << 30)
            return file.resize(size);
        QByteArray bytes(size, Qt::Uninitialized);
        for (qint64 i = 0; i < size; ++i)
            bytes[i] = char(i * 7 % 251);
        if (flipped >= 0)
            bytes[flipped] = char(bytes[flipped] ^ 0x20);
        return file.write(bytes) == size;
    };
    const QString backup = u"data1.dat.20250101-100000.bak"_s;
    QVERIFY(make(path(saveName), saveSize, -1));
    QVERIFY(make(path(backup), backupSize, differsAt));

    TfrmRestore dialog(form_, path(saveName));
    QCOMPARE(listedNames(dialog), QStringList { backup });
    const QTreeWidgetItem* row = dialog.ListView1->topLevelItem(0);
    QCOMPARE(row->text(1), QLocale::c().toString(backupSize) + u" バイト"_s);
    QTRY_VERIFY(dialog.Compared());
    QCOMPARE(row->text(2), shown);
}

void tst_Restore::keyboardFirst()
{
    writeFixture();
    BoxWatcher boxes;
    bool focused = false;
    QString current;
    whenModal(
        [&](QWidget* modal) {
            auto* dialog = qobject_cast<TfrmRestore*>(modal);
            QVERIFY(dialog);
            // The list is the dialog's focus, and has the keyboard once the window is active.
            focused = dialog->focusWidget() == dialog->ListView1;
            QTRY_COMPARE(QApplication::focusWidget(), dialog->ListView1);
            QTest::keyClick(dialog->ListView1, Qt::Key_Down);
            current = dialog->ListView1->currentItem()->text(3);
            QTest::keyClick(dialog->ListView1, Qt::Key_Escape);
        },
        form_);
    form_->RestoreR1->trigger();
    QVERIFY(focused);
    QCOMPARE(current, fixtureNames[1]);
    QVERIFY(!frmRestore);
    QVERIFY(boxes.seen.isEmpty());
    QCOMPARE(contents(path(saveName)), now);
    QCOMPARE(folderNames().size(), 5);
}

void tst_Restore::noBackups()
{
    QVERIFY(writeFile(path(saveName), now));
    QVERIFY(writeFile(path(u"data2.dat.20250101-100000.bak"_s), now));
    TfrmRestore dialog(form_, path(saveName));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.ListView1->topLevelItemCount(), 0);
    QVERIFY(!dialog.Button1->isEnabled());
    QVERIFY(dialog.Label2->text().contains(u"バックアップはありません"_s));
    BoxWatcher boxes;
    QTest::keyClick(dialog.ListView1, Qt::Key_Return);
    QVERIFY(dialog.isVisible());
    QTest::keyClick(dialog.ListView1, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    QVERIFY(boxes.seen.isEmpty());
    QCOMPARE(folderNames().size(), 2);
}

void tst_Restore::placementRemembered()
{
    writeFixture();
    QRect first;
    QRect left;
    whenModal(
        [&](QWidget* modal) {
            auto* dialog = qobject_cast<TfrmRestore*>(modal);
            first = dialog->frameGeometry();
            dialog->move(40, 50);
            dialog->resize(600, 320);
            left = dialog->frameGeometry();
            QTest::keyClick(dialog->ListView1, Qt::Key_Escape);
        },
        form_);
    form_->RestoreR1->trigger();
    // Centred on the first use.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(first.size(), QSize(520, 300));
    QCOMPARE(first.topLeft(), QPoint((screen.width() - 520) / 2, (screen.height() - 300) / 2));

    TRegistry registry;
    QVERIFY(registry.OpenKey(keyRestore, false));
    QCOMPARE(registry.ReadInteger(u"Top"_s), left.top());
    QCOMPARE(registry.ReadInteger(u"Left"_s), left.left());
    QCOMPARE(registry.ReadInteger(u"Width"_s), left.width());
    QCOMPARE(registry.ReadInteger(u"Height"_s), left.height());

    QRect second;
    whenModal(
        [&](QWidget* modal) {
            second = modal->frameGeometry();
            QTest::keyClick(qobject_cast<TfrmRestore*>(modal)->ListView1, Qt::Key_Escape);
        },
        form_);
    form_->RestoreR1->trigger();
    QCOMPARE(second, left);
    QVERIFY(left.width() >= 600);
}

void tst_Restore::restore_data()
{
    QTest::addColumn<int>("row"); // of the list, newest first
    QTest::addColumn<bool>("asked"); // the question about the sizes came first

    QTest::newRow("same size") << 3 << false;
    QTest::newRow("smaller backup, Yes to the question") << 2 << true;
    QTest::newRow("larger backup, Yes to the question") << 1 << true;
    QTest::newRow("the very bytes of the save") << 0 << false;
}

// The save holds the chosen backup's bytes, the save as it was lies beside it as a new backup, and
// the list opened again shows both at once.
void tst_Restore::restore()
{
    QFETCH(int, row);
    QFETCH(bool, asked);
    writeFixture();

    const QList<SeenBox> seen = restoreByKeys(row);
    QCOMPARE(seen.size(), asked ? 2 : 1);
    if (asked) {
        QVERIFY2(seen[0].text.contains(u"%1 バイト"_s.arg(fixtureBytes[row].size()))
                && seen[0].text.contains(u"48 バイト"_s),
            qPrintable(seen[0].text));
        QCOMPARE(seen[0].icon, QMessageBox::Question);
    }
    QCOMPARE(seen.last().text, restored);
    QCOMPARE(seen.last().caption, u"ファイル書き換え処理"_s);
    QCOMPARE(seen.last().icon, QMessageBox::Information);

    QCOMPARE(contents(path(saveName)), fixtureBytes[row]);
    for (qsizetype i = 0; i < fixtureNames.size(); ++i)
        QCOMPARE(contents(path(fixtureNames[i])), fixtureBytes[i]);
    QStringList made = folderNames();
    made.removeOne(saveName);
    for (const QString& name : fixtureNames)
        made.removeOne(name);
    QCOMPARE(made.size(), 1);
    QVERIFY2(newBackupName.match(made[0]).hasMatch(), qPrintable(made[0]));
    QCOMPARE(contents(path(made[0])), now);
    QCOMPARE(QFile(path(made[0])).permissions(), QFile(path(saveName)).permissions());

    TfrmRestore again(form_, path(saveName));
    QTRY_VERIFY(again.Compared());
    QCOMPARE(listedNames(again).first(), made[0]);
    QCOMPARE(again.ListView1->topLevelItem(0)->text(2), row == 0 ? u"現在のファイルと同じ"_s : QString());
    QCOMPARE(again.ListView1->topLevelItem(row + 1)->text(2), u"現在のファイルと同じ"_s);
}

void tst_Restore::restoreRefused_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<Obstacle>("obstacle"); // answers the path of the save as it then is
    QTest::addColumn<QByteArray>("saveAfter");
    QTest::addColumn<QString>("cause"); // in the one message; empty: no message at all

    const auto run = [](const QString& command) {
        return Obstacle([command](const QString& folder, QProcess&) {
            QProcess sh;
            sh.setWorkingDirectory(folder);
            sh.start(u"sh"_s, { u"-c"_s, command });
            return sh.waitForFinished(10000) && sh.exitCode() == 0 ? folder : QString();
        });
    };
    const Obstacle none = [](const QString& folder, QProcess&) { return folder; };
    const QByteArray written4 = QByteArray(10, 'n') + "ABCD" + QByteArray(34, 'n');

    // clang-format off
    QTest::newRow("No to the question about the sizes") << 2 << none << now << QString();
    QTest::newRow("save in use by another program") << 3 << Obstacle([](const QString& folder, QProcess& holder) {
        holder.start(u"flock"_s, { folder + u"/data1.dat"_s, u"-c"_s, u"echo held; sleep 30"_s });
        return holder.waitForReadyRead(10000) ? folder : QString();
    }) << now << u"他のプログラムが使用中です"_s;
    QTest::newRow("backup removed after the list was made") << 3 << run(u"rm data1.dat.20250101-100000.bak"_s) << now << u"data1.dat.20250101-100000.bak を読み込めません"_s;
    QTest::newRow("backup replaced by a folder") << 3 << run(u"rm data1.dat.20250101-100000.bak && mkdir data1.dat.20250101-100000.bak"_s) << now << u"data1.dat.20250101-100000.bak を読み込めません"_s;
    QTest::newRow("save written by another program") << 3 << run(u"printf ABCD | dd of=data1.dat bs=1 seek=10 conv=notrunc status=none"_s) << written4 << u"変わりました"_s;
    QTest::newRow("save written, its time put back") << 3 << run(u"t=$(stat -c %.9Y data1.dat) && printf ABCD | dd of=data1.dat bs=1 seek=10 conv=notrunc status=none && touch -d \"@$t\" data1.dat"_s) << written4 << u"変わりました"_s;
    QTest::newRow("save truncated by another program") << 3 << run(u"truncate -s 10 data1.dat"_s) << now.left(10) << u"変わりました"_s;
    QTest::newRow("another file renamed over the save") << 3 << run(u"printf %48s | tr ' ' N > new && mv new data1.dat"_s) << QByteArray(48, 'N') << u"変わりました"_s;
    QTest::newRow("save removed") << 3 << run(u"rm data1.dat"_s) << gone << u"開けません"_s;
    // clang-format on
}

// Nothing is written, no backup is made, and the one message names the cause.
void tst_Restore::restoreRefused()
{
    QFETCH(int, row);
    QFETCH(Obstacle, obstacle);
    QFETCH(QByteArray, saveAfter);
    QFETCH(QString, cause);
    writeFixture();
    const QStringList before = folderNames();

    QProcess holder;
    bool ready = false;
    const QList<SeenBox> seen = restoreByKeys(
        row, QMessageBox::No, [&](TfrmRestore&) { ready = !obstacle(dir_->path(), holder).isEmpty(); });
    if (holder.state() != QProcess::NotRunning) {
        holder.kill();
        holder.waitForFinished();
    }
    QVERIFY(ready);

    if (cause.isEmpty()) {
        // The question, answered No, and no message after it.
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].icon, QMessageBox::Question);
    } else {
        QCOMPARE(seen.size(), 1);
        QVERIFY2(
            seen[0].text.startsWith(notRestored) && seen[0].text.contains(cause), qPrintable(seen[0].text));
        QCOMPARE(seen[0].caption, u"ファイル書き換え処理"_s);
        QCOMPARE(seen[0].icon, QMessageBox::Information);
    }
    QCOMPARE(contents(path(saveName)), saveAfter);
    QStringList after = folderNames();
    after.removeAll(u"new"_s);
    QStringList expected = before;
    if (saveAfter == gone)
        expected.removeOne(saveName);
    // The removed backup stays removed; every other one is as it was.
    for (qsizetype i = 0; i < fixtureNames.size(); ++i)
        if (after.contains(fixtureNames[i]))
            QCOMPARE(contents(path(fixtureNames[i])), fixtureBytes[i]);
        else
            expected.removeOne(fixtureNames[i]);
    QCOMPARE(after, expected);
}

void tst_Restore::restoreWithoutSave_data()
{
    QTest::addColumn<QString>("meanwhile"); // a command in the folder while the list is open
    QTest::addColumn<QByteArray>("saveAfter");
    QTest::addColumn<QString>("cause"); // empty: restored

    // clang-format off
    QTest::newRow("the backup becomes the save") << QString() << sameSize << QString();
    QTest::newRow("another program made the save meanwhile") << u"printf made > data1.dat"_s << QByteArray("made") << u"一覧を開いた後に作られました"_s;
    QTest::newRow("the backup removed meanwhile") << u"rm data1.dat.20250101-100000.bak"_s << gone << u"data1.dat.20250101-100000.bak を読み込めません"_s;
    // clang-format on
}

// A save that is gone is made again from the chosen backup: the list opens for its name, says so,
// and there is nothing to back up first.
void tst_Restore::restoreWithoutSave()
{
    QFETCH(QString, meanwhile);
    QFETCH(QByteArray, saveAfter);
    QFETCH(QString, cause);
    writeFixture();
    QVERIFY(QFile::remove(path(saveName)));
    QVERIFY(QFile::setPermissions(
        path(fixtureNames[3]), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QStringList before = folderNames();

    QString label;
    const QList<SeenBox> seen = restoreByKeys(3, QMessageBox::Yes, [&](TfrmRestore& dialog) {
        label = dialog.Label2->text();
        if (!meanwhile.isEmpty()) {
            QProcess sh;
            sh.setWorkingDirectory(dir_->path());
            sh.start(u"sh"_s, { u"-c"_s, meanwhile });
            QVERIFY(sh.waitForFinished(10000) && sh.exitCode() == 0);
        }
    });
    QCOMPARE(label,
        u"セーブデータがありません。選んだバックアップからセーブデータを作ります（先にバックアップするものはありません）。"_s);
    QCOMPARE(seen.size(), 1);
    if (cause.isEmpty())
        QCOMPARE(seen[0].text, restored);
    else
        QVERIFY2(
            seen[0].text.startsWith(notRestored) && seen[0].text.contains(cause), qPrintable(seen[0].text));

    QCOMPARE(contents(path(saveName)), saveAfter);
    // No backup made, no temporary left; the backups as they were.
    QStringList after = folderNames();
    after.removeOne(saveName);
    if (saveAfter != gone && cause.isEmpty())
        QCOMPARE(QFile::permissions(path(saveName)), QFile::permissions(path(fixtureNames[3])));
    if (meanwhile.startsWith(u"rm"_s))
        before.removeOne(fixtureNames[3]);
    QCOMPARE(after, before);
    for (qsizetype i = 0; i < fixtureNames.size(); ++i)
        if (after.contains(fixtureNames[i]))
            QCOMPARE(contents(path(fixtureNames[i])), fixtureBytes[i]);
}

// The save made again under a name that leaves no room for the plain temporary's: the temporary
// is cut as a backup's is, and the save comes back whole.
void tst_Restore::restoreWithoutSaveOfALongName()
{
    const QString save = QString(251, u'a') + u".dat"_s;
    QVERIFY(NameFitsFolder(dir_->path(), save));
    QVERIFY(!NameFitsFolder(dir_->path(), u'.' + save + u".20250101-100000.tmp"_s));
    const QString backup = QFileInfo(SaveGuard::BackupName(path(save), u"20250101-100000"_s, 1)).fileName();
    QVERIFY(writeFile(path(backup), sameSize));
    form_->OpenDialog1.FileName = path(save);
    const QList<SeenBox> seen = restoreByKeys(0);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].text, restored);
    QCOMPARE(contents(path(save)), sameSize);
    QCOMPARE(folderNames(), QStringList({ save, backup }));
}

void tst_Restore::listUnderFaults_data()
{
    QTest::addColumn<QStringList>("faults"); // "@save", "@chosen" and "@folder" stand for the paths
    QTest::addColumn<QByteArray>("chosen"); // "(sparse)": save and backup one byte above any save
    QTest::addColumn<QString>("content"); // the chosen row's 内容 once compared
    QTest::addColumn<QString>("box"); // in the one message
    QTest::addColumn<QByteArray>("saveAfter");

    const QByteArray sparse = "(sparse)";
    const QByteArray written = QByteArray(10, 'n') + "ABCD" + QByteArray(34, 'n');
    const QString same = u"現在のファイルと同じ"_s;
    // clang-format off
    QTest::newRow("no fault") << QStringList() << now << same << restored << now;
    QTest::newRow("the backup's read ends early") << QStringList { u"FAULT_PATH=@chosen"_s, u"FAULT_OP=read"_s, u"FAULT_AFTER=20"_s, u"FAULT_DO=eof"_s } << now << QString() << u"/ 48 バイト）"_s << now;
    QTest::newRow("the backup's read fails (EIO)") << QStringList { u"FAULT_PATH=@chosen"_s, u"FAULT_OP=read"_s } << now << u"読み込めません"_s << u"を読み込めません（入出力エラーが発生しました）"_s << now;
    QTest::newRow("the save written while the list reads it") << QStringList { u"FAULT_PATH=@save"_s, u"FAULT_OP=read"_s, u"FAULT_AFTER=30"_s, u"FAULT_DO=run"_s, u"FAULT_COMMAND=printf ABCD | dd of=@save bs=1 seek=10 conv=notrunc status=none"_s } << now << QString() << u"変わりました"_s << written;
    QTest::newRow("too large to be a save: nothing of the folder read") << QStringList { u"FAULT_PATH=@folder/*"_s, u"FAULT_OP=read"_s, u"FAULT_DO=kill"_s } << sparse << u"大きすぎます"_s << u"大きすぎます"_s << sparse;
    // clang-format on
}

// The list in a process of its own under the fault shim, then the restore of the chosen row: what
// the row says, the one message, and the save.
void tst_Restore::listUnderFaults()
{
    QFETCH(QStringList, faults);
    QFETCH(QByteArray, chosen);
    QFETCH(QString, content);
    QFETCH(QString, box);
    QFETCH(QByteArray, saveAfter);
    const QByteArray sparse = "(sparse)";
    const qint64 tooLarge = qint64(1) << 31;
    const QString backup = path(u"data1.dat.20250101-100000.bak"_s);
    for (const QString& name : { path(saveName), backup }) {
        if (chosen == sparse) {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(tooLarge));
        } else {
            QVERIFY(writeFile(name, name == backup ? chosen : now));
        }
    }
    for (QString& fault : faults)
        fault.replace(u"@save"_s, path(saveName))
            .replace(u"@chosen"_s, backup)
            .replace(u"@folder"_s, dir_->path());

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QTemporaryDir config;
    env.insert(u"XDG_CONFIG_HOME"_s, config.path());
    if (!faults.isEmpty())
        env.insert(u"LD_PRELOAD"_s, QStringLiteral(FAULT_SHIM));
    for (const QString& fault : faults)
        env.insert(fault.section(u'=', 0, 0), fault.section(u'=', 1));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(RESTORE_ONCE), { path(saveName), backup });
    QVERIFY(process.waitForFinished(60000));
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, qPrintable(errors));
    QStringList rows;
    QStringList boxes;
    for (const QString& line :
        QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u"row: "_s))
            rows << line.mid(5);
        if (line.startsWith(u"box: "_s))
            boxes << line.mid(5);
    }
    QCOMPARE(rows, QStringList { QFileInfo(backup).fileName() + u'\t' + content });
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].contains(box), qPrintable(boxes[0]));
    if (saveAfter == sparse)
        QCOMPARE(QFileInfo(path(saveName)).size(), tooLarge);
    else
        QCOMPARE(contents(path(saveName)), saveAfter);
    if (chosen != sparse)
        QCOMPARE(contents(backup), chosen);
}

QTEST_MAIN(tst_Restore)
#include "tst_restore.moc"
