/*
 * Drives a real TForm8 through clicks, keys, drops and menu actions, and checks what the user
 * would see: texts, focus, message boxes, dialogs and window state. Modal boxes and dialogs hold
 * up the call that opens them, so a test first arms whenModal() or answerBox() and then triggers
 * the action; the armed callback runs while the box is open and leaves its findings in a SeenBox
 * or a captured variable. init() and cleanup() give each function and each data row a form of its
 * own. The temporary folder, and the help path in Application, outlive the single test, so tests
 * set or choose the file names they depend on.
 */
#include "app/application.h"
#include "desktop/fonts.h"
#include "forms/unit8.h"
#include "group_frame.h"
#include "modal.h"
#include "widget_suite.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

using namespace Qt::StringLiterals;

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data fills
// the table for the slot of the same name, which then runs once per row.
class tst_Unit8 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layout_data();
    void layout();
    void startState();
    void tabOrder();
    void menu();
    void statusBarFollowsBottomEdge();

    void exitCheck_data();
    void exitCheck();
    void exitCheckErrors_data();
    void exitCheckErrors();

    void openChoosesFile();
    void openAcceptsTypedMissingName();
    void openCancelledClearsChoice();
    void openStartsInTheLastChosenFolder();
    void openOffersSavePlaces();
    void openOffersTheLastFolder();
    void openRemembersWithinTheRun();
    void openWritesNoSettings();
    void statusShowsWholePathAsToolTip();
    void dropChoosesFile_data();
    void dropChoosesFile();
    void dropIgnored_data();
    void dropIgnored();
    void fileDroppedOnFieldIsChosen();
    void startReportsMissingFile_data();
    void startReportsMissingFile();
    void startWithEmptyEntryReportsConversion();

    void shortcutsWorkFromAField();
    void helpOpensDocumentAtContext();
    void helpWithoutDocumentSaysSo();
    void helpIsAWindowClosedFromTheKeyboard_data();
    void helpIsAWindowClosedFromTheKeyboard();

    void endAsksFirst_data();
    void endAsksFirst();

    void returnPressesFocusedButton_data();
    void returnPressesFocusedButton();
    void keyboardMenuIsNoExit_data();
    void keyboardMenuIsNoExit();
    void escapeAfterRefusal_data();
    void escapeAfterRefusal();
    void fieldsHaveTheirOwnNames();
    void groupBoxEnclosesFields();

private:
    // Opens the file dialog through the menu action, enters the path and confirms with Return. By
    // the time it returns the dialog has closed and the form has taken the path over, so callers
    // check the result directly.
    void chooseFile(const QString& path);
    // Drags the data onto the main window and drops it there; tells whether the window took it.
    bool drop(QMimeData* data, QWidget* target = nullptr);
    // The offscreen platform does not give the focus back to a window once a modal box has gone.
    void reactivate()
    {
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
    }
    // Owned by the fixture: created in init(), deleted in cleanup(), null in between.
    TForm8* form = nullptr;
    // One folder for the whole run, so a file written by one test is still there for the next.
    // Tests that need a missing file use data8.dat or data9.dat, names that are not created by any
    // test here.
    QTemporaryDir dir;
};

void tst_Unit8::initTestCase()
{
    QVERIFY(initWidgetSuite());
    QVERIFY(dir.isValid());
}

// The wait for activation matters because key events and focus checks need an active window;
// without it QApplication::focusWidget() could still be null when a test starts.
void tst_Unit8::init()
{
    form = new TForm8;
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form));
}

// Deleting the form also removes its children, such as a help viewer a failed test left open.
// Application->HelpFile is not reset here, which is why the help tests each set it before asking
// for help.
void tst_Unit8::cleanup()
{
    delete form;
    form = nullptr;
}

// Geometry is relative to the parent widget, not to the window. The number fields are three
// characters wide and pad with blanks on the right, hence "0  " for a plain zero.
void tst_Unit8::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");

    QTest::newRow("Button1") << "Button1" << QRect(26, 75, 191, 25) << "検索開始" << 15 << true;
    QTest::newRow("Button2") << "Button2" << QRect(26, 110, 191, 28) << "終了" << 15 << true;
    QTest::newRow("GroupBox1") << "GroupBox1" << QRect(16, 16, 209, 49) << "数値入力" << 15 << true;
    QTest::newRow("Label1") << "Label1" << QRect(16, 24, 26, 15) << "ＨＰ" << 15 << true;
    QTest::newRow("MaskEdit1") << "MaskEdit1" << QRect(48, 16, 65, 23) << "0  " << 15 << true;
    QTest::newRow("Label2") << "Label2" << QRect(112, 16, 21, 19) << "／" << 19 << true;
    QTest::newRow("MaskEdit2") << "MaskEdit2" << QRect(136, 16, 65, 23) << "0  " << 15 << true;
    QTest::newRow("Bevel1") << "Bevel1" << QRect(8, 0, 225, 1) << "" << 12 << false;
}

void tst_Unit8::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);

    auto* widget = form->findChild<QWidget*>(name);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), geometry);
    // Each kind of widget keeps its caption elsewhere, so the casts pick the right getter. A
    // widget that matches none of them leaves the string empty.
    QString shown;
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        shown = button->text();
    else if (auto* label = qobject_cast<QLabel*>(widget))
        shown = label->text();
    else if (auto* box = qobject_cast<QGroupBox*>(widget))
        shown = box->title();
    else if (auto* field = qobject_cast<TMaskEdit*>(widget))
        shown = field->Text();
    QCOMPARE(shown, text);
    QCOMPARE(widget->font().family(), PGothic);
    QCOMPARE(widget->font().pixelSize(), pixelSize);
    QCOMPARE(widget->font().bold(), bold);
}

void tst_Unit8::startState()
{
    QCOMPARE(form->windowTitle(), QString("検索画面"));
    // The client area below the menu bar is 239 x 168, status bar included.
    QCOMPARE(form->width(), 239);
    // The menu bar's height depends on style and font, so it is subtracted instead of being
    // written down as a number. Of the 168 pixels left, the status bar takes the bottom 18.
    QCOMPARE(form->height() - form->MainMenu1->height(), 168);
    QCOMPARE(form->StatusBar1->geometry(), QRect(0, form->height() - 18, 239, 18));
    QCOMPARE(form->StatusPanel0->text(), QString());
    QVERIFY(form->OpenDialog1.FileName.isEmpty());
    QCOMPARE(QApplication::focusWidget(), form->Button1);
}

void tst_Unit8::tabOrder()
{
    // The form starts with the focus on Button1, so the list begins with the widget after it and
    // ends with Button1 itself: four Tabs go once round the ring.
    const QList<QWidget*> order = { form->Button2, form->MaskEdit1, form->MaskEdit2, form->Button1 };
    for (QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

void tst_Unit8::menu()
{
    const QList<QAction*> bar = form->MainMenu1->actions();
    QCOMPARE(bar.size(), 3);
    QCOMPARE(bar[0]->text(), QString("File(&F)"));
    QCOMPARE(bar[1]->text(), QString("Help(&H)"));
    QCOMPARE(bar[2]->text(), QString("About..."));
    // About has no submenu, so choosing it in the bar acts at once, unlike File and Help.
    QVERIFY(!bar[2]->menu());
    QCOMPARE(form->OpenO1->text(), QString("Open(&O)"));
    QCOMPARE(form->OpenO1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    QCOMPARE(form->Help01->text(), QString("ヘルプ"));
    QCOMPARE(form->Help01->shortcut(), QKeySequence(Qt::Key_F1));
}

void tst_Unit8::statusBarFollowsBottomEdge()
{
    // At 400 x 300 the status bar must start at y = 300 - 18 = 282 and span all 400 pixels, while
    // the other controls keep their places. The first comparison retries because the new layout
    // may arrive with a later event.
    form->resize(400, 300);
    QTRY_COMPARE(form->StatusBar1->geometry(), QRect(0, 300 - 18, 400, 18));
    QCOMPARE(form->Button1->geometry(), QRect(26, 75, 191, 25));
    QCOMPARE(form->GroupBox1->geometry(), QRect(16, 16, 209, 49));
}

// The rows are valid entries, with the text expected after the exit. A short entry is filled up to
// three characters, so "7" becomes "7  ", and a leading zero is kept: "042" is not rewritten as
// "42".
void tst_Unit8::exitCheck_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");

    QTest::newRow("7 and two blanks") << u"7"_s << u"7  "_s;
    QTest::newRow("leading zero") << u"042"_s << u"042"_s;
    QTest::newRow("largest") << u"999"_s << u"999"_s;
    QTest::newRow("zero") << u"0"_s << u"0  "_s;
}

void tst_Unit8::exitCheck()
{
    QFETCH(QString, keys);
    QFETCH(QString, text);

    // No box at all: the next modal widget would fail the test.
    bool sawBox = false;
    // An unexpected box would block the key click that raised it. The watcher closes it and only
    // records that it came, so the test can go on and fail at the check below. QPointer turns null
    // if the timer is deleted earlier, and deleting a null pointer does nothing.
    QPointer<QTimer> watcher = whenModal([&](QWidget* modal) {
        sawBox = true;
        modal->close();
    });
    form->MaskEdit1->setFocus();
    // Home followed by Shift+End selects the whole field, so the typed keys replace the "0  " of
    // the start state instead of being added to it.
    QTest::keyClick(form->MaskEdit1, Qt::Key_Home);
    QTest::keyClick(form->MaskEdit1, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClicks(form->MaskEdit1, keys);
    QTest::keyClick(form->MaskEdit1, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->MaskEdit2);
    // A box may be raised from the event loop after the focus has moved; these 50 ms give it the
    // chance to appear before its absence is checked.
    QTest::qWait(50);
    QVERIFY(!sawBox);
    QCOMPARE(form->MaskEdit1->Text(), text);
    delete watcher;
}

// Delete leaves a blank in place of the digit; the rest does not close up. "150" deleted at
// position 1 becomes "1 0", which fails the conversion to a number. Deleted at position 0 it
// becomes " 50", which the field itself refuses with its own message.
void tst_Unit8::exitCheckErrors_data()
{
    QTest::addColumn<QString>("initial");
    QTest::addColumn<int>("deleteAt");
    QTest::addColumn<QString>("shownText");
    QTest::addColumn<QString>("fieldText");

    QTest::newRow("blank between two digits")
        << u"150"_s << 1 << u"'1 0' は有効な整数値ではありません."_s << u"1 0"_s;
    QTest::newRow("emptied first position") << u"150"_s << 0 << TMaskEdit::refusalMessage() + "." << u" 50"_s;
}

void tst_Unit8::exitCheckErrors()
{
    QFETCH(QString, initial);
    QFETCH(int, deleteAt);
    QFETCH(QString, shownText);
    QFETCH(QString, fieldText);

    form->MaskEdit2->SetText(initial);
    form->MaskEdit2->setFocus();
    form->MaskEdit2->setCursorPosition(deleteAt);
    QTest::keyClick(form->MaskEdit2, Qt::Key_Delete);
    // Each time the field is left the same report comes, and the text stays.
    for (int round = 0; round < 2; ++round) {
        // From the second round on, the box of the round before has taken the activation away; the
        // Backtab below needs the form active and the field focused again.
        reactivate();
        SeenBox seen;
        answerBox(&seen);
        form->MaskEdit2->setFocus();
        // Backtab leads from MaskEdit2 to MaskEdit1, so it is an ordinary exit. The comparison
        // after it retries, as the box need not be up when the key click returns.
        QTest::keyClick(form->MaskEdit2, Qt::Key_Backtab);
        QTRY_COMPARE(seen.text, shownText);
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QCOMPARE(seen.caption, Application->Title());
        QCOMPARE(form->MaskEdit2->Text(), fieldText);
    }
}

void tst_Unit8::chooseFile(const QString& path)
{
    // Armed before trigger(), because trigger() does not return until the dialog is closed. The
    // path is captured by value, so the callback does not depend on the caller's string.
    whenModal([path](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        // The full-width brackets belong to the caption. Qt takes the pattern from the ASCII
        // brackets at the end, so data*.dat is what filters.
        QCOMPARE(dialog->nameFilters(), QStringList { "セーブデータ（Data*.dat） (data*.dat)" });
        // fileNameEdit is the object name of the line edit in Qt's own file dialog. A native
        // system dialog has no such child widget, so this also checks that Qt's dialog is the one
        // in use.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(name);
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
    });
    form->OpenO1->trigger();
}

// An empty file is enough here: choosing only records the path and shows it in the status bar, and
// the contents do not matter until the search starts.
void tst_Unit8::openChoosesFile()
{
    const QString path = dir.filePath("data1.dat");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    chooseFile(path);
    // As the system writes paths: on Windows with backslashes.
    QCOMPARE(form->OpenDialog1.FileName, QDir::toNativeSeparators(path));
    QCOMPARE(form->StatusPanel0->text(), QDir::toNativeSeparators(path));
}

// The dialog must accept a name that does not exist yet. The missing file is reported only when
// the search starts, as startReportsMissingFile() checks.
void tst_Unit8::openAcceptsTypedMissingName()
{
    const QString path = dir.filePath("data9.dat");
    chooseFile(path);
    // As the system writes paths: on Windows with backslashes.
    QCOMPARE(form->OpenDialog1.FileName, QDir::toNativeSeparators(path));
    QCOMPARE(form->StatusPanel0->text(), QDir::toNativeSeparators(path));
}

void tst_Unit8::openCancelledClearsChoice()
{
    // A choice is made first so that the cancel has something to clear; the check that the panel
    // is not empty proves it was there.
    chooseFile(dir.filePath("data9.dat"));
    QVERIFY(!form->StatusPanel0->text().isEmpty());
    whenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    form->OpenO1->trigger();
    QCOMPARE(form->OpenDialog1.FileName, QString());
    QCOMPARE(form->StatusPanel0->text(), QString());

    SeenBox seen;
    answerBox(&seen);
    // With the choice cleared, starting must behave as if no file had ever been chosen. click()
    // returns only after the box has been answered, so the results can be compared without
    // retrying.
    form->Button1->click();
    QCOMPARE(seen.text, QString("指定されたファイルが存在しません。"));
    QCOMPARE(seen.caption, QString("ファイルＩ／Ｏエラー"));
    QCOMPARE(seen.icon, QMessageBox::Critical);
}

// Both rows expect the same message: an empty choice and a path to nothing are one case for the
// user.
void tst_Unit8::startReportsMissingFile_data()
{
    QTest::addColumn<bool>("choose");
    QTest::newRow("no file chosen") << false;
    QTest::newRow("chosen file does not exist") << true;
}

void tst_Unit8::startReportsMissingFile()
{
    QFETCH(bool, choose);
    if (choose)
        chooseFile(dir.filePath("data8.dat"));
    SeenBox seen;
    answerBox(&seen);
    form->Button1->click();
    QCOMPARE(seen.text, QString("指定されたファイルが存在しません。"));
    QCOMPARE(seen.caption, QString("ファイルＩ／Ｏエラー"));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    // The failed start must not have created the file, as opening it for writing would.
    QVERIFY(!QFile::exists(dir.filePath("data8.dat")));
}

void tst_Unit8::startWithEmptyEntryReportsConversion()
{
    const QString path = dir.filePath("data2.dat");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file has to exist, otherwise the missing-file message would come first and the
    // conversion would never be reached. The contents are a known filling that is compared again
    // at the end.
    file.write(QByteArray(64, '\x2c'));
    file.close();
    chooseFile(path);
    // The empty text is set directly, without focus, so the field's own exit check plays no part
    // and the error comes from the start button.
    form->MaskEdit1->SetText("");
    SeenBox seen;
    answerBox(&seen);
    form->Button1->click();
    QCOMPARE(seen.text, QString("'' は有効な整数値ではありません."));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.caption, Application->Title());
    // The failure must come before any work begins: no progress window is left under the form, and
    // the file still holds its 64 bytes unchanged.
    QVERIFY(!form->findChild<QWidget*>("frmProgress1"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray(64, '\x2c'));
}

// A focused text field sees key presses first and could swallow them. Ctrl+O from one field and F1
// from the other must still reach the menu actions.
void tst_Unit8::shortcutsWorkFromAField()
{
    form->MaskEdit1->setFocus();
    QTRY_VERIFY(form->MaskEdit1->hasFocus());
    bool opened = false;
    whenModal([&](QWidget* modal) {
        opened = qobject_cast<QFileDialog*>(modal) != nullptr;
        qobject_cast<QDialog*>(modal)->reject();
    });
    QTest::keyClick(form->MaskEdit1, Qt::Key_O, Qt::ControlModifier);
    QTRY_VERIFY(opened);

    // The file dialog took the activation with it when it closed; without this the second field
    // would not get the focus and F1 would go nowhere.
    reactivate();
    form->MaskEdit2->setFocus();
    QTRY_VERIFY(form->MaskEdit2->hasFocus());
    // No help document beside the test: the viewer's own message shows that help was asked for.
    Application->HelpFile = dir.filePath("absent.HLP");
    SeenBox seen;
    answerBox(&seen);
    QTest::keyClick(form->MaskEdit2, Qt::Key_F1);
    QTRY_VERIFY(seen.text.contains("absent.HLP"));
}

void tst_Unit8::helpOpensDocumentAtContext()
{
    const QString path = dir.filePath("help.HLP");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray html = "<html><head><title>手引き</title></head><body>";
    // The filler before the heading pushes the context-1 anchor below the first screenful, so a
    // scroll bar value above 0 shows that the viewer jumped to it. The filler after it leaves room
    // to scroll that far.
    for (int i = 0; i < 200; ++i)
        html += "<p>filler</p>";
    html += "<h1><a name=\"context-1\"></a>使い方</h1><p>text</p>";
    for (int i = 0; i < 200; ++i)
        html += "<p>filler</p>";
    file.write(html + "</body></html>");
    file.close();

    Application->HelpFile = path;
    form->Help01->trigger();
    auto* viewer = form->findChild<QWidget*>("HelpViewer");
    QVERIFY(viewer);
    QTRY_VERIFY(viewer->isVisible());
    // The window title comes from the document's title element, not from the file name.
    QCOMPARE(viewer->windowTitle(), QString("手引き"));
    auto* browser = viewer->findChild<QTextBrowser*>();
    QVERIFY(browser->toPlainText().contains("使い方"));
    QTRY_VERIFY(browser->verticalScrollBar()->value() > 0);
    delete viewer;
}

void tst_Unit8::helpIsAWindowClosedFromTheKeyboard_data()
{
    QTest::addColumn<QKeyCombination>("key");
    QTest::newRow("Escape") << QKeyCombination(Qt::Key_Escape);
    QTest::newRow("Ctrl+W") << QKeyCombination(Qt::ControlModifier, Qt::Key_W);
}

void tst_Unit8::helpIsAWindowClosedFromTheKeyboard()
{
    QFETCH(QKeyCombination, key);
    const QString path = dir.filePath("help.HLP");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<html><head><title>手引き</title></head><body><p>text</p></body></html>");
    file.close();
    Application->HelpFile = path;
    form->Help01->trigger();
    // Closing must delete the viewer, not just hide it. QPointer becomes null at that moment,
    // which the test waits for; a plain pointer would dangle.
    QPointer<QWidget> viewer = form->findChild<QWidget*>("HelpViewer");
    QVERIFY(viewer);
    QTRY_VERIFY(viewer->isVisible());
    // A window to a screen reader (the frame role), not a pane inside another.
    QCOMPARE(QAccessible::queryAccessibleInterface(viewer)->role(), QAccessible::Window);
    viewer->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(viewer));
    // The keys go to the text browser, because that is where the focus lies when a user reads the
    // help. Escape and Ctrl+W must therefore work from inside it, and must leave the main window
    // open.
    QWidget* browser = viewer->findChild<QTextBrowser*>();
    QTRY_VERIFY(browser->hasFocus());
    QTest::keyClick(browser, key.key(), key.keyboardModifiers());
    QTRY_VERIFY(!viewer);
    QVERIFY(form->isVisible());
}

// A missing document yields an error box that names the file, and no empty viewer is left behind
// as a child of the form.
void tst_Unit8::helpWithoutDocumentSaysSo()
{
    Application->HelpFile = dir.filePath("missing.HLP");
    SeenBox seen;
    answerBox(&seen);
    form->Help01->trigger();
    QVERIFY(seen.text.contains("missing.HLP"));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QVERIFY(!form->findChild<QWidget*>("HelpViewer"));
}

void tst_Unit8::endAsksFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::newRow("no") << int(QMessageBox::No) << false;
    QTest::newRow("yes") << int(QMessageBox::Yes) << true;
}

void tst_Unit8::endAsksFirst()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);

    SeenBox seen;
    answerBox(&seen, QMessageBox::StandardButton(answer));
    form->Button2->click();
    QCOMPARE(seen.text, QString("作業を終了しますか？"));
    QCOMPARE(seen.caption, QString("終了"));
    QCOMPARE(seen.icon, QMessageBox::Question);
    QCOMPARE(seen.buttons, int(QMessageBox::Yes | QMessageBox::No));
    // Only Yes closes the form. Closing merely hides it here, so cleanup() still has an object to
    // delete.
    QCOMPARE(form->isVisible(), !closed);
}

// The message tells which button was pressed: the missing-file error belongs to Button1, as no
// file is chosen, and the closing question to Button2.
void tst_Unit8::returnPressesFocusedButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("message");

    QTest::newRow("Return on 検索開始")
        << u"Button1"_s << int(Qt::Key_Return) << u"指定されたファイルが存在しません。"_s;
    QTest::newRow("Enter on 検索開始")
        << u"Button1"_s << int(Qt::Key_Enter) << u"指定されたファイルが存在しません。"_s;
    QTest::newRow("Return on 終了") << u"Button2"_s << int(Qt::Key_Return) << u"作業を終了しますか？"_s;
}

void tst_Unit8::returnPressesFocusedButton()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(QString, message);

    auto* target = form->findChild<QPushButton*>(button);
    target->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), target);
    SeenBox seen;
    // The closing question offers only Yes and No, and No keeps the form visible for the last
    // check; the error box is answered with OK.
    answerBox(&seen, message.startsWith(u"作業") ? QMessageBox::No : QMessageBox::Ok);
    // A real Enter key on the number pad carries the keypad modifier, Return does not, so the
    // simulated event does the same.
    QTest::keyClick(target, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QCOMPARE(seen.text, message);
    QVERIFY(form->isVisible());
}

void tst_Unit8::keyboardMenuIsNoExit_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("menu"); // the submenu that opens; empty: only the bar takes the keys

    QTest::newRow("Alt tapped") << int(Qt::Key_Alt) << QString();
    QTest::newRow("Alt+F") << int(Qt::Key_F) << u"FilesF1"_s;
    QTest::newRow("Alt+H") << int(Qt::Key_H) << u"HelpH1"_s;
}

// The keyboard menu takes the focus for a while; the field is neither left nor checked, and gets
// the focus back when the menu closes.
void tst_Unit8::keyboardMenuIsNoExit()
{
    QFETCH(int, key);
    QFETCH(QString, menu);

    TMaskEdit* field = form->MaskEdit2;
    // The field is given a text that cannot pass the exit check: "150" with the middle digit
    // deleted is "1 0". If the menu counted as leaving the field, an error box would follow, so
    // silence proves that no check ran.
    field->SetText(u"150"_s);
    field->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), field);
    field->setCursorPosition(1);
    QTest::keyClick(field, Qt::Key_Delete);
    QCOMPARE(field->Text(), u"1 0"_s);

    QSignalSpy exits(field, &TMaskEdit::Exit);
    bool sawBox = false;
    QPointer<QTimer> watcher = whenModal([&](QWidget* modal) {
        sawBox = true;
        modal->close();
    });
    // A tapped Alt puts the focus on the menu bar without opening anything, while Alt with a
    // letter opens a submenu, which is recognised by its object name.
    if (key == Qt::Key_Alt) {
        QTest::keyClick(field, Qt::Key_Alt);
        QTRY_COMPARE(QApplication::focusWidget(), form->MainMenu1);
    } else {
        QTest::keyClick(field, Qt::Key(key), Qt::AltModifier);
        QTRY_VERIFY(QApplication::activePopupWidget());
        QCOMPARE(QApplication::activePopupWidget()->objectName(), menu);
    }
    // Leaving the menu can take more than one Escape: one for the open popup, another for the bar.
    // The loop stops as soon as the field has the focus back, since an Escape inside the field
    // could restore its old text and spoil the comparison below. Three tries keep it from running
    // forever.
    for (int i = 0; i < 3 && QApplication::focusWidget() != field; ++i) {
        QWidget* target = QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                            : QApplication::focusWidget();
        QTest::keyClick(target, Qt::Key_Escape);
    }
    QTRY_COMPARE(QApplication::focusWidget(), field);
    QVERIFY(!sawBox);
    QCOMPARE(exits.count(), 0);
    QCOMPARE(field->Text(), u"1 0"_s);
    delete watcher;

    // Leaving for a control is an exit, with the conversion error of the text typed.
    SeenBox seen;
    // This shows that the silence above was not a dead check: the same text, left by Backtab, does
    // raise the conversion error.
    answerBox(&seen);
    QTest::keyClick(field, Qt::Key_Backtab);
    QTRY_COMPARE(seen.text, u"'1 0' は有効な整数値ではありません."_s);
}

// Both rows delete the first character. "0" is held as "0  " and becomes three blanks, "150"
// becomes " 50"; the field refuses both before any conversion.
void tst_Unit8::escapeAfterRefusal_data()
{
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("refused"); // what the field shows when it refuses to be left

    QTest::newRow("emptied field") << u"0"_s << u"   "_s;
    QTest::newRow("first digit of 150 deleted") << u"150"_s << u" 50"_s;
}

// Escape after the field's own refusal goes back to the text of entry, never to a damaged one.
void tst_Unit8::escapeAfterRefusal()
{
    QFETCH(QString, initial);
    QFETCH(QString, refused);

    TMaskEdit* field = form->MaskEdit1;
    field->SetText(initial);
    // Two Tabs lead from Button1 over Button2 to the field, so it is entered as a user would enter
    // it. The text is set beforehand, which makes it the text of entry that Escape must bring
    // back.
    QTest::keyClick(form->Button1, Qt::Key_Tab);
    QTest::keyClick(form->Button2, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), field);
    QTest::keyClick(field, Qt::Key_Home);
    QTest::keyClick(field, Qt::Key_Delete);
    QCOMPARE(field->Text(), refused);

    SeenBox seen;
    answerBox(&seen);
    QTest::keyClick(field, Qt::Key_Tab);
    QTRY_COMPARE(seen.text, TMaskEdit::refusalMessage() + ".");
    reactivate();
    QTRY_COMPARE(QApplication::focusWidget(), field);
    QTest::keyClick(field, Qt::Key_Escape);
    // The field pads to three characters, so the expected text is padded too: "0" comes back as "0
    // ", while "150" is full already.
    QCOMPARE(field->Text(), initial.leftJustified(3));

    // The restored text passes the exit without a message.
    bool sawBox = false;
    QPointer<QTimer> watcher = whenModal([&](QWidget* modal) {
        sawBox = true;
        modal->close();
    });
    QTest::keyClick(field, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->MaskEdit2);
    QTest::qWait(50);
    QVERIFY(!sawBox);
    delete watcher;
}

// The visible labels say little on their own, one of them being just a slash. A screen reader
// therefore gets separate names for the current and the largest value, while the labels stay tied
// to the fields as buddies.
void tst_Unit8::fieldsHaveTheirOwnNames()
{
    const auto name
        = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); };
    QCOMPARE(name(form->MaskEdit1), u"現在のＨＰ"_s);
    QCOMPARE(name(form->MaskEdit2), u"最大ＨＰ"_s);
    QCOMPARE(form->Label1->buddy(), form->MaskEdit1);
    QCOMPARE(form->Label2->buddy(), form->MaskEdit2);
}

// The caption stands on the frame's top line, and every control of the box lies below that line.
void tst_Unit8::groupBoxEnclosesFields()
{
    QGroupBox* box = form->GroupBox1;
    // The line must lie below the top edge of the box but within the height of one line of the
    // caption's font, otherwise the caption would not stand on it.
    const int top = frameTop(box);
    QVERIFY(top > 0);
    QVERIFY2(top < QFontMetrics(box->font()).height(), qPrintable(QString::number(top)));
    for (QWidget* control : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        QVERIFY2(control->y() > top, qPrintable(control->objectName()));
}

void tst_Unit8::openStartsInTheLastChosenFolder()
{
    // A folder apart from the shared one, so that the dialog cannot start there by chance. The
    // file in it need not exist; its folder is what is remembered.
    QTemporaryDir other;
    QString shown;
    // Only arms the callback, for one dialog; it has to be called again before each trigger().
    const auto folderShown = [&shown] {
        whenModal([&shown](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            shown = dialog->directory().absolutePath();
            dialog->reject();
        });
    };
    chooseFile(other.filePath(u"data2.dat"_s));
    folderShown();
    form->OpenO1->trigger();
    QCOMPARE(shown, other.path());
    // The cancel cleared the choice, not the folder.
    folderShown();
    form->OpenO1->trigger();
    QCOMPARE(shown, other.path());
}

// Builds a home folder with a game's prefix inside and expects the dialog's sidebar to offer it.
// The number 228980 links the two halves: it names the compatdata folder and, in the manifest, the
// game whose title the sidebar shows.
void tst_Unit8::openOffersSavePlaces()
{
    QTemporaryDir home;
    // The canonical path is used because the temporary folder may be reached through a symbolic
    // link, and the URLs are compared as they are.
    const QString prefix = QDir(home.path()).canonicalPath()
        + u"/.local/share/Steam/steamapps/compatdata/228980/pfx/drive_c/users/steamuser"_s;
    QVERIFY(QDir().mkpath(prefix));
    QFile manifest(QDir(home.path()).filePath(u".local/share/Steam/steamapps/appmanifest_228980.acf"_s));
    QVERIFY(manifest.open(QIODevice::WriteOnly));
    manifest.write(u"\"AppState\" { \"appid\" \"228980\" \"name\" \"ヴェルダ・ノクス\" }"_s.toUtf8());
    manifest.close();
    const QByteArray ownHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    QList<QUrl> places;
    QString title;
    QStringList names;
    whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        places = dialog->sidebarUrls();
        title = dialog->windowTitle();
        // The names as the list shows them, once Qt has looked at the folders.
        QTest::qWait(200);
        const QAbstractItemModel* model = dialog->findChild<QAbstractItemView*>(u"sidebar"_s)->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names.append(model->index(row, 0).data().toString());
        dialog->reject();
    });
    form->OpenO1->trigger();
    // HOME is put back before the first check after the dialog, because a failing check returns
    // from the function at once and would leave the later tests with the wrong home.
    qputenv("HOME", ownHome);
    QVERIFY2(places.contains(QUrl::fromLocalFile(prefix)), qPrintable(QDebug::toString(places)));
    // Qt's own places stay, the home folder among them.
    QVERIFY2(places.contains(QUrl::fromLocalFile(home.path())), qPrintable(QDebug::toString(places)));
    QVERIFY(places.indexOf(QUrl::fromLocalFile(home.path())) < places.indexOf(QUrl::fromLocalFile(prefix)));
    QCOMPARE(title, QFileDialog().windowTitle());
    // The prefix by its game's name; the home folder keeps its own.
    QVERIFY2(names.contains(u"ヴェルダ・ノクス (steamuser)"_s), qPrintable(names.join(u", "_s)));
    QVERIFY2(names.contains(QFileInfo(home.path()).fileName()), qPrintable(names.join(u", "_s)));
}

// The last folder must appear after Qt's own places, and only once. Only the folder is created;
// data4.dat stays a typed name.
void tst_Unit8::openOffersTheLastFolder()
{
    const QString folder = dir.filePath(u"last/chosen"_s);
    QVERIFY(QDir().mkpath(folder));
    chooseFile(folder + u"/data4.dat"_s);
    QList<QUrl> places;
    whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        places = dialog->sidebarUrls();
        dialog->reject();
    });
    form->OpenO1->trigger();
    const QString home = QDir::homePath();
    QVERIFY2(places.contains(QUrl::fromLocalFile(folder)), qPrintable(QDebug::toString(places)));
    QVERIFY(places.indexOf(QUrl::fromLocalFile(home)) < places.indexOf(QUrl::fromLocalFile(folder)));
    QCOMPARE(places.count(QUrl::fromLocalFile(folder)), 1);
}

// Each dialog of the run starts with what the one before it was left with.
void tst_Unit8::openRemembersWithinTheRun()
{
    // The two dialogs are cancelled, not confirmed, so what is remembered must be taken from the
    // dialog even when nothing was chosen.
    const QStringList folders { dir.filePath(u"went/first"_s), dir.filePath(u"went/second"_s) };
    for (const QString& folder : folders) {
        QVERIFY(QDir().mkpath(folder));
        whenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            dialog->setDirectory(folder);
            dialog->setViewMode(QFileDialog::Detail);
            dialog->reject();
        });
        form->OpenO1->trigger();
    }
    QStringList history;
    // Starts as the opposite of the expected value, so Detail can only come from the third dialog.
    QFileDialog::ViewMode mode = QFileDialog::List;
    whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        history = dialog->history();
        mode = dialog->viewMode();
        dialog->reject();
    });
    form->OpenO1->trigger();
    for (const QString& folder : folders)
        QVERIFY2(history.contains(QDir::toNativeSeparators(folder), Qt::CaseInsensitive),
            qPrintable(history.join(u", ")));
    QCOMPARE(mode, QFileDialog::Detail);
}

// The registry values are the only state carried from run to run: Qt's dialog neither writes its
// QtProject.conf nor reads the one other Qt programs left. (Qt on Windows keeps them in the registry,
// where this finds nothing to see.)
void tst_Unit8::openWritesNoSettings()
{
    // The configuration folder is redirected so that the test neither reads nor changes the user's
    // own settings.
    const QDir config(useTemporaryConfig());
    QVERIFY(config.exists());
    const QString planted = dir.filePath(u"planted"_s);
    QVERIFY(QDir().mkpath(planted));
    // Plants a settings file as another Qt program could have left it. If the dialog read it, the
    // planted folder would turn up in the history or as the start folder.
    const QByteArray theirs = "[FileDialog]\nhistory=" + QUrl::fromLocalFile(planted).toEncoded()
        + "\nlastVisited=" + QUrl::fromLocalFile(planted).toEncoded() + "\n";
    QFile other(config.filePath(u"QtProject.conf"_s));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write(theirs);
    other.close();
    const auto listing = [&config] {
        return config.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    };
    // Taken after the planting, so any further file in the listing would come from the dialogs.
    // One dialog is cancelled and one confirmed, to cover both ways of closing.
    const QStringList before = listing();

    QStringList history;
    QString folder;
    whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        history = dialog->history();
        folder = dialog->directory().absolutePath();
        dialog->reject();
    });
    form->OpenO1->trigger();
    chooseFile(dir.filePath(u"data5.dat"_s));

    QVERIFY2(!history.contains(QDir::toNativeSeparators(planted)), qPrintable(history.join(u", ")));
    QVERIFY(folder != planted);
    QCOMPARE(listing(), before);
    QVERIFY(other.open(QIODevice::ReadOnly));
    QCOMPARE(other.readAll(), theirs);
}

void tst_Unit8::statusShowsWholePathAsToolTip()
{
    // The path is far wider than the 239-pixel window, so the tooltip is where it can be read
    // whole. A cancelled dialog must clear the tooltip along with the text.
    const QString path = dir.filePath(u"a/long/way/down/to/the/save/of/the/game/data1.dat"_s);
    chooseFile(path);
    QCOMPARE(form->StatusPanel0->text(), QDir::toNativeSeparators(path));
    QCOMPARE(form->StatusPanel0->toolTip(), QDir::toNativeSeparators(path));
    whenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    form->OpenO1->trigger();
    QCOMPARE(form->StatusPanel0->toolTip(), QString());
}

// Sends the events in the order of a real drag: enter, move, drop. Each goes out only if the one
// before was accepted, so a refusal at any stage gives false. Without a target the form receives
// them. The function takes ownership of the data and deletes it, so callers must pass a heap
// object and not use it afterwards.
bool tst_Unit8::drop(QMimeData* data, QWidget* target)
{
    target = target ? target : form;
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    if (enter.isAccepted())
        QApplication::sendEvent(target, &move);
    QDropEvent dropped(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    if (enter.isAccepted() && move.isAccepted())
        QApplication::sendEvent(target, &dropped);
    delete data;
    return enter.isAccepted() && move.isAccepted() && dropped.isAccepted();
}

// A dropped file is treated like a typed name: neither the extension nor the file's existence
// decides. The last row drops onto a field, where the path must not end up as text.
void tst_Unit8::dropChoosesFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("onField"); // dropped onto a number field, which takes text itself

    QTest::newRow("a save file") << u"data1.dat"_s << true << false;
    QTest::newRow("any other name, as the dialog takes it") << u"notes.txt"_s << true << false;
    QTest::newRow("a japanese name") << u"セーブ/data1.dat"_s << true << false;
    QTest::newRow("a file that is gone, as a typed name") << u"data9.dat"_s << false << false;
    QTest::newRow("onto the current HP field") << u"data1.dat"_s << true << true;
}

void tst_Unit8::dropChoosesFile()
{
    QFETCH(QString, name);
    QFETCH(bool, exists);
    QFETCH(bool, onField);
    const QString path = dir.filePath(name);
    if (exists) {
        // One row names a file in a subfolder, which has to be made first. The file itself stays
        // empty and is closed at the end of this block.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    auto* data = new QMimeData;
    data->setUrls({ QUrl::fromLocalFile(path) });
    data->setText(path); // as the X11 drag of a file offers it too
    QVERIFY(drop(data, onField ? static_cast<QWidget*>(form->MaskEdit1) : nullptr));
    QCOMPARE(form->MaskEdit1->Text(), u"0  "_s);
    QCOMPARE(form->OpenDialog1.FileName, QDir::toNativeSeparators(path));
    QCOMPARE(form->StatusPanel0->text(), QDir::toNativeSeparators(path));
    QCOMPARE(form->StatusPanel0->toolTip(), QDir::toNativeSeparators(path));
    // The dialog then opens where the dropped file lies.
    QCOMPARE(form->OpenDialog1.InitialFolder(), QFileInfo(path).absolutePath());
}

// Only a single local file counts. A folder, several files, a web address, or a path given as mere
// text must be turned down.
void tst_Unit8::dropIgnored_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("text");

    QTest::newRow("a folder") << QList<QUrl> { QUrl::fromLocalFile(dir.path()) } << QString();
    QTest::newRow("two files") << QList<QUrl> { QUrl::fromLocalFile(dir.filePath(u"data1.dat"_s)),
        QUrl::fromLocalFile(dir.filePath(u"data2.dat"_s)) }
                               << QString();
    QTest::newRow("a web address") << QList<QUrl> { QUrl(u"https://example.org/data1.dat"_s) } << QString();
    QTest::newRow("plain text naming a file") << QList<QUrl> {} << dir.filePath(u"data1.dat"_s);
}

void tst_Unit8::dropIgnored()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, text);
    // Something is chosen beforehand, so the test also shows that a refused drop leaves the
    // earlier choice standing and does not clear it.
    const QString chosen = dir.filePath(u"data7.dat"_s);
    chooseFile(chosen);
    auto* data = new QMimeData;
    if (!urls.isEmpty())
        data->setUrls(urls);
    if (!text.isEmpty())
        data->setText(text);
    QVERIFY(!drop(data));
    QCOMPARE(form->OpenDialog1.FileName, QDir::toNativeSeparators(chosen));
    QCOMPARE(form->StatusPanel0->text(), QDir::toNativeSeparators(chosen));
}

// A file dragged over a number field is the window's: the field keeps its text.
void tst_Unit8::fileDroppedOnFieldIsChosen()
{
    const QString path = dir.filePath(u"data3.dat"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The data lives on the stack and has to outlast both events, so drop(), which deletes what it
    // is given, cannot be used. No move event is sent here: the field must take the drop right
    // after the enter event.
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(path) });
    data.setText(path);
    const QPoint at = form->MaskEdit1->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->MaskEdit1, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->MaskEdit1, &dropped);
    QVERIFY(dropped.isAccepted());
    QCOMPARE(form->OpenDialog1.FileName, QDir::toNativeSeparators(path));
    QCOMPARE(form->MaskEdit1->Text(), u"0  "_s);
}

// Supplies main() with a QApplication. The moc file is included below it because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(tst_Unit8)
#include "tst_unit8.moc"
