#include "app/application.h"
#include "desktop/fonts.h"
#include "desktop/screen.h"
#include "forms/unit6.h"
#include "widget_suite.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWindow>

class tst_Unit6 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void window();
    void layout_data();
    void layout();
    void shownAsTheRunShowsIt();
    void cursorHeldForLifetime_data();
    void cursorHeldForLifetime();
    void userCannotCloseIt();
    void minimisedComesBack();
    void keysDoNothingByThemselves_data();
    void keysDoNothingByThemselves();
    void centredAtEveryRun();

private:
    void showAsTheRun(TfrmProgress1& window);
    QWidget* owner = nullptr;
};

void tst_Unit6::initTestCase()
{
    QVERIFY(initWidgetSuite());
    owner = new QWidget;
    owner->setGeometry(10, 10, 300, 200);
    owner->show();
    QVERIFY(QTest::qWaitForWindowExposed(owner));
}

void tst_Unit6::cleanup()
{
    Screen->SetCursor(crDefault);
}

void tst_Unit6::showAsTheRun(TfrmProgress1& window)
{
    frmProgress1 = &window;
    window.ProgressBar1->setValue(0);
    window.show();
    window.Refresh();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
}

void tst_Unit6::window()
{
    TfrmProgress1 window(owner);
    QCOMPARE(window.objectName(), QStringLiteral("frmProgress1"));
    QCOMPARE(window.windowTitle(), QStringLiteral("データ検索中..."));
    // The bar draws no text; a screen reader names it by what it measures.
    QCOMPARE(QAccessible::queryAccessibleInterface(window.ProgressBar1)->text(QAccessible::Name),
        QStringLiteral("データ検索中"));
    QCOMPARE(window.parentWidget(), owner);
    QVERIFY(window.isWindow());
    QCOMPARE(window.windowType(), Qt::Tool);
    // A caption bar without buttons: no system menu, close, minimise or maximise box.
    const Qt::WindowFlags flags = window.windowFlags();
    QVERIFY(flags & Qt::WindowTitleHint);
    QVERIFY(flags & Qt::CustomizeWindowHint);
    for (Qt::WindowType hint : { Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint,
             Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint })
        QVERIFY(!(flags & hint));
    QCOMPARE(window.minimumSize(), QSize(251, 118));
    QCOMPARE(window.maximumSize(), QSize(251, 118));
    QCOMPARE(window.font().family(), PGothic);
    QCOMPARE(window.font().pixelSize(), 12);
}

void tst_Unit6::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<int>("pixelSize");

    QTest::newRow("中止") << "btnCancel1" << QRect(88, 88, 75, 25) << 12;
    QTest::newRow("bar") << "ProgressBar1" << QRect(8, 8, 233, 25) << 12;
    QTest::newRow("panel") << "Panel1" << QRect(8, 48, 233, 33) << 19;
}

void tst_Unit6::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(int, pixelSize);

    TfrmProgress1 window(owner);
    auto* control = window.findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->parentWidget(), &window);
    QCOMPARE(control->geometry(), geometry);
    QCOMPARE(control->font().family(), PGothic);
    QCOMPARE(control->font().pixelSize(), pixelSize);
    QVERIFY(!control->font().bold());
}

void tst_Unit6::shownAsTheRunShowsIt()
{
    TfrmProgress1 window(owner);
    QCOMPARE(window.ProgressBar1->minimum(), 0);
    QCOMPARE(window.ProgressBar1->maximum(), 100);
    QCOMPARE(window.ProgressBar1->value(), 0);
    QVERIFY(!window.ProgressBar1->isTextVisible());
    QCOMPARE(window.Panel1->text(), QStringLiteral("0 %"));
    QCOMPARE(window.Panel1->alignment(), Qt::AlignCenter);
    QCOMPARE(window.Panel1->frameShape(), QFrame::NoFrame);
    QCOMPARE(window.btnCancel1->text(), QStringLiteral("中止"));
    QVERIFY(window.btnCancel1->isDefault());

    showAsTheRun(window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_COMPARE(QApplication::focusWidget(), window.btnCancel1);
    // The whole window is painted at once, without the event loop.
    QVERIFY(!window.grab().isNull());

    window.Close();
    QVERIFY(!window.isVisible());
    frmProgress1 = nullptr;
}

void tst_Unit6::cursorHeldForLifetime_data()
{
    QTest::addColumn<TCursor>("before");
    QTest::newRow("default") << crDefault;
    QTest::newRow("hand") << crHandPoint;
    QTest::newRow("cross") << crCross;
}

void tst_Unit6::cursorHeldForLifetime()
{
    QFETCH(TCursor, before);

    Screen->SetCursor(before);
    {
        TfrmProgress1 window(owner);
        QCOMPARE(window.SavedCursor, before);
        QCOMPARE(Screen->Cursor(), crHourGlass);
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        showAsTheRun(window);
        window.Close();
        // Hidden is not gone: the hourglass stays until destruction.
        QCOMPARE(Screen->Cursor(), crHourGlass);
    }
    QCOMPARE(Screen->Cursor(), before);
    QCOMPARE(QGuiApplication::overrideCursor() == nullptr, before == crDefault);
}

void tst_Unit6::userCannotCloseIt()
{
    TfrmProgress1 window(owner);
    showAsTheRun(window);

    // A close box, a window menu or Alt+F4 arrive as a spontaneous close event on the window.
    QCloseEvent fromWindowSystem;
    QSpontaneKeyEvent::setSpontaneous(&fromWindowSystem);
    QVERIFY(window.windowHandle());
    QCoreApplication::sendEvent(window.windowHandle(), &fromWindowSystem);
    QVERIFY(!fromWindowSystem.isAccepted());
    QVERIFY(window.isVisible());

    window.Close();
    QVERIFY(!window.isVisible());
}

void tst_Unit6::minimisedComesBack()
{
    // An owner of its own: a window manager may minimise the owner along with the window (openbox
    // does), and the windows of the functions after this one must not open over a minimised owner.
    QWidget ownOwner;
    ownOwner.setGeometry(10, 10, 300, 200);
    ownOwner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ownOwner));
    TfrmProgress1 window(&ownOwner);
    showAsTheRun(window);
    window.showMinimized();
    QVERIFY(window.windowState() & Qt::WindowMinimized);
    // The event loop runs at every cancel poll; that is where the window comes back. Under Wine on
    // a busy machine the restore and the activation take longer than Qt Test's 5 s.
    QTRY_VERIFY_WITH_TIMEOUT(!(window.windowState() & Qt::WindowMinimized), 30000);
    QVERIFY(window.isVisible());
    // On the screen again, not only no longer minimised: Wine on a busy machine can lose a
    // restore that comes while it is still minimising.
    QVERIFY(QTest::qWaitForWindowExposed(&window, 30000));
    QVERIFY(QTest::qWaitForWindowActive(&window, 30000));
    // The focus arrives after the activation, in a message of its own.
    QTRY_COMPARE(QApplication::focusWidget(), window.btnCancel1);
    window.Close();
}

void tst_Unit6::keysDoNothingByThemselves_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void tst_Unit6::keysDoNothingByThemselves()
{
    QFETCH(int, key);

    TfrmProgress1 window(owner);
    showAsTheRun(window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_COMPARE(QApplication::focusWidget(), window.btnCancel1);
    QSignalSpy finished(&window, &QDialog::finished);
    QTest::keyClick(window.btnCancel1, Qt::Key(key));
    QTest::qWait(20);
    QVERIFY(window.isVisible());
    QCOMPARE(finished.count(), 0);
    QCOMPARE(window.ProgressBar1->value(), 0);
    QCOMPARE(window.Panel1->text(), QStringLiteral("0 %"));
}

void tst_Unit6::centredAtEveryRun()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (int run = 0; run < 2; ++run) {
        auto window = std::make_unique<TfrmProgress1>(owner);
        showAsTheRun(*window);
        const QRect frame = window->frameGeometry();
        const QString where = QStringLiteral("run %1: frame %2,%3 %4x%5")
                                  .arg(run)
                                  .arg(frame.x())
                                  .arg(frame.y())
                                  .arg(frame.width())
                                  .arg(frame.height());
        QVERIFY2(qAbs(frame.center().x() - screen.center().x()) <= 1, qPrintable(where));
        QVERIFY2(qAbs(frame.center().y() - screen.center().y()) <= 1, qPrintable(where));
        QCOMPARE(window->geometry().size(), QSize(251, 118));
        // The user drags it away; the next run's window does not follow.
        window->move(5, 7);
        QCOMPARE(window->pos(), QPoint(5, 7));
        window->Close();
    }
    frmProgress1 = nullptr;
}

QTEST_MAIN(tst_Unit6)
#include "tst_unit6.moc"
