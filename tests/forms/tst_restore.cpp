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
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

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

    void keyboardFirst();
    void noBackups();
    void placementRemembered();

    void restore_data();
    void restore();
    void restoreRefused_data();
    void restoreRefused();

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
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0], form_->OpenO1);
    QCOMPARE(items[1], form_->RestoreR1);
    QCOMPARE(form_->RestoreR1->text(), u"バックアップから戻す(&R)..."_s);
}

void tst_Restore::needsAChosenSave_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("message");
    QTest::newRow("no file chosen") << QString() << u"ファイルを選択してください。"_s;
    QTest::newRow("the chosen file does not exist")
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
    QTest::addColumn<QString>("name"); // a file beside data1.dat; ending in "/", a folder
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
    // clang-format on
}

void tst_Restore::listed()
{
    QFETCH(QString, name);
    QFETCH(bool, listed);
    QVERIFY(writeFile(path(saveName), now));
    if (name.endsWith(u'/'))
        QVERIFY(QDir().mkpath(path(name)));
    else
        QVERIFY(writeFile(path(name), "x"));

    const std::vector<SaveBackup> backups = ListBackups(path(saveName));
    QCOMPARE(int(backups.size()), int(listed));
    if (listed)
        QCOMPARE(backups[0].path, path(name));
    TfrmRestore dialog(form_, path(saveName));
    QCOMPARE(listedNames(dialog), listed ? QStringList { name } : QStringList());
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
    for (int i = 0; i < 4; ++i) {
        const QTreeWidgetItem* row = dialog.ListView1->topLevelItem(i);
        QCOMPARE(row->text(0), times[i]);
        QCOMPARE(row->text(1), sizes[i]);
        // Only the bytes tell: the same size alone is not sameness.
        QCOMPARE(row->text(2), i == 0 ? u"現在のファイルと同じ"_s : QString());
    }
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

QTEST_MAIN(tst_Restore)
#include "tst_restore.moc"
