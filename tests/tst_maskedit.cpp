/*
 * Drives a number field with three masked positions through simulated keys, pastes and focus
 * changes. Qt Test runs init and cleanup around each test function and each of its data rows, so a
 * test starts with a new window and carries no text, focus or modified flag over from the last. A
 * test sets a text, gives the field the focus and then sends keys; that order matters, because the
 * rules for Escape and for leaving depend on what has changed since the field was entered. Results
 * are read from the text, the Exit signal and the message box that refuses an exit.
 */
#include "modal.h"
#include "platform/application.h"
#include "platform/mask_edit.h"

#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// A window with two number fields and a button, like the main window: no default button.
class Window : public QWidget {
public:
    Window()
    {
        // The widgets are created without a parent; adding them to the layout makes them children
        // of the window, so deleting the window deletes them too. The tests count on Tab leading
        // from field to other, so field has to be added first.
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(field = new TMaskEdit);
        layout->addWidget(other = new TMaskEdit);
        layout->addWidget(button = new QPushButton("button"));
        field->SetText("0");
        other->SetText("0");
    }
    TMaskEdit* field;
    TMaskEdit* other;
    QPushButton* button;
};

class tst_MaskEdit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void keypress_data();
    void keypress();
    void setText_data();
    void setText();
    void paste_data();
    void paste();

    void exitFiresOnlyForThisWindow();
    void emptiedFirstPositionRefusesExit();
    void untouchedBlankFieldMayBeLeft();
    void escapeRestoresTextOfFocusIn();
    void escapeInUnchangedFieldPassesOn();
    void returnTestsWithoutLeaving_data();
    void returnTestsWithoutLeaving();

private:
    void focusField();
    // Valid only between init and cleanup.
    Window* window = nullptr;
};

void tst_MaskEdit::initTestCase()
{
    // Static, because the global Application pointer is still used by the tests after this
    // function has returned.
    static TApplication application;
    Application = &application;
}

void tst_MaskEdit::init()
{
    window = new Window;
    window->show();
    // A widget has the focus only while its window is active, so without this wait focusField
    // could run out of time.
    QVERIFY(QTest::qWaitForWindowActive(window));
}

void tst_MaskEdit::cleanup()
{
    delete window;
}

void tst_MaskEdit::focusField()
{
    window->field->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(window->field->hasFocus());
}

void tst_MaskEdit::keypress_data()
{
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QTestEventList>("keys");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<QString>("expectedDisplayText");

    // text is the content without blanks, display has one character for each position: 150 without
    // its middle digit is "10" and "1 0".
    auto row = [](const char* name, const QString& initial, QTestEventList keys, const QString& text,
                   const QString& display) { QTest::newRow(name) << initial << keys << text << display; };
    {
        QTestEventList keys;
        keys.addKeyClick(Qt::Key_Home);
        keys.addKeyClicks("150");
        row("digits overwrite", "0", keys, "150", "150");
    }
    {
        QTestEventList keys;
        keys.addKeyClick(Qt::Key_Home);
        // The 1 and the 2 fill two positions, the letter and the sign take none, and the blank
        // uses up the third. The 3 then finds no position left; were the blank ignored as well,
        // the result would be "123".
        keys.addKeyClicks("1a-2 3");
        row("letters and signs ignored, a blank stays empty", "0", keys, "12", "12 ");
    }
    {
        QTestEventList keys;
        keys.addKeyClick(Qt::Key_Home);
        keys.addKeyClick(Qt::Key_Right);
        keys.addKeyClick(Qt::Key_Delete);
        row("delete middle digit leaves a blank", "150", keys, "10", "1 0");
    }
    {
        QTestEventList keys;
        keys.addKeyClick(Qt::Key_End);
        keys.addKeyClick(Qt::Key_Backspace);
        row("backspace last digit", "150", keys, "15", "15 ");
    }
    {
        QTestEventList keys;
        keys.addKeyClick(Qt::Key_Home);
        keys.addKeyClick(Qt::Key_Delete);
        row("delete first digit", "150", keys, "50", " 50");
    }
    {
        QTestEventList keys;
        keys.addKeyClick(Qt::Key_End);
        keys.addKeyClicks("9");
        row("no fourth position", "150", keys, "150", "150");
    }
    {
        QTestEventList keys;
        keys.addKeyClick(Qt::Key_Home);
        // The selection covers all three positions, so the 7 clears them before it lands: "7  "
        // and not "750".
        keys.addKeyClick(Qt::Key_End, Qt::ShiftModifier);
        keys.addKeyClicks("7");
        row("select all and type", "150", keys, "7", "7  ");
    }
}

void tst_MaskEdit::keypress()
{
    QFETCH(QString, initial);
    QFETCH(QTestEventList, keys);
    QFETCH(QString, expectedText);
    QFETCH(QString, expectedDisplayText);

    window->field->SetText(initial);
    focusField();
    keys.simulate(window->field);
    QCOMPARE(window->field->text(), expectedText);
    QCOMPARE(window->field->displayText(), expectedDisplayText);
    QCOMPARE(window->field->Text(), expectedDisplayText);
}

void tst_MaskEdit::setText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zero") << u"0"_s << u"0  "_s;
    QTest::newRow("two digits") << u"42"_s << u"42 "_s;
    QTest::newRow("three digits") << u"999"_s << u"999"_s;
    QTest::newRow("empty") << u""_s << u"   "_s;
    // The field grows for a value of more than three digits instead of cutting it off.
    QTest::newRow("four digits shown whole") << u"1234"_s << u"1234"_s;
    QTest::newRow("five digits shown whole") << u"65535"_s << u"65535"_s;
}

void tst_MaskEdit::setText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    window->field->SetText(text);
    QCOMPARE(window->field->Text(), expected);
    // A text set by the program is no change by the user; untouchedBlankFieldMayBeLeft rests on
    // this.
    QVERIFY(!window->field->Modified());
    // A long value leaves its extra positions again once a short one is set.
    window->field->SetText("5");
    QCOMPARE(window->field->Text(), QString("5  "));
}

void tst_MaskEdit::paste_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("expected");

    QTest::newRow("digits") << u"123"_s << u"123"_s;
    // The letters take no position, so the digits close up from the left and the third position
    // stays blank.
    QTest::newRow("digits among letters") << u"a1b2"_s << u"12 "_s;
    QTest::newRow("more digits than positions") << u"98765"_s << u"987"_s;
}

void tst_MaskEdit::paste()
{
    QFETCH(QString, clipboard);
    QFETCH(QString, expected);

    window->field->SetText("");
    focusField();
    window->field->setCursorPosition(0);
    QGuiApplication::clipboard()->setText(clipboard);
    window->field->paste();
    QCOMPARE(window->field->Text(), expected);
}

void tst_MaskEdit::exitFiresOnlyForThisWindow()
{
    QSignalSpy exits(window->field, &TMaskEdit::Exit);
    focusField();
    QTest::keyClick(window->field, Qt::Key_Tab);
    QTRY_VERIFY(window->other->hasFocus());
    QCOMPARE(exits.count(), 1);
    // The signal carries the field that was left as its first argument.
    QCOMPARE(exits.at(0).at(0).value<TMaskEdit*>(), window->field);

    // Another window taking the focus is no exit.
    focusField();
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    QTRY_VERIFY(!window->field->hasFocus());
    QCOMPARE(exits.count(), 1);
}

void tst_MaskEdit::emptiedFirstPositionRefusesExit()
{
    QSignalSpy exits(window->field, &TMaskEdit::Exit);
    window->field->SetText("150");
    focusField();
    QTest::keyClick(window->field, Qt::Key_Home);
    QTest::keyClick(window->field, Qt::Key_Delete);
    QCOMPARE(window->field->Text(), QString(" 50"));

    SeenBox seen;
    // Called ahead of Tab, since that key brings up the box. QTRY_COMPARE then handles events
    // until the text has arrived, and only after that are icon and caption read.
    answerBox(&seen);
    QTest::keyClick(window->field, Qt::Key_Tab);
    QTRY_COMPARE(seen.text, TMaskEdit::refusalMessage() + ".");
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.caption, Application->Title());
    // focusWidget() names the widget that holds the focus within this window, even while the
    // window is not the active one, as may be the case after a box; hasFocus() would be false
    // then.
    QCOMPARE(window->focusWidget(), window->field);
    QCOMPARE(exits.count(), 0);
    QCOMPARE(window->field->Text(), QString(" 50"));
}

void tst_MaskEdit::untouchedBlankFieldMayBeLeft()
{
    // Only a change makes the mask test bite: a field the program set blank may be passed through.
    QSignalSpy exits(window->field, &TMaskEdit::Exit);
    window->field->SetText("");
    focusField();
    QTest::keyClick(window->field, Qt::Key_Tab);
    QTRY_VERIFY(window->other->hasFocus());
    QCOMPARE(exits.count(), 1);
}

void tst_MaskEdit::escapeRestoresTextOfFocusIn()
{
    window->field->SetText("0");
    focusField();
    QTest::keyClick(window->field, Qt::Key_Home);
    QTest::keyClicks(window->field, "42");
    QCOMPARE(window->field->Text(), QString("42 "));
    QTest::keyClick(window->field, Qt::Key_Escape);
    // Typing 42 from the first position made "42 " of "0  "; Escape brings back all three
    // positions, blanks included, and clears the modified flag.
    QCOMPARE(window->field->Text(), QString("0  "));
    QVERIFY(!window->field->Modified());
    QVERIFY(window->field->hasFocus());
}

void tst_MaskEdit::escapeInUnchangedFieldPassesOn()
{
    focusField();
    // Sent by hand, because QTest::keyClick leaves no event to look at. A key event starts out
    // accepted, so false here shows that neither the field nor the window above it took the key.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(window->field, &escape);
    QVERIFY(!escape.isAccepted());
}

void tst_MaskEdit::returnTestsWithoutLeaving_data()
{
    QTest::addColumn<bool>("emptyFirst");
    QTest::newRow("valid text") << false;
    QTest::newRow("emptied first position") << true;
}

void tst_MaskEdit::returnTestsWithoutLeaving()
{
    QFETCH(bool, emptyFirst);

    QSignalSpy exits(window->field, &TMaskEdit::Exit);
    window->field->SetText("150");
    focusField();
    QTest::keyClick(window->field, Qt::Key_Home);
    // Both branches change the text, to " 50" or to "250", so the mask test has something to judge
    // in either row. Only the first brings up the box; neither fires Exit or moves the focus.
    if (emptyFirst)
        QTest::keyClick(window->field, Qt::Key_Delete);
    else
        QTest::keyClicks(window->field, "2");

    SeenBox seen;
    if (emptyFirst)
        answerBox(&seen);
    QTest::keyClick(window->field, Qt::Key_Return);
    if (emptyFirst)
        QTRY_COMPARE(seen.text, TMaskEdit::refusalMessage() + ".");
    QCOMPARE(window->focusWidget(), window->field);
    QCOMPARE(exits.count(), 0);
}

QTEST_MAIN(tst_MaskEdit)
#include "tst_maskedit.moc"
