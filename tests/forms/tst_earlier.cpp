/*
 * Drives the File menu's narrowing item of a real TForm8 and checks what its modal TfrmEarlier
 * leaves behind: the form's Earlier, the item's check mark and the status panel. Two real files
 * are written once for the whole run, while the form is built anew for every test row. Tests that
 * open the dialog go through inDialog, which arms a callback for the coming modal window, triggers
 * the item and returns the code the dialog finished with. The tests expect 1 for an accepted or
 * cleared choice and 2 for a dismissed dialog; -1 matches neither, so it fails them.
 */
#include "forms/earlier.h"
#include "forms/unit8.h"
#include "modal.h"
#include "widget_suite.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#ifndef Q_OS_WIN
#    include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

namespace {

using Act = std::function<void(TfrmEarlier*)>;

// Answers true only if every byte was taken: a short count, or the -1 of a failed write, differs
// from the size. The QFile closes on return, so the bytes are on disk for whoever opens the path
// next.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

// The earlier save's choice through the real main window and its dialog, on real files.
class tst_Earlier : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void noNarrowingAtStart();
    void chosenAndShown();
    void newChoiceStartsFromTheEntries();
    void cancelKeepsTheChoice_data();
    void cancelKeepsTheChoice();
    void clearedByTheDialog();
    void browsedBesideTheSave();
    void refusedChoice_data();
    void refusedChoice();

private:
    // Opens the dialog from the File menu and runs `act` in it; answers what the dialog ended with.
    int inDialog(const Act& act);

    // Lives as long as the test object, so its files are shared by all tests and rows; a test that
    // changed save_ or earlier_ would disturb the later ones.
    QTemporaryDir dir_;
    QString save_;
    QString earlier_;
    TForm8* form_ = nullptr;
};

void tst_Earlier::initTestCase()
{
    QVERIFY(initWidgetSuite());
    QVERIFY(dir_.isValid());
    save_ = dir_.filePath(u"data1.dat"_s);
    earlier_ = dir_.filePath(u"data1.dat.20270101-020000.bak"_s);
    QVERIFY(writeFile(save_, QByteArray(64, 'n')));
    QVERIFY(writeFile(earlier_, QByteArray(64, 'e')));
}

void tst_Earlier::init()
{
    form_ = new TForm8;
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    // Names the save without going through the open dialog. browsedBesideTheSave depends on it, as
    // the folder offered there is this file's.
    form_->OpenDialog1.FileName = save_;
}

void tst_Earlier::cleanup()
{
    delete form_;
}

int tst_Earlier::inDialog(const Act& act)
{
    // Stays -1 if the modal window was not a TfrmEarlier.
    int result = -1;
    // Armed before the trigger below, because the dialog runs inside that call. The callback holds
    // `result` and `act` by reference, so it has to run before this function returns.
    whenModal(
        [&](QWidget* modal) {
            auto* dialog = qobject_cast<TfrmEarlier*>(modal);
            if (!dialog) {
                modal->close();
                return;
            }
            // Connected before `act`, which may itself close the dialog; a later connection would
            // miss the code.
            connect(dialog, &QDialog::finished, this, [&result](int r) { result = r; });
            act(dialog);
            // A check that failed inside `act` leaves the dialog open: it ends here, not never.
            if (dialog->isVisible())
                dialog->done(-1);
        },
        form_);
    // Triggering a checkable QAction flips its check mark first, so the form has to set the mark
    // again from Earlier once the dialog has ended.
    form_->NarrowN1->trigger();
    return result;
}

void tst_Earlier::noNarrowingAtStart()
{
    const QList<QAction*> items = form_->FilesF1->actions();
    QVERIFY(items.contains(form_->NarrowN1));
    QCOMPARE(form_->NarrowN1->text(), u"前のセーブで絞り込む(&N)..."_s);
    QVERIFY(form_->NarrowN1->isCheckable());
    QVERIFY(!form_->NarrowN1->isChecked());
    QVERIFY(!form_->Earlier);
    QVERIFY(!form_->StatusPanel1->isVisible());
    // The designed client area is kept: the status bar along the bottom as before.
    QCOMPARE(form_->StatusBar1->height(), 18);
}

void tst_Earlier::chosenAndShown()
{
    // With no choice yet there is nothing to clear, so Button4 starts disabled. Return in the edit
    // has to accept the dialog just as a click on Button1 does, giving 1.
    const int result = inDialog([this](TfrmEarlier* d) {
        QVERIFY(!d->Button4->isEnabled());
        d->Edit1->setText(earlier_);
        d->MaskEdit1->SetText(u"50"_s);
        d->MaskEdit2->SetText(u"300"_s);
        QTest::keyClick(d->Edit1, Qt::Key_Return);
    });
    QCOMPARE(result, 1);
    QVERIFY(form_->Earlier);
    // The dialog hands the path back with native separators: on Windows the slashes become
    // backslashes, elsewhere the text is unchanged.
    QCOMPARE(form_->Earlier->fileName, QDir::toNativeSeparators(earlier_));
    QCOMPARE(form_->Earlier->hp, 50);
    QCOMPARE(form_->Earlier->maxHp, 300);
    QVERIFY(form_->NarrowN1->isChecked());
    QVERIFY(form_->StatusPanel1->isVisible());
    QCOMPARE(form_->StatusPanel1->text(), u"絞込 50／300"_s);
    QVERIFY(form_->StatusPanel1->toolTip().contains(QDir::toNativeSeparators(earlier_)));

    // Opened again, the dialog shows the choice.
    inDialog([this](TfrmEarlier* d) {
        QCOMPARE(d->Edit1->text(), QDir::toNativeSeparators(earlier_));
        QCOMPARE(d->MaskEdit1->Text().trimmed(), u"50"_s);
        QCOMPARE(d->MaskEdit2->Text().trimmed(), u"300"_s);
        QVERIFY(d->Button4->isEnabled());
        d->Button2->click();
    });
}

void tst_Earlier::newChoiceStartsFromTheEntries()
{
    // With Earlier empty, the dialog takes its two numbers from the main form's entries, 120 and
    // 150 here, and leaves the file name blank with the focus on it. Cancelling must not turn
    // these prefilled values into a choice.
    form_->MaskEdit1->SetText(u"120"_s);
    form_->MaskEdit2->SetText(u"150"_s);
    inDialog([](TfrmEarlier* d) {
        QCOMPARE(d->Edit1->text(), QString());
        QCOMPARE(d->MaskEdit1->Text(), u"120"_s);
        QCOMPARE(d->MaskEdit2->Text(), u"150"_s);
        QCOMPARE(d->focusWidget(), d->Edit1);
        d->Button2->click();
    });
    QVERIFY(!form_->Earlier);
}

void tst_Earlier::cancelKeepsTheChoice_data()
{
    // Each row is a way of dismissing the dialog, stored as a callable, so one test body can
    // require the same outcome of all three.
    QTest::addColumn<Act>("cancel");
    QTest::newRow("キャンセル") << Act([](TfrmEarlier* d) { d->Button2->click(); });
    QTest::newRow("Escape") << Act([](TfrmEarlier* d) { QTest::keyClick(d->Edit1, Qt::Key_Escape); });
    QTest::newRow("closed by the frame") << Act([](TfrmEarlier* d) { d->close(); });
}

void tst_Earlier::cancelKeepsTheChoice()
{
    QFETCH(Act, cancel);
    // Set directly, not through the dialog, so the path keeps the form of earlier_ and is compared
    // below without native separators.
    form_->Earlier = EarlierChoice { earlier_, 50, 300 };
    const int result = inDialog([&](TfrmEarlier* d) {
        // Entries unlike the stored choice, so that a cancel which saved them would show: hp would
        // be 7 instead of 50.
        d->Edit1->setText(u"/elsewhere.dat"_s);
        d->MaskEdit1->SetText(u"7"_s);
        cancel(d);
    });
    QCOMPARE(result, 2);
    QVERIFY(form_->Earlier);
    QCOMPARE(form_->Earlier->fileName, earlier_);
    QCOMPARE(form_->Earlier->hp, 50);
    // The click on the checked item does not take its check mark away.
    QVERIFY(form_->NarrowN1->isChecked());

    // The same cancel with nothing chosen: here the trigger flips the mark on, and it has to be
    // off again afterwards.
    form_->Earlier.reset();
    inDialog(cancel);
    QVERIFY(!form_->Earlier);
    QVERIFY(!form_->NarrowN1->isChecked());
}

void tst_Earlier::clearedByTheDialog()
{
    form_->Earlier = EarlierChoice { earlier_, 50, 300 };
    // Alt+C, the button's access key, is pressed for real on the X server (tests/x11/test_narrow.sh).
    const int result = inDialog([](TfrmEarlier* d) {
        QCOMPARE(d->Button4->text(), u"解除(&C)"_s);
        d->Button4->click();
    });
    // Clearing ends with 1 just as accepting does; only the empty Earlier tells the two apart.
    QCOMPARE(result, 1);
    QVERIFY(!form_->Earlier);
    QVERIFY(!form_->NarrowN1->isChecked());
    QVERIFY(!form_->StatusPanel1->isVisible());
}

void tst_Earlier::browsedBesideTheSave()
{
    QString folder;
    QStringList filters;
    const int result = inDialog([&](TfrmEarlier* d) {
        // A second callback, for the file dialog that Button3 opens on top of this one. It has to
        // be armed before the click, which returns only after the file dialog has closed.
        whenModal(
            [&](QWidget* modal) {
                auto* files = qobject_cast<QFileDialog*>(modal);
                if (!files) {
                    modal->close();
                    return;
                }
                folder = files->directory().absolutePath();
                filters = files->nameFilters();
                // This child exists in Qt's own file dialog, not in a native one. Without it the
                // dialog is rejected, so the test goes on and fails at the Edit1 comparison
                // instead of hanging.
                auto* name = files->findChild<QLineEdit*>(u"fileNameEdit"_s);
                if (!name) {
                    files->reject();
                    return;
                }
                // Only the bare name is typed; the file dialog completes it from its current
                // folder, so the full path in Edit1 also depends on that folder being the save's.
                name->setText(QFileInfo(earlier_).fileName());
                QTest::keyClick(name, Qt::Key_Return);
            },
            d);
        d->Button3->click();
        QCOMPARE(d->Edit1->text(), QDir::toNativeSeparators(earlier_));
        QCOMPARE(d->focusWidget(), d->Edit1);
        d->Button1->click();
    });
    QCOMPARE(result, 1);
    // Where the save's backups lie, and they are offered beside the saves.
    QCOMPARE(folder, QFileInfo(save_).absolutePath());
    QCOMPARE(filters, QStringList { u"セーブデータ・バックアップ（data*.dat、*.bak） (data*.dat *.bak)"_s });
    QCOMPARE(form_->Earlier->fileName, QDir::toNativeSeparators(earlier_));
}

void tst_Earlier::refusedChoice_data()
{
    QTest::addColumn<QString>("name"); // "@save" for the save itself
    QTest::addColumn<QString>("hp");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("caption");

    const QString io = u"ファイルＩ／Ｏエラー"_s;
    QTest::newRow("nothing named") << QString() << u"50"_s << u"前のセーブデータが指定されていません。"_s
                                   << io;
    QTest::newRow("missing") << u"gone.dat"_s << u"50"_s << u"前のセーブデータが見つかりません。"_s << io;
    QTest::newRow("folder") << u"folder"_s << u"50"_s
                            << u"前のセーブデータとして、フォルダが指定されています。"_s << io;
#ifndef Q_OS_WIN // where a pipe has no name in a folder
    QTest::newRow("fifo") << u"fifo"_s << u"50"_s << u"前のセーブデータが通常のファイルではありません。"_s
                          << io;
#endif
    QTest::newRow("the save itself") << u"@save"_s << u"50"_s
                                     << u"前のセーブデータが、書き換えるセーブデータと同じファイルです。"_s
                                     << io;
    // The file is a good one here, so only the number can be refused; the caption is then the
    // application's title instead of the I/O error's.
    QTest::newRow("blank inside the HP")
        << u"@earlier"_s << u"5 0"_s << u"'5 0' は有効な整数値ではありません."_s << Application->Title();
}

void tst_Earlier::refusedChoice()
{
    QFETCH(QString, name);
    QFETCH(QString, hp);
    QFETCH(QString, message);
    QFETCH(QString, caption);

    // Both entries outlast the row, as dir_ is shared. On later rows mkpath succeeds on the
    // existing folder and mkfifo fails because the name is taken, which does no harm, so neither
    // result is checked.
    QDir(dir_.path()).mkpath(u"folder"_s);
#ifndef Q_OS_WIN
    ::mkfifo(QFile::encodeName(dir_.filePath(u"fifo"_s)).constData(), 0600);
#endif
    // An empty name is kept empty, since filePath would turn it into the temporary folder's own
    // path and test another refusal.
    const QString path = name.isEmpty() ? QString()
        : name == u"@save"_s            ? save_
        : name == u"@earlier"_s         ? earlier_
                                        : dir_.filePath(name);
    // 60 differs from the 50 that the rows type, so a refused entry that was stored all the same
    // would show in the last check.
    form_->Earlier = EarlierChoice { earlier_, 60, 300 };
    SeenBox seen;
    bool stillOpen = false;
    const int result = inDialog([&](TfrmEarlier* d) {
        d->Edit1->setText(path);
        d->MaskEdit1->setFocus();
        d->MaskEdit1->SetText(hp);
        answerBox(&seen, QMessageBox::Ok, d);
        d->Button1->click();
        // Read between the two clicks: the refusal must leave the dialog open, and the 2 checked
        // below then comes from Button2.
        stillOpen = d->isVisible();
        d->Button2->click();
    });
    QCOMPARE(result, 2);
    QVERIFY(stillOpen);
    QVERIFY2(seen.text.startsWith(message), qPrintable(seen.text));
    QCOMPARE(seen.caption, caption);
    QCOMPARE(seen.icon, QMessageBox::Critical);
    // The choice before stays as it was.
    QVERIFY(form_->Earlier);
    QCOMPARE(form_->Earlier->hp, 60);
}

QTEST_MAIN(tst_Earlier)
#include "tst_earlier.moc"
