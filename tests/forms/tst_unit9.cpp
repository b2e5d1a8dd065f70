#include "desktop/placement_store.h"
#include "desktop/screen.h"
#include "forms/unit6.h"
#include "forms/unit9.h"
#include "group_frame.h"
#include "modal.h"
#include "settings/registry.h"
#include "widget_suite.h"
#include "widgets/mask_edit.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpontaneKeyEvent>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_Unit9 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void window();
    void layout_data();
    void layout();
    void keyboardOrder();

    void results_data();
    void results();
    void escapeTakesBackChangeFirst();

    void exitCheck_data();
    void exitCheck();
    void exitCheckErrors_data();
    void exitCheckErrors();

    void returnInFieldSkipsChecks_data();
    void returnInFieldSkipsChecks();
    void wideValueShownAndHandedBack_data();
    void wideValueShownAndHandedBack();

    void normalCursorWhileOpen_data();
    void normalCursorWhileOpen();

    void escapeAfterRefusalKeepsValue();
    void fieldsHaveTheirOwnNames();
    void fieldsTellTheirRange();
    void buttonsReadInKeyboardOrder();
    void groupBoxEnclosesFields();

private:
    QList<TMaskEdit*> fields() const;
    void fill(const QStringList& texts);
    QStringList texts() const;
    int runModal(const std::function<void()>& act);
    void enterField(TMaskEdit* field);
    void typeInto(TMaskEdit* field, const QString& keys);

    QWidget* owner = nullptr;
    TForm9* dialog = nullptr;
};

namespace {

// What a candidate read from a file might show; BEAM is out of its range.
const QStringList candidate = { "120", "999", "120", "300", "7", "0", "16" };

} // namespace

void tst_Unit9::initTestCase()
{
    // The placement store's hive lives in the suite's own folder, wherever it is started from.
    QVERIFY(initWidgetSuite());
    owner = new QWidget;
    owner->resize(200, 100);
    owner->show();
    QVERIFY(QTest::qWaitForWindowExposed(owner));
}

void tst_Unit9::init()
{
    // Every dialog starts without a stored placement.
    QFile::remove(TRegistry::HivePath());
    dialog = new TForm9(owner);
    Form9 = dialog;
}

void tst_Unit9::cleanup()
{
    Form9 = nullptr;
    delete dialog;
    dialog = nullptr;
    Screen->SetCursor(crDefault);
}

QList<TMaskEdit*> tst_Unit9::fields() const
{
    return dialog->Fields();
}

void tst_Unit9::fill(const QStringList& texts)
{
    for (qsizetype i = 0; i < texts.size(); ++i)
        fields()[i]->SetText(texts[i]);
}

QStringList tst_Unit9::texts() const
{
    QStringList result;
    for (const TMaskEdit* field : fields())
        result << field->Text();
    return result;
}

// Shows the dialog modally as the run does, runs act once it is up and returns the result.
int tst_Unit9::runModal(const std::function<void()>& act)
{
    whenModal([this, act](QWidget* modal) {
        QCOMPARE(modal, dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QTRY_COMPARE(QApplication::focusWidget(), dialog->Button1);
        act();
    });
    // A failing step must not leave the suite waiting forever.
    QTimer::singleShot(20000, dialog, [this] {
        if (dialog->isVisible())
            dialog->done(-1);
    });
    return dialog->exec();
}

void tst_Unit9::enterField(TMaskEdit* field)
{
    field->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), field);
}

// Types over the field's positions from its start, as the user does after Home.
void tst_Unit9::typeInto(TMaskEdit* field, const QString& keys)
{
    enterField(field);
    QTest::keyClick(field, Qt::Key_Home);
    QTest::keyClicks(field, keys);
}

void tst_Unit9::window()
{
    QCOMPARE(dialog->objectName(), QStringLiteral("Form9"));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("ヴェルダ・ノクス"));
    QCOMPARE(dialog->parentWidget(), owner);
    QVERIFY(dialog->isWindow());
    for (Qt::WindowType hint : { Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
             Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint })
        QVERIFY(dialog->windowFlags() & hint);
    QVERIFY(dialog->minimumSize() != dialog->maximumSize()); // sizeable

    // The run fills every field; before that each shows three blanks.
    for (const TMaskEdit* field : fields())
        QCOMPARE(field->Text(), QStringLiteral("   "));

    int result = runModal([this] {
        QTRY_COMPARE(dialog->frameGeometry().size(), QSize(358, 263));
        dialog->resize(400, 300);
        QCOMPARE(dialog->size(), QSize(400, 300));
        dialog->Button2->click();
    });
    QCOMPARE(result, 2);

    // The next candidate's dialog opens where and as large as the user left this one.
    const QRect left = dialog->frameGeometry();
    delete dialog;
    dialog = new TForm9(owner);
    QRect reopened;
    result = runModal([&] {
        QTRY_COMPARE(dialog->frameGeometry().size(), left.size());
        reopened = dialog->frameGeometry();
        dialog->Button1->click();
    });
    QCOMPARE(result, 1);
    QCOMPARE(reopened, left);
}

void tst_Unit9::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");

    QTest::newRow("変更") << "Button1" << QRect(236, 27, 100, 30) << "変更" << 15 << true;
    QTest::newRow("スキップ") << "Button3" << QRect(236, 75, 100, 30) << "スキップ" << 15 << true;
    QTest::newRow("書き換え中止") << "Button2" << QRect(236, 123, 100, 30) << "書き換え中止" << 15 << true;
    QTest::newRow("group box") << "GroupBox1" << QRect(16, 8, 209, 217) << "エディット画面" << 15 << true;
    // Inside the group box, relative to it.
    QTest::newRow("HP label") << "Label1" << QRect(16, 32, 26, 15) << "ＨＰ" << 15 << true;
    QTest::newRow("HP") << "MaskEdit1" << QRect(40, 24, 65, 23) << "" << 15 << true;
    QTest::newRow("slash") << "Label2" << QRect(112, 24, 23, 21) << "／" << 21 << true;
    QTest::newRow("max HP") << "MaskEdit2" << QRect(136, 24, 65, 23) << "" << 15 << true;
    QTest::newRow("BEAM label") << "Label3" << QRect(16, 64, 53, 15) << "ＢＥＡＭ" << 15 << true;
    QTest::newRow("BEAM") << "MaskEdit3" << QRect(120, 56, 65, 23) << "" << 15 << true;
    QTest::newRow("IMPACT label") << "Label4" << QRect(16, 96, 67, 15) << "ＩＭＰＡＣＴ" << 15 << true;
    QTest::newRow("IMPACT") << "MaskEdit4" << QRect(120, 88, 65, 23) << "" << 15 << true;
    QTest::newRow("EXPLODE label") << "Label5" << QRect(16, 128, 83, 15) << "ＥＸＰＬＯＤＥ" << 15 << true;
    QTest::newRow("EXPLODE") << "MaskEdit5" << QRect(120, 120, 65, 23) << "" << 15 << true;
    QTest::newRow("S.C.D label") << "Label6" << QRect(16, 160, 59, 15) << "Ｓ．Ｃ．Ｄ" << 15 << true;
    QTest::newRow("S.C.D") << "MaskEdit6" << QRect(120, 152, 65, 23) << "" << 15 << true;
    QTest::newRow("MOVE label") << "Label7" << QRect(16, 192, 53, 15) << "ＭＯＶＥ" << 15 << true;
    QTest::newRow("MOVE") << "MaskEdit7" << QRect(120, 184, 65, 23) << "" << 15 << true;
}

void tst_Unit9::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);

    auto* control = dialog->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), geometry);
    const bool inGroup = name.startsWith("Label") || name.startsWith("MaskEdit");
    QCOMPARE(control->parentWidget(), inGroup ? static_cast<QWidget*>(dialog->GroupBox1) : dialog);
    if (auto* button = qobject_cast<QPushButton*>(control))
        QCOMPARE(button->text(), text);
    else if (auto* label = qobject_cast<QLabel*>(control))
        QCOMPARE(label->text(), text);
    else if (auto* box = qobject_cast<QGroupBox*>(control))
        QCOMPARE(box->title(), text);
    QCOMPARE(control->font().family(), PGothic);
    QCOMPARE(control->font().pixelSize(), pixelSize);
    QCOMPARE(control->font().bold(), bold);
}

void tst_Unit9::keyboardOrder()
{
    fill({ "1", "2", "3", "4", "5", "6", "7" });
    const QList<QWidget*> order
        = { dialog->Button3, dialog->Button2, dialog->MaskEdit1, dialog->MaskEdit2, dialog->MaskEdit3,
              dialog->MaskEdit4, dialog->MaskEdit5, dialog->MaskEdit6, dialog->MaskEdit7, dialog->Button1 };
    QList<QWidget*> visited;
    BoxWatcher boxes;
    const int result = runModal([&] {
        for (qsizetype i = 0; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget();
        }
        dialog->Button3->click();
    });
    QCOMPARE(result, 5);
    QCOMPARE(visited, order);
    QVERIFY(boxes.seen.isEmpty());
    QCOMPARE(texts(), QStringList({ "1  ", "2  ", "3  ", "4  ", "5  ", "6  ", "7  " }));
}

// One way of ending the dialog, done while it is up.
using Ending = std::function<void()>;

void tst_Unit9::results_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<int>("expected");

    const auto click = [this](QPushButton* TForm9::*button) {
        return Ending([this, button] { QTest::mouseClick(dialog->*button, Qt::LeftButton); });
    };
    const auto key
        = [](Qt::Key key) { return Ending([key] { QTest::keyClick(QApplication::focusWidget(), key); }); };
    const auto inUnchangedField = [this](TMaskEdit* TForm9::*field, Qt::Key key) {
        return Ending([this, field, key] {
            enterField(dialog->*field);
            QTest::keyClick(dialog->*field, key);
        });
    };

    QTest::newRow("click 変更") << click(&TForm9::Button1) << 1;
    QTest::newRow("click スキップ") << click(&TForm9::Button3) << 5;
    QTest::newRow("click 書き換え中止") << click(&TForm9::Button2) << 2;
    QTest::newRow("Return right after opening") << key(Qt::Key_Return) << 1;
    QTest::newRow("Escape right after opening") << key(Qt::Key_Escape) << 5;
    QTest::newRow("Return on focused スキップ") << Ending([this] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dialog->Button3);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }) << 5;
    QTest::newRow("Return on focused 書き換え中止") << Ending([this] {
        dialog->Button2->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), dialog->Button2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }) << 2;
    QTest::newRow("Escape in an unchanged field")
        << inUnchangedField(&TForm9::MaskEdit4, Qt::Key_Escape) << 5;
    QTest::newRow("Return in an unchanged field")
        << inUnchangedField(&TForm9::MaskEdit3, Qt::Key_Return) << 1;
    QTest::newRow("close()") << Ending([this] { dialog->close(); }) << 2;
    QTest::newRow("closed by the window system") << Ending([this] {
        // What a close box, the system menu's Close or Alt+F4 deliver.
        QCloseEvent close;
        QSpontaneKeyEvent::setSpontaneous(&close);
        QCoreApplication::sendEvent(dialog->windowHandle(), &close);
    }) << 2;
}

void tst_Unit9::results()
{
    QFETCH(Ending, ending);
    QFETCH(int, expected);

    fill(candidate);
    BoxWatcher boxes;
    const int result = runModal(ending);
    QCOMPARE(result, expected);
    QVERIFY(!dialog->isVisible());
    // Every way of ending stored the placement.
    TRegistry registry;
    QVERIFY(registry.OpenKey(keyUnit9, false));
    QCOMPARE(registry.ReadInteger("Width"), 358);
    QCOMPARE(registry.ReadInteger("Height"), 263);
    // Merely opening and ending changes nothing, not even BEAM 120 that no one entered.
    QCOMPARE(texts(), QStringList({ "120", "999", "120", "300", "7  ", "0  ", "16 " }));
    QVERIFY(boxes.seen.isEmpty());
}

void tst_Unit9::escapeTakesBackChangeFirst()
{
    fill(candidate);
    bool openAfterFirst = false;
    QString afterFirst;
    const int result = runModal([&] {
        typeInto(dialog->MaskEdit4, "9");
        QCOMPARE(dialog->MaskEdit4->Text(), QStringLiteral("900"));
        QTest::keyClick(dialog->MaskEdit4, Qt::Key_Escape);
        afterFirst = dialog->MaskEdit4->Text();
        openAfterFirst = dialog->isVisible();
        QTest::keyClick(dialog->MaskEdit4, Qt::Key_Escape);
    });
    QVERIFY(openAfterFirst);
    QCOMPARE(afterFirst, QStringLiteral("300"));
    QCOMPARE(result, 5);
}

void tst_Unit9::exitCheck_data()
{
    QTest::addColumn<int>("field"); // 1..7
    QTest::addColumn<QString>("shown"); // what the run put in
    QTest::addColumn<QString>("keys"); // typed from the start; empty: only passed through
    QTest::addColumn<QString>("message"); // empty: none
    QTest::addColumn<QString>("after");

    const QString m999 = "値が無効です。有効値は（0～999）です。";
    const QString m99 = "値が無効です。有効値は（0～99）です。";
    const QString m16 = "値が無効です。有効値は（0～16）です。";

    QTest::newRow("HP 999") << 1 << u"0"_s << u"999"_s << u""_s << u"999"_s;
    QTest::newRow("HP 0") << 1 << u"5"_s << u"0"_s << u""_s << u"0  "_s;
    QTest::newRow("max HP 999") << 2 << u"0"_s << u"999"_s << u""_s << u"999"_s;
    QTest::newRow("BEAM 99") << 3 << u"0"_s << u"99"_s << u""_s << u"99 "_s;
    QTest::newRow("BEAM 100") << 3 << u"0"_s << u"100"_s << m99 << u"0  "_s;
    QTest::newRow("IMPACT 300") << 4 << u"0"_s << u"300"_s << u""_s << u"300"_s;
    QTest::newRow("IMPACT 999") << 4 << u"0"_s << u"999"_s << u""_s << u"999"_s;
    QTest::newRow("EXPLODE 999") << 5 << u"0"_s << u"999"_s << u""_s << u"999"_s;
    QTest::newRow("S.C.D 999") << 6 << u"0"_s << u"999"_s << u""_s << u"999"_s;
    QTest::newRow("MOVE 16") << 7 << u"0"_s << u"16"_s << u""_s << u"16 "_s;
    QTest::newRow("MOVE 17") << 7 << u"0"_s << u"17"_s << m16 << u"0  "_s;
    QTest::newRow("007 keeps its zeros") << 5 << u"0"_s << u"007"_s << u""_s << u"007"_s;
    // A value read from the file that the user merely passes through goes back as it came.
    QTest::newRow("BEAM 120 passed through") << 3 << u"120"_s << u""_s << u""_s << u"120"_s;
    QTest::newRow("MOVE 20 passed through") << 7 << u"20"_s << u""_s << u""_s << u"20 "_s;
    QTest::newRow("HP 1234 passed through") << 1 << u"1234"_s << u""_s << u""_s << u"1234"_s;
    QTest::newRow("max HP 65535 passed through") << 2 << u"65535"_s << u""_s << u""_s << u"65535"_s;
    QTest::newRow("S.C.D 1000 passed through") << 6 << u"1000"_s << u""_s << u""_s << u"1000"_s;
    // Once changed, a field is checked like any other.
    QTest::newRow("HP 1234 changed to 1235") << 1 << u"1234"_s << u"1235"_s << m999 << u"0  "_s;
    QTest::newRow("BEAM 120 retyped") << 3 << u"120"_s << u"120"_s << m99 << u"0  "_s;
    QTest::newRow("MOVE 20 retyped") << 7 << u"20"_s << u"20"_s << m16 << u"0  "_s;
}

void tst_Unit9::exitCheck()
{
    QFETCH(int, field);
    QFETCH(QString, shown);
    QFETCH(QString, keys);
    QFETCH(QString, message);
    QFETCH(QString, after);

    // The neighbours hold values no field accepts, so a check of the wrong field would show.
    fill({ "65535", "65535", "65535", "65535", "65535", "65535", "65535" });
    TMaskEdit* target = fields()[field - 1];
    target->SetText(shown);
    QWidget* next = field < 7 ? static_cast<QWidget*>(fields()[field]) : dialog->Button1;

    BoxWatcher boxes;
    QWidget* focusAfter = nullptr;
    runModal([&] {
        if (keys.isEmpty())
            enterField(target);
        else
            typeInto(target, keys);
        QTest::keyClick(target, Qt::Key_Tab);
        // The dialog's own focus: a message box may still be handing activation back.
        focusAfter = dialog->focusWidget();
        dialog->done(5);
    });

    QCOMPARE(target->Text(), after);
    // The check never moves the focus: it went on where Tab sent it.
    QCOMPARE(focusAfter, next);
    if (message.isEmpty()) {
        QVERIFY(boxes.seen.isEmpty());
    } else {
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].text, message);
        QCOMPARE(boxes.seen[0].caption, QStringLiteral("入力確認"));
        QCOMPARE(boxes.seen[0].icon, QMessageBox::Information);
        QCOMPARE(boxes.seen[0].buttons, int(QMessageBox::Ok));
    }
}

void tst_Unit9::exitCheckErrors_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("deleteAt"); // the position the user deletes; -1: everything
    QTest::addColumn<QString>("message"); // the standard error display's text
    QTest::addColumn<bool>("focusStays");
    QTest::addColumn<QString>("after");

    QTest::newRow("emptied first position")
        << "12" << -1 << TMaskEdit::refusalMessage() + "." << true << "   ";
    QTest::newRow("blank between two digits")
        << "102" << 1 << "'1 2' は有効な整数値ではありません." << false << "1 2";
}

void tst_Unit9::exitCheckErrors()
{
    QFETCH(QString, shown);
    QFETCH(int, deleteAt);
    QFETCH(QString, message);
    QFETCH(bool, focusStays);
    QFETCH(QString, after);

    fill({ "1", "1", "1", "1", "1", "1", "1" });
    TMaskEdit* target = dialog->MaskEdit4;
    target->SetText(shown);
    BoxWatcher boxes;
    QWidget* focusAfter = nullptr;
    runModal([&] {
        enterField(target);
        if (deleteAt < 0) {
            QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
        } else {
            target->setCursorPosition(deleteAt);
        }
        QTest::keyClick(target, Qt::Key_Delete);
        QTest::keyClick(target, Qt::Key_Tab);
        // The dialog's own focus: a message box may still be handing activation back.
        focusAfter = dialog->focusWidget();
        dialog->done(5);
    });

    QCOMPARE(target->Text(), after);
    QCOMPARE(focusAfter, focusStays ? static_cast<QWidget*>(target) : dialog->MaskEdit5);
    // One report, the error display's, and no range message.
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen[0].text, message);
    QCOMPARE(boxes.seen[0].caption, Application->Title());
    QCOMPARE(boxes.seen[0].icon, QMessageBox::Critical);
}

void tst_Unit9::returnInFieldSkipsChecks_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("handedBack");

    QTest::newRow("MOVE 99") << 7 << false << "99"
                             << "99 ";
    QTest::newRow("BEAM 100") << 3 << false << "100"
                              << "100";
    QTest::newRow("emptied HP") << 1 << true << ""
                                << "   ";
}

void tst_Unit9::returnInFieldSkipsChecks()
{
    QFETCH(int, field);
    QFETCH(bool, empty);
    QFETCH(QString, keys);
    QFETCH(QString, handedBack);

    fill(candidate);
    TMaskEdit* target = fields()[field - 1];
    BoxWatcher boxes;
    const int result = runModal([&] {
        typeInto(target, keys);
        if (empty) {
            QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(target, Qt::Key_Delete);
        }
        QTest::keyClick(target, Qt::Key_Return);
    });
    QCOMPARE(result, 1);
    QCOMPARE(target->Text(), handedBack);
    QVERIFY(boxes.seen.isEmpty());
}

void tst_Unit9::wideValueShownAndHandedBack_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("1234") << "1234";
    QTest::newRow("65535") << "65535";
    QTest::newRow("1000") << "1000";
}

void tst_Unit9::wideValueShownAndHandedBack()
{
    QFETCH(QString, value);

    fill({ value, value, "1", "1", "1", "1", "1" });
    QString shownWhileOpen;
    BoxWatcher boxes;
    const int result = runModal([&] {
        shownWhileOpen = dialog->MaskEdit1->displayText();
        QTest::mouseClick(dialog->Button1, Qt::LeftButton);
    });
    QCOMPARE(result, 1);
    QCOMPARE(shownWhileOpen, value);
    QCOMPARE(dialog->MaskEdit1->Text(), value);
    QCOMPARE(dialog->MaskEdit2->Text(), value);
    QCOMPARE(StrToInt(Trim(dialog->MaskEdit1->Text())), value.toInt());
    QVERIFY(boxes.seen.isEmpty());
}

void tst_Unit9::normalCursorWhileOpen_data()
{
    QTest::addColumn<TCursor>("before");
    QTest::addColumn<bool>("progressWindow");

    QTest::newRow("under the progress window") << crDefault << true;
    QTest::newRow("progress window over a hand cursor") << crHandPoint << true;
    QTest::newRow("no cursor set") << crDefault << false;
}

void tst_Unit9::normalCursorWhileOpen()
{
    QFETCH(TCursor, before);
    QFETCH(bool, progressWindow);

    Screen->SetCursor(before);
    std::unique_ptr<TfrmProgress1> progress;
    if (progressWindow) {
        progress = std::make_unique<TfrmProgress1>(owner);
        progress->show();
    }
    const TCursor outside = Screen->Cursor();
    QCOMPARE(outside, progressWindow ? crHourGlass : before);

    TCursor whileOpen = crNo;
    bool overrideWhileOpen = true;
    const int result = runModal([&] {
        whileOpen = Screen->Cursor();
        overrideWhileOpen = QGuiApplication::overrideCursor() != nullptr;
        dialog->Button3->click();
    });
    QCOMPARE(result, 5);
    QCOMPARE(whileOpen, crDefault);
    QVERIFY(!overrideWhileOpen); // every control shows its own cursor
    QCOMPARE(Screen->Cursor(), outside);
    if (outside == crHourGlass) {
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }

    // A second dialog in the same run does the same.
    delete dialog;
    dialog = new TForm9(owner);
    runModal([&] { dialog->Button1->click(); });
    QCOMPARE(Screen->Cursor(), outside);

    progress.reset();
    QCOMPARE(Screen->Cursor(), before);
}

// HP 120: Home, Delete, Tab (refused), OK, Escape, Return hands back 120, not a shifted digit.
void tst_Unit9::escapeAfterRefusalKeepsValue()
{
    fill(candidate);
    BoxWatcher boxes;
    const int result = runModal([&] {
        enterField(dialog->MaskEdit1);
        QTest::keyClick(dialog->MaskEdit1, Qt::Key_Home);
        QTest::keyClick(dialog->MaskEdit1, Qt::Key_Delete);
        QCOMPARE(dialog->MaskEdit1->Text(), u" 20"_s);
        QTest::keyClick(dialog->MaskEdit1, Qt::Key_Tab);
        QTRY_COMPARE(boxes.seen.size(), 1);
        dialog->activateWindow();
        QTRY_COMPARE(QApplication::focusWidget(), dialog->MaskEdit1);
        QTest::keyClick(dialog->MaskEdit1, Qt::Key_Escape);
        QTest::keyClick(dialog->MaskEdit1, Qt::Key_Return);
    });
    QCOMPARE(result, 1);
    QCOMPARE(boxes.seen[0].text, TMaskEdit::refusalMessage() + ".");
    QCOMPARE(dialog->MaskEdit1->Text(), u"120"_s);
    QCOMPARE(boxes.seen.size(), 1);
}

void tst_Unit9::fieldsHaveTheirOwnNames()
{
    QStringList names;
    for (TMaskEdit* field : fields())
        names << QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name);
    QCOMPARE(names,
        QStringList({ u"現在のＨＰ"_s, u"最大ＨＰ"_s, u"ＢＥＡＭ"_s, u"ＩＭＰＡＣＴ"_s, u"ＥＸＰＬＯＤＥ"_s,
            u"Ｓ．Ｃ．Ｄ"_s, u"ＭＯＶＥ"_s }));
    const QList<QLabel*> labels = { dialog->Label1, dialog->Label2, dialog->Label3, dialog->Label4,
        dialog->Label5, dialog->Label6, dialog->Label7 };
    for (qsizetype i = 0; i < labels.size(); ++i)
        QCOMPARE(labels[i]->buddy(), fields()[i]);
}

void tst_Unit9::fieldsTellTheirRange()
{
    QStringList descriptions;
    for (TMaskEdit* field : fields())
        descriptions << QAccessible::queryAccessibleInterface(field)->text(QAccessible::Description);
    const QString wide = u"有効値は（0～999）です。"_s;
    QCOMPARE(descriptions,
        QStringList(
            { wide, wide, u"有効値は（0～99）です。"_s, wide, wide, wide, u"有効値は（0～16）です。"_s }));
}

// A screen reader lists a window's children in their order; Tab goes by the keyboard order.
void tst_Unit9::buttonsReadInKeyboardOrder()
{
    QStringList read;
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(dialog);
    for (int i = 0; i < window->childCount(); ++i)
        if (window->child(i)->role() == QAccessible::Button)
            read << window->child(i)->text(QAccessible::Name);
    QStringList tabbed;
    for (QWidget* w = dialog->Button1; tabbed.size() < 3; w = w->nextInFocusChain())
        if (auto* button = qobject_cast<QPushButton*>(w))
            tabbed << button->text();
    QCOMPARE(read, QStringList({ u"変更"_s, u"スキップ"_s, u"書き換え中止"_s }));
    QCOMPARE(read, tabbed);
    // Nothing of the new order shows: the buttons keep their places.
    QCOMPARE(dialog->Button3->geometry(), QRect(236, 75, 100, 30));
    QCOMPARE(dialog->Button2->geometry(), QRect(236, 123, 100, 30));
}

// The caption stands on the frame's top line, and every control of the box lies below that line.
void tst_Unit9::groupBoxEnclosesFields()
{
    QGroupBox* box = dialog->GroupBox1;
    const int top = frameTop(box);
    QVERIFY(top > 0);
    QVERIFY2(top < QFontMetrics(box->font()).height(), qPrintable(QString::number(top)));
    for (QWidget* control : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        QVERIFY2(control->y() > top, qPrintable(control->objectName()));
}

QTEST_MAIN(tst_Unit9)
#include "tst_unit9.moc"
