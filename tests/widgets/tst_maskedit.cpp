/*
 * Drives a number field through the ways a text can reach it: keys, clipboard, context menu, input
 * method, drag and drop, and the program's own SetText. Qt Test runs init and cleanup around each
 * test function and each data row, so a test starts with a new window whose two fields hold "0".
 * Most of the tests set a text, focus the field, act on it and compare what it shows, blanks
 * included. Two states are kept apart: Modified, which Escape clears by restoring the text of
 * entry, and Edited, which tells whether the text comes from the user and outlasts leaving the
 * field.
 */
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

#include "app/application.h"
#include "modal.h"
#include "widget_suite.h"
#include "widgets/mask_edit.h"

// A window with two number fields and a button, like the main window: no default button.
class Window : public QWidget {
public:
    Window()
    {
        // Adding the parentless widgets to the layout makes them children of the window, which
        // deletes them along with itself. The order of adding matters too: the tests expect Tab to
        // go from field to other.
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
    void fullWidth_data();
    void fullWidth();
    void refusedInput_data();
    void refusedInput();
    void composingTextNeverLands();
    void drops_data();
    void drops();
    void clickSelectsLikeTab();

    void exitFiresOnlyForThisWindow();
    void emptiedFirstPositionRefusesExit();
    void untouchedBlankFieldMayBeLeft();
    void escapeRestoresTextOfFocusIn();
    void escapeInUnchangedFieldPassesOn();
    void escapeRestoresEntryText_data();
    void escapeRestoresEntryText();
    void editedOnlyByTheUser();
    void returnTestsWithoutLeaving_data();
    void returnTestsWithoutLeaving();

private:
    void focusField();
    // Made by init, deleted by cleanup, and not to be used outside that span.
    Window* window = nullptr;
};

void tst_MaskEdit::initTestCase()
{
    // When this fails, Qt Test runs none of the test functions, so no test goes on without a
    // configuration folder of the suite's own.
    QVERIFY(initWidgetSuite());
}

void tst_MaskEdit::init()
{
    window = new Window;
    window->show();
    // Focus needs an active window: hasFocus() stays false in an inactive one, and focusField
    // would wait in vain.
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

    // The text column leaves blanks out, the display column shows every position. Deleting the
    // first digit of 150 gives "50" in one and " 50" in the other, so only the second tells where
    // the gap is.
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
        // Of these six keys the letter and the sign take no position, the blank takes the third
        // one, and the 3 comes too late: "12 ". If the blank were skipped like the letter, the
        // field would read "123".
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
        keys.addKeyClick(Qt::Key_End, Qt::ShiftModifier);
        // With all three positions selected, the 7 empties them first and then lands in the first:
        // "7  ", not "750".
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
    // Text() gives the blanks as well, so it matches displayText() and not text().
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
    QTest::newRow("four digits shown whole") << u"1234"_s << u"1234"_s;
    QTest::newRow("five digits shown whole") << u"65535"_s << u"65535"_s;
    // Blanks in a text set by the program keep their positions: "1 0" is not closed up to "10 ".
    // Escape relies on the same when it restores such a text, see escapeRestoresEntryText.
    QTest::newRow("blank between digits stays") << u"1 0"_s << u"1 0"_s;
    QTest::newRow("blank first position stays") << u" 20"_s << u" 20"_s;
    QTest::newRow("first digit deleted stays") << u" 50"_s << u" 50"_s;
    QTest::newRow("all blank") << u"   "_s << u"   "_s;
}

void tst_MaskEdit::setText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    window->field->SetText(text);
    QCOMPARE(window->field->Text(), expected);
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
    QTest::newRow("full-width digits") << u"１５０"_s << u"150"_s;
    QTest::newRow("mixed widths") << u"1２3"_s << u"123"_s;
    // The line break at the end is dropped. A tab between digits, in contrast, makes
    // refusedInput's paste fail as a whole.
    QTest::newRow("a copied line") << u"150\n"_s << u"150"_s;
    QTest::newRow("a blank between digits") << u"1 5"_s << u"1 5"_s;
    // The wide space counts as an ordinary blank and holds the middle position open.
    QTest::newRow("an ideographic space between digits") << u"１　５"_s << u"1 5"_s;
    // Too many digits are no reason to refuse: the first three are kept, the rest is lost.
    QTest::newRow("more digits than positions") << u"98765"_s << u"987"_s;
}

void tst_MaskEdit::paste()
{
    QFETCH(QString, clipboard);
    QFETCH(QString, expected);

    window->field->SetText("");
    focusField();
    // Entering by Tab selects the text, see clickSelectsLikeTab; setting the cursor drops that
    // selection and makes the paste start at the first position.
    window->field->setCursorPosition(0);
    QGuiApplication::clipboard()->setText(clipboard);
    // Pasted by the shortcut and not by a call of paste(), so the field's handling of the key is
    // part of the test.
    QTest::keyClick(window->field, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(window->field->Text(), expected);
    QVERIFY(window->field->Edited());
}

void tst_MaskEdit::exitFiresOnlyForThisWindow()
{
    QSignalSpy exits(window->field, &TMaskEdit::Exit);
    focusField();
    QTest::keyClick(window->field, Qt::Key_Tab);
    QTRY_VERIFY(window->other->hasFocus());
    QCOMPARE(exits.count(), 1);
    // The first argument of the signal is the field that was left.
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
    // Has to come before Tab, the key that raises the box. The wait on seen.text handles events
    // until the box has been seen; icon and caption are compared only after it.
    answerBox(&seen);
    QTest::keyClick(window->field, Qt::Key_Tab);
    QTRY_COMPARE(seen.text, TMaskEdit::refusalMessage() + ".");
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.caption, Application->Title());
    // Asks for the focus inside this window, which holds even if the box has left the window
    // inactive; hasFocus() would then be false.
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
    QCOMPARE(window->field->Text(), QString("0  "));
    QVERIFY(!window->field->Modified());
    QVERIFY(window->field->hasFocus());
}

void tst_MaskEdit::escapeInUnchangedFieldPassesOn()
{
    focusField();
    // Sent directly so that its accepted flag can be read afterwards. The flag starts out true;
    // false means that the field and the window above it both let the key pass.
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
    // Either branch changes the text, giving " 50" or "250". Return tests it in both rows, yet
    // only the blank first position is refused, and the focus stays in the field even when the
    // text is valid.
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

namespace {

// Keys as an input-less keyboard layout gives them: QTest::keyClicks takes Latin-1 only.
void typeText(QWidget* widget, const QString& text)
{
    for (QChar c : text) {
        // For ASCII letters and digits this is the Qt key code: 'a' gives 0x41, Qt::Key_A. A
        // full-width １ gives 0xFF11, which is not Qt::Key_1, so the field can tell the digit only
        // by the text of the event.
        const int key = c.toUpper().unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

} // namespace

// Rows as Qt's own keypress_inputMask_data: the field's mask, the keys typed from its first
// position (each character one key, as a keyboard layout without an input method gives it), the
// text and the shown text. The field starts with as many blanks as its mask has positions.
void tst_MaskEdit::fullWidth_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<QString>("expectedDisplayText");

    QTest::newRow("full-width digits") << u"000"_s << u"１５０"_s << u"150"_s << u"150"_s;
    QTest::newRow("mixed widths") << u"000"_s << u"1５0"_s << u"150"_s << u"150"_s;
    QTest::newRow("ideographic space leaves a blank") << u"000"_s << u"1　0"_s << u"10"_s << u"1 0"_s;
    // The refused sign uses up no position, so the 5 still lands in the first one.
    QTest::newRow("full-width sign refused") << u"000"_s << u"－５"_s << u"5"_s << u"5  "_s;
    QTest::newRow("full-width letter refused") << u"000"_s << u"ａ９"_s << u"9"_s << u"9  "_s;
    // QChar::isDigit() is true for this character too; the field accepts only the ASCII digits and
    // their full-width forms among the digits tried here.
    QTest::newRow("Arabic-Indic digit refused") << u"000"_s << u"٣1"_s << u"1"_s << u"1  "_s;
    QTest::newRow("no fourth position") << u"000"_s << u"１２３４"_s << u"123"_s << u"123"_s;
    QTest::newRow("four positions of a long value") << u"0000"_s << u"１２３４"_s << u"1234"_s << u"1234"_s;
}

void tst_MaskEdit::fullWidth()
{
    QFETCH(QString, mask);
    QFETCH(QString, keys);
    QFETCH(QString, expectedText);
    QFETCH(QString, expectedDisplayText);

    // SetText also sizes the mask: four blanks give "0000", three give "000". The next check makes
    // sure of it before any key is sent.
    window->field->SetText(QString(mask.size(), u' '));
    QCOMPARE(window->field->inputMask(), mask);
    focusField();
    window->field->setCursorPosition(0);
    typeText(window->field, keys);
    QCOMPARE(window->field->text(), expectedText);
    QCOMPARE(window->field->displayText(), expectedDisplayText);
    // Committed by an input method, the same keys give the same text.
    window->field->SetText(QString(mask.size(), u' '));
    window->field->setCursorPosition(0);
    // One event for each character, so a refused one does not share a commit with the digit behind
    // it: "－５" still ends as "5  ", just as when typed.
    for (const QChar c : keys) {
        QInputMethodEvent event;
        event.setCommitString(c);
        QApplication::sendEvent(window->field, &event);
    }
    QCOMPARE(window->field->displayText(), expectedDisplayText);
}

// The route by which a row's input reaches the field. The field has to refuse on each of them, as
// they come in through different events.
enum class Input { Typed, Pasted, PastedFromMenu, Committed };
// Makes the enum usable as a column of test data; the macro has to stand outside of any class or
// function.
Q_DECLARE_METATYPE(Input)

void tst_MaskEdit::refusedInput_data()
{
    QTest::addColumn<Input>("how");
    QTest::addColumn<QString>("input");

    QTest::newRow("letter typed") << Input::Typed << u"a"_s;
    QTest::newRow("full-width letter typed") << Input::Typed << u"ａ"_s;
    QTest::newRow("sign typed") << Input::Typed << u"-"_s;
    // Unicode counts ½, ² and Ⅳ as numbers though they are no decimal digits, and Qt's own mask
    // character 0 admits the whole Number category. The field has to be stricter than its mask.
    QTest::newRow("½ typed") << Input::Typed << u"½"_s;
    QTest::newRow("² typed") << Input::Typed << u"²"_s;
    QTest::newRow("Arabic-Indic three typed") << Input::Typed << u"٣"_s;
    QTest::newRow("Roman four typed") << Input::Typed << u"Ⅳ"_s;
    QTest::newRow("letters pasted") << Input::Pasted << u"abc"_s;
    QTest::newRow("a sign pasted") << Input::Pasted << u"-5"_s;
    QTest::newRow("a full-width sign pasted") << Input::Pasted << u"－５"_s;
    // One unfit character refuses the whole paste; the digits are not picked out to make "12 ".
    QTest::newRow("digits among letters pasted") << Input::Pasted << u"a1b2"_s;
    QTest::newRow("a decimal point pasted") << Input::Pasted << u"1.5"_s;
    QTest::newRow("Arabic-Indic digits pasted") << Input::Pasted << u"١٢٣"_s;
    QTest::newRow("a tab between digits pasted") << Input::Pasted << u"1\t5"_s;
    QTest::newRow("a sign pasted from the menu") << Input::PastedFromMenu << u"-5"_s;
    QTest::newRow("letters committed") << Input::Committed << u"ab"_s;
}

// A refused key or paste leaves the text and the selection as they were.
void tst_MaskEdit::refusedInput()
{
    QFETCH(Input, how);
    QFETCH(QString, input);

    window->field->SetText("150");
    focusField();
    // Marks the "15" of "150". Input that cleared the selection before being judged would leave "
    // 0", which the checks at the end would catch.
    window->field->setSelection(0, 2);
    switch (how) {
    case Input::Typed: typeText(window->field, input); break;
    case Input::Pasted:
        QGuiApplication::clipboard()->setText(input);
        QTest::keyClick(window->field, Qt::Key_V, Qt::ControlModifier);
        break;
    case Input::PastedFromMenu: {
        QGuiApplication::clipboard()->setText(input);
        QContextMenuEvent event(
            QContextMenuEvent::Keyboard, QPoint(5, 5), window->field->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(window->field, &event);
        QMenu* menu = nullptr;
        // The assignment is part of the polled condition, so menu holds the popup as soon as one
        // is active.
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
        const QList<QAction*> actions = menu->actions();
        // Qt's edit menu puts the shortcut behind a tab in the action's text. Looking for that
        // ending finds the paste entry whatever language its label is in.
        const QString key = "\t" + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
        const auto found = std::find_if(
            actions.begin(), actions.end(), [&](QAction* a) { return a->text().endsWith(key); });
        QVERIFY(found != actions.end());
        QAction* pasting = *found;
        pasting->trigger();
        // trigger() runs the action without closing the menu, which would otherwise stay open as
        // the active popup.
        menu->close();
        break;
    }
    case Input::Committed: {
        QInputMethodEvent event;
        event.setCommitString(input);
        QApplication::sendEvent(window->field, &event);
        break;
    }
    }
    QCOMPARE(window->field->Text(), QString("150"));
    QCOMPARE(window->field->selectionStart(), 0);
    QCOMPARE(window->field->selectedText(), QString("15"));
    QVERIFY(!window->field->Modified());
}

void tst_MaskEdit::composingTextNeverLands()
{
    window->field->SetText("150");
    focusField();
    // The answer false tells the platform that no input method is wanted for this field.
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QApplication::sendEvent(window->field, &query);
    QCOMPARE(query.value(Qt::ImEnabled).toBool(), false);

    // An input method that sends its composition anyway shows nothing of it in the field.
    QInputMethodEvent composing(QStringLiteral("２"), {});
    QApplication::sendEvent(window->field, &composing);
    QCOMPARE(window->field->Text(), QString("150"));
    QCOMPARE(window->field->displayText(), QString("150"));
    QInputMethodEvent committed;
    // The 7 overwrites the 1 of "150". A remainder of the composed ２ would show up here as a
    // different text.
    committed.setCommitString(QStringLiteral("7"));
    window->field->setCursorPosition(0);
    QApplication::sendEvent(window->field, &committed);
    QCOMPARE(window->field->Text(), QString("750"));
}

void tst_MaskEdit::clickSelectsLikeTab()
{
    // The focus starts in the other field, so that the click below is what brings it to this one.
    window->other->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(window->other->hasFocus());
    QCOMPARE(window->other->selectedText(), window->other->Text());

    // A click in the middle of "0  " while another control has the focus.
    const QPoint middle = window->field->rect().center();
    QTest::mouseClick(window->field, Qt::LeftButton, {}, middle);
    QTRY_VERIFY(window->field->hasFocus());
    QCOMPARE(window->field->selectedText(), QString("0  "));
    // Since the click selected everything, the 7 replaces the text and stands in the first
    // position; with the cursor left where the click fell it would have landed further right.
    QTest::keyClicks(window->field, "7");
    QCOMPARE(window->field->Text(), QString("7  "));

    // A click into the field that has the focus places the cursor as usual.
    QTest::mouseClick(window->field, Qt::LeftButton, {}, QPoint(2, middle.y()));
    QVERIFY(!window->field->hasSelectedText());
    // Two pixels from the left edge is the first position.
    QCOMPARE(window->field->cursorPosition(), 0);
}

// What happens between typing and Escape. Each case draws the user away from the field without a
// real exit, so coming back must not count as a new entry; otherwise Escape would restore the
// changed text.
enum class Between { Refusal, MessageBox, OtherWindow };
Q_DECLARE_METATYPE(Between)

void tst_MaskEdit::escapeRestoresEntryText_data()
{
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("typed"); // after Home; a blank stands for Delete
    QTest::addColumn<Between>("between");
    QTest::addColumn<QString>("expected");

    QTest::newRow("emptied, refused") << u"0"_s << u" "_s << Between::Refusal << u"0  "_s;
    // Delete makes " 50" of "150" and Tab is refused; Escape afterwards must give "150" and not
    // the refused " 50".
    QTest::newRow("first digit deleted, refused") << u"150"_s << u" "_s << Between::Refusal << u"150"_s;
    QTest::newRow("changed, a message box between") << u"150"_s << u"2"_s << Between::MessageBox << u"150"_s;
    QTest::newRow("changed, another window between")
        << u"150"_s << u"2"_s << Between::OtherWindow << u"150"_s;
    // The text becomes "2 0", and restoring has to bring back the gap: "1 0", not "10 ".
    QTest::newRow("blank between digits") << u"1 0"_s << u"2"_s << Between::MessageBox << u"1 0"_s;
}

void tst_MaskEdit::escapeRestoresEntryText()
{
    QFETCH(QString, initial);
    QFETCH(QString, typed);
    QFETCH(Between, between);
    QFETCH(QString, expected);

    window->field->SetText(initial);
    focusField();
    QTest::keyClick(window->field, Qt::Key_Home);
    for (QChar c : typed)
        c == u' ' ? QTest::keyClick(window->field, Qt::Key_Delete)
                  : QTest::keyClicks(window->field, QString(c));
    QVERIFY(window->field->Modified());

    SeenBox seen;
    switch (between) {
    case Between::Refusal:
        answerBox(&seen);
        QTest::keyClick(window->field, Qt::Key_Tab);
        QTRY_COMPARE(seen.text, TMaskEdit::refusalMessage() + ".");
        break;
    case Between::MessageBox:
        answerBox(&seen);
        // The box has been answered by the time this call returns, so a plain QCOMPARE is enough,
        // unlike after the refusal above.
        Application->MessageBox("途中", "途中", MB_OK);
        QCOMPARE(seen.text, QString("途中"));
        break;
    case Between::OtherWindow: {
        // Lives only inside this block, so it is gone again before the window is activated below.
        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QTRY_VERIFY(!window->field->hasFocus());
        break;
    }
    }
    // The offscreen platform does not give the focus back by itself once a box has gone.
    window->activateWindow();
    QTRY_VERIFY(window->field->hasFocus());

    QTest::keyClick(window->field, Qt::Key_Escape);
    QCOMPARE(window->field->Text(), expected);
    QVERIFY(!window->field->Modified());
    // Restored, the field may be left.
    QSignalSpy exits(window->field, &TMaskEdit::Exit);
    QTest::keyClick(window->field, Qt::Key_Tab);
    QTRY_VERIFY(window->other->hasFocus());
    QCOMPARE(exits.count(), 1);
}

void tst_MaskEdit::editedOnlyByTheUser()
{
    window->field->SetText("120");
    QVERIFY(!window->field->Edited());
    focusField();
    QTest::keyClick(window->field, Qt::Key_Tab);
    // Passing through the field with Tab does not make the text the user's.
    QVERIFY(!window->field->Edited());

    // Typed, left, entered again: an Escape there goes back to a text the user made.
    focusField();
    QTest::keyClick(window->field, Qt::Key_Home);
    QTest::keyClicks(window->field, "9");
    QVERIFY(window->field->Edited());
    QTest::keyClick(window->field, Qt::Key_Tab);
    focusField();
    QTest::keyClick(window->field, Qt::Key_Home);
    QTest::keyClicks(window->field, "8");
    QTest::keyClick(window->field, Qt::Key_Escape);
    // The text went from "120" to "920", was left, and became "820" on the second visit. Escape
    // goes back only to the start of that visit, and as "920" was typed by the user, Edited stays
    // true.
    QCOMPARE(window->field->Text(), QString("920"));
    QVERIFY(window->field->Edited());

    // Entered untouched, changed, Escape: untouched again.
    window->field->SetText("120");
    focusField();
    QTest::keyClick(window->field, Qt::Key_Home);
    QTest::keyClicks(window->field, "9");
    QTest::keyClick(window->field, Qt::Key_Escape);
    QCOMPARE(window->field->Text(), QString("120"));
    // Edited was true before SetText, so false here shows two things: a text set by the program
    // clears the mark, and Escape takes back the one that typing "920" had set.
    QVERIFY(!window->field->Edited());
}

void tst_MaskEdit::drops_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("url"); // empty: a plain text is dragged
    QTest::addColumn<bool>("taken");

    QTest::newRow("digits") << u"42"_s << QString() << true;
    QTest::newRow("full-width digits") << u"４２"_s << QString() << true;
    QTest::newRow("a sign") << u"-42"_s << QString() << false;
    QTest::newRow("letters only") << u"abc"_s << QString() << false;
    // A file manager's drag carries the path as text as well; the window, not the field, takes it.
    QTest::newRow("a file") << u"/save/data1.dat"_s << u"file:///save/data1.dat"_s << false;
}

void tst_MaskEdit::drops()
{
    QFETCH(QString, text);
    QFETCH(QString, url);
    QFETCH(bool, taken);

    window->field->SetText("1");
    QMimeData data;
    data.setText(text);
    // Such a drag offers two forms at once, the path as text and the URL.
    if (!url.isEmpty())
        data.setUrls({ QUrl(url) });
    const QPoint at(2, window->field->rect().center().y());
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window->field, &enter);
    QCOMPARE(enter.isAccepted(), taken);
    // Sent even when the enter event was refused, which a real drag would not do; the drop has to
    // be refused in its own right.
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window->field, &drop);
    QCOMPARE(drop.isAccepted(), taken);
    // A refused drop must leave "1  " untouched. For one that is taken, only the presence of 42 in
    // ASCII digits is checked and not its position, which also covers the full-width row.
    if (!taken)
        QCOMPARE(window->field->Text(), u"1  "_s);
    else
        QVERIFY2(window->field->Text().contains(u"42"), qPrintable(window->field->Text()));
}

QTEST_MAIN(tst_MaskEdit)
#include "tst_maskedit.moc"
