/*
 * Checks how the program ends when it cannot open a window, and what a window under Wayland leaves
 * in the stored settings. startWithoutWindow() runs the real executable as a child process with an
 * environment of its own. waylandKeepsStoredPosition() works inside the test process: it writes a
 * registry file, shows and closes a TForm8, then reads the values back. It relies on
 * initTestCase(), which Qt Test runs first, for the temporary configuration folder kept in
 * config_.
 */
#include "app/application.h"
#include "desktop/placement_store.h"
#include "forms/unit8.h"
#include "settings/registry.h"
#include "widget_suite.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_WindowSystem : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void startWithoutWindow_data();
    void startWithoutWindow();
    void waylandKeepsStoredPosition_data();
    void waylandKeepsStoredPosition();

private:
    QString config_;
};

void tst_WindowSystem::initTestCase()
{
    // A failure here stops the whole run, so no test goes on without its setup.
    QVERIFY(initWidgetSuite());
    config_ = useTemporaryConfig();
}

void tst_WindowSystem::startWithoutWindow_data()
{
    // The environment of the start, beside a private home; what its one line on stderr says.
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("says");

    QTest::newRow("no display at all") << QStringList {} << u"DISPLAY も WAYLAND_DISPLAY も"_s;
    QTest::newRow("Wayland chosen, no compositor")
        << QStringList { u"QT_QPA_PLATFORM=wayland"_s, u"WAYLAND_DISPLAY=veldanox-none"_s } << u"wayland"_s;
    // No platform is chosen here, so the message must name the variable together with its value.
    QTest::newRow("a compositor that is not there, nothing chosen")
        << QStringList { u"WAYLAND_DISPLAY=veldanox-none"_s } << u"WAYLAND_DISPLAY=veldanox-none"_s;
    QTest::newRow("an X server that is not there")
        << QStringList { u"DISPLAY=:64999"_s } << u"DISPLAY=:64999"_s;
    QTest::newRow("a platform Qt does not have")
        << QStringList { u"QT_QPA_PLATFORM=veldanox-none"_s } << u"veldanox-none"_s;
}

void tst_WindowSystem::startWithoutWindow()
{
    QFETCH(QStringList, environment);
    QFETCH(QString, says);
    QTemporaryDir home;
    QVERIFY(QDir(home.path()).mkpath(u"runtime"_s));
    // Qt warns on stderr about a runtime folder that others can access, which would break the
    // check for a single line.
    QFile::setPermissions(
        home.filePath(u"runtime"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess program;
    // This replaces the whole environment, so a DISPLAY or WAYLAND_DISPLAY of the test run does
    // not reach the program.
    program.setEnvironment(
        QStringList { u"PATH=/usr/bin:/bin"_s, u"HOME="_s + home.path(), u"XDG_CONFIG_HOME="_s + home.path(),
            u"XDG_RUNTIME_DIR="_s + home.filePath(u"runtime"_s) }
        + environment);
    program.start(QStringLiteral(VELDANOX_EXE), {});
    // This also fails if the program could not be started at all.
    QVERIFY(program.waitForFinished(20000));
    const QString stderrText = QString::fromUtf8(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // Having no window system is expected to end in a normal exit with code 0, not in a crash or
    // an abort.
    QCOMPARE(program.exitCode(), 0);
    // One line of ours, nothing of Qt's.
    QVERIFY2(stderrText.endsWith(u'\n') && stderrText.count(u'\n') == 1, qPrintable(stderrText));
    QVERIFY2(
        stderrText.startsWith(u"veldanox-edit: "_s) && stderrText.contains(says), qPrintable(stderrText));
    QVERIFY(program.readAllStandardOutput().isEmpty());
    // Nothing of the user's is touched: no settings written, no guard taken.
    QVERIFY(!QFile::exists(home.filePath(u"veldanox-edit"_s)));
    QVERIFY(QDir(home.filePath(u"runtime"_s)).isEmpty());
}

void tst_WindowSystem::waylandKeepsStoredPosition_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QSize>("size");

    // The values are hexadecimal: 0x12c is 300 and 0x104 is 260, the size expected. Top is 77 and
    // Left is 55.
    QTest::newRow("all four stored") << QByteArray(
        "\"Top\"=dword:0000004d\r\n\"Left\"=dword:00000037\r\n"
        "\"Width\"=dword:0000012c\r\n\"Height\"=dword:00000104\r\n")
                                     << QSize(300, 260);
    QTest::newRow("only the size stored")
        << QByteArray("\"Width\"=dword:00000140\r\n\"Height\"=dword:00000118\r\n") << QSize(320, 280);
}

void tst_WindowSystem::waylandKeepsStoredPosition()
{
    if (!QGuiApplication::platformName().startsWith(u"wayland"_s))
        QSKIP("needs a Wayland compositor: tests/x11/test_wayland.sh runs this under weston");
    QFETCH(QByteArray, stored);
    QFETCH(QSize, size);
    QVERIFY(QDir().mkpath(config_ + u"/veldanox-edit"_s));
    QFile hive(TRegistry::HivePath());
    QVERIFY(hive.open(QIODevice::WriteOnly));
    hive.write("Windows Registry Editor Version "
               "5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\TALQEN\\VELDANOX\\UNIT8]\r\n"
        + stored);
    // Closing writes out the buffered bytes before the form is created.
    hive.close();
    const QByteArray before = stored;

    {
        // The block destroys the form before the registry is read, so anything saved on closing or
        // in the destructor is already done.
        TForm8 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The compositor settles the size through later events, so the comparison is retried until
        // it holds or times out.
        QTRY_COMPARE(form.frameGeometry().size(), size);
        form.close();
    }
    TRegistry registry;
    registry.RootKey = HKEY_LOCAL_MACHINE;
    QVERIFY(registry.OpenKey(keyUnit8, false));
    QCOMPARE(registry.ReadInteger(u"Width"_s), size.width());
    QCOMPARE(registry.ReadInteger(u"Height"_s), size.height());
    // Wayland does not tell a window its place on the screen. A stored position must therefore
    // come back unchanged, and one that was never stored must stay absent, which shows as an
    // exception on reading.
    if (before.contains("Top")) {
        QCOMPARE(registry.ReadInteger(u"Top"_s), 0x4d);
        QCOMPARE(registry.ReadInteger(u"Left"_s), 0x37);
    } else {
        QVERIFY_THROWS_EXCEPTION(ERegistryException, registry.ReadInteger(u"Top"_s));
        QVERIFY_THROWS_EXCEPTION(ERegistryException, registry.ReadInteger(u"Left"_s));
    }
}

QTEST_MAIN(tst_WindowSystem)
#include "tst_windowsystem.moc"
