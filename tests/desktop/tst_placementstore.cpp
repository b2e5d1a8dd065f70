/*
 * Checks how windows read their placement from the registry hive, a text file, and store it there
 * when they close. Most tests write a hive by hand, open a real window, and compare its outer
 * rectangle, frame included, with what was written or what readPlacement() finds afterwards. Each
 * data row has its own configuration folder, so no placement passes from one to the next.
 * initTestCase() must come first, since restore_data() builds its expectations from the outer size
 * measured there. Two tests also start other processes that share the folder, and one of them runs
 * this same program again.
 */
#include "app/application.h"
#include "desktop/fonts.h"
#include "desktop/form_position.h"
#include "desktop/placement_store.h"
#include "forms/aboutman.h"
#include "forms/unit8.h"
#include "forms/unit9.h"
#include "modal.h"
#include "settings/registry.h"
#include "widget_suite.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <memory>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

// The four values as stored; a missing one is left out of the key.
struct Stored {
    QRect bounds;
    bool all = true;
};

namespace {

// The outer rectangle stored under the key, or a null one if the key cannot be opened. A value
// that cannot be read throws ERegistryException, which the test with several instances catches.
QRect readPlacement(const QString& key)
{
    TRegistry registry;
    if (!registry.OpenKey(key, false))
        return {};
    const int top = registry.ReadInteger(u"Top"_s);
    const int left = registry.ReadInteger(u"Left"_s);
    return QRect(left, top, registry.ReadInteger(u"Width"_s), registry.ReadInteger(u"Height"_s));
}

// Where a window of this outer size stands when centred on the whole primary screen, panels
// included. 300 x 250 on a screen of 1024 x 768 gives 362, 259. A window larger than the screen
// starts at 0 instead of a negative place.
QPoint centredFor(QSize outer)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return { std::max(0, (screen.width() - outer.width()) / 2),
        std::max(0, (screen.height() - outer.height()) / 2) };
}

// Sets the outer rectangle, frame included. Position has to be poDesigned as well, or showing the
// form would centre it and the place given here would be lost.
void setOuter(FormBounds& form, QRect outer)
{
    form.SetTop(outer.top());
    form.SetLeft(outer.left());
    form.SetWidth(outer.width());
    form.SetHeight(outer.height());
    form.Position = poDesigned;
}

} // namespace

class tst_PlacementStore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void restore_data();
    void restore();
    void storeWritesOuterBounds();
    void closingWithoutMovingWritesTheSameAgain();
    void offScreenRestoreRewritesNothing();
    void sizeZero_data();
    void sizeZero();
    void sizeBeyondTheScreen_data();
    void sizeBeyondTheScreen();
    void minimisedStoresNormalRectangle();
    void maximisedOpensNormalWithThatRectangle();
    void failedStoreIsReportedAndWindowCloses_data();
    void failedStoreIsReportedAndWindowCloses();
    void unusableHiveIsSaidOnce_data();
    void unusableHiveIsSaidOnce();
    void aboutBoxKeepsItsPlacement();
    void editDialogOpensWhereThePreviousWasLeft();
    void instancesStoringAtOnceKeepEveryPlacement();

private:
    // The body is lines of values, each ending in CR LF; the key is only the last part of the
    // path. The file is written anew, so the hive holds this one key.
    void writeHive(const QByteArray& body, const QString& key = QStringLiteral("UNIT8"));
    std::unique_ptr<TemporaryConfig> config_;
    // The main window's outer size when nothing is stored, measured once by initTestCase().
    QSize designed_;
};

void tst_PlacementStore::initTestCase()
{
    QVERIFY(initWidgetSuite());
    // The designed outer size: the client area with the frame that showing adds.
    TForm8 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The frame may arrive some time after the window is exposed. Until then both rectangles are
    // equal, and the size measured would lack the frame.
    QTRY_VERIFY(form.frameGeometry() != form.geometry());
    designed_ = form.frameGeometry().size();
}

void tst_PlacementStore::init()
{
    config_ = std::make_unique<TemporaryConfig>();
    QVERIFY(config_->isValid());
}

void tst_PlacementStore::cleanup()
{
    // The tests keep their forms on the stack; the global must not carry one over into the next
    // test.
    Form8 = nullptr;
}

void tst_PlacementStore::writeHive(const QByteArray& body, const QString& key)
{
    QVERIFY(QDir().mkpath(config_->filePath(u"veldanox-edit"_s)));
    QFile file(TRegistry::HivePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Windows Registry Editor Version "
               "5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\TALQEN\\VELDANOX\\"
        + key.toLatin1() + "]\r\n" + body);
}

// The numbers are hexadecimal, in 32 bits, and read as signed. The rows expect Top, Left, Width
// and Height to be taken in that order, whatever their order in the file, up to the first that is
// missing or of the wrong type. What was taken of the size by then stays, but without all four the
// window is centred.
void tst_PlacementStore::restore_data()
{
    QTest::addColumn<QByteArray>("values");
    QTest::addColumn<QRect>("expected"); // an empty position means centred
    QTest::addColumn<bool>("centred");
    QTest::addColumn<bool>("restored"); // all four values were read

    const QByteArray top = "\"Top\"=dword:00000028\r\n"; // 40
    const QByteArray left = "\"Left\"=dword:0000001e\r\n"; // 30
    const QByteArray width = "\"Width\"=dword:0000012c\r\n"; // 300
    const QByteArray height = "\"Height\"=dword:000000fa\r\n"; // 250
    const QSize d = designed_;
    // "-" stands for no hive at all, where an empty array would be a key without values.
    QTest::newRow("no key") << QByteArray("-") << QRect(QPoint(), d) << true << false;
    QTest::newRow("all four") << top + left + width + height << QRect(30, 40, 300, 250) << false << true;
    QTest::newRow("order does not matter")
        << height + width + left + top << QRect(30, 40, 300, 250) << false << true;
    QTest::newRow("only Top and Left") << top + left << QRect(QPoint(), d) << true << false;
    // Width was read before the gap, so 300 stays and only the height is the designed one.
    QTest::newRow("Height missing") << top + left + width << QRect(QPoint(), QSize(300, d.height())) << true
                                    << false;
    // Width and Height are good here, yet the designed size is expected: reading ends at Left.
    QTest::newRow("Left is text") << top + "\"Left\"=\"30\"\r\n" + width + height << QRect(QPoint(), d)
                                  << true << false;
    // The number is 300 here too; its type, 64 bits, is what makes it unusable.
    QTest::newRow("Width of 8 bytes") << top + left + "\"Width\"=hex(b):2c,01,00,00,00,00,00,00\r\n" + height
                                      << QRect(QPoint(), d) << true << false;
    QTest::newRow("Height as raw bytes") << top + left + width + "\"Height\"=hex:fa,00,00,00\r\n"
                                         << QRect(QPoint(), QSize(300, d.height())) << true << false;
    // No part of it on any screen (a monitor that is gone): centred with its size.
    QTest::newRow("Left -5000") << top + "\"Left\"=dword:ffffec78\r\n" + width + height
                                << QRect(QPoint(), QSize(300, 250)) << true << true;
    // Centred and restored at once: all four values were read, so Position is poDesigned after the
    // constructor, and the stored size is kept. Only the place gives way.
    QTest::newRow("Top 100000") << "\"Top\"=dword:000186a0\r\n" + left + width + height
                                << QRect(QPoint(), QSize(300, 250)) << true << true;
    // 300 columns from -299 on end at column 0, the first of the screen. That one column is enough
    // to keep the stored place.
    QTest::newRow("Left -299: one column on the screen")
        << top + "\"Left\"=dword:fffffed5\r\n" + width + height << QRect(-299, 40, 300, 250) << false << true;
}

void tst_PlacementStore::restore()
{
    QFETCH(QByteArray, values);
    QFETCH(QRect, expected);
    QFETCH(bool, centred);
    QFETCH(bool, restored);
    if (values != "-")
        writeHive(values);

    TForm8 form;
    // The constructor has already read the hive, so this shows what it found before anything is on
    // the screen.
    QCOMPARE(form.Position, restored ? poDesigned : poScreenCenter);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Centred by the size this row expects, which may be the stored one, the designed one or a mix
    // of both.
    if (centred)
        expected.moveTopLeft(centredFor(expected.size()));
    QCOMPARE(form.frameGeometry(), expected);
    // Showing uses up poScreenCenter: from here on the form has a place of its own in every row.
    QCOMPARE(form.Position, poDesigned);
    QVERIFY(!form.isMaximized());
}

void tst_PlacementStore::storeWritesOuterBounds()
{
    TForm8 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.SetLeft(17);
    form.SetWidth(333);
    // The width set is the outer one, and setting it leaves the height alone.
    QCOMPARE(form.frameGeometry().size(), QSize(333, designed_.height())); // the others stay
    PlacementStore::Store(form, keyUnit8);
    QCOMPARE(readPlacement(keyUnit8), form.frameGeometry());
    // A number of its own, so that the window and the hive cannot agree on a wrong place.
    QCOMPARE(readPlacement(keyUnit8).left(), 17);
}

// Storing must be the exact reverse of restoring. If one counted the frame and the other did not,
// the window would creep or grow with every start. The negative Left has to survive the round trip
// too.
void tst_PlacementStore::closingWithoutMovingWritesTheSameAgain()
{
    writeHive("\"Top\"=dword:00000028\r\n\"Left\"=dword:fffffed5\r\n\"Width\"=dword:0000012c\r\n"
              "\"Height\"=dword:000000fa\r\n");
    {
        TForm8 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.close(); // FormClose
        QVERIFY(!form.isVisible());
    }
    QCOMPARE(readPlacement(keyUnit8), QRect(-299, 40, 300, 250));
}

void tst_PlacementStore::offScreenRestoreRewritesNothing()
{
    writeHive("\"Top\"=dword:00000028\r\n\"Left\"=dword:ffffec78\r\n\"Width\"=dword:0000012c\r\n"
              "\"Height\"=dword:000000fa\r\n");
    // The raw bytes are compared, not the values, so even a rewrite that changes only the form of
    // the file is noticed.
    QFile hive(TRegistry::HivePath());
    QVERIFY(hive.open(QIODevice::ReadOnly));
    const QByteArray before = hive.readAll();
    hive.close();
    TForm8 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.frameGeometry(), QRect(centredFor(QSize(300, 250)), QSize(300, 250)));
    QVERIFY(hive.open(QIODevice::ReadOnly));
    QCOMPARE(hive.readAll(), before);
    hive.close();
    // Where the window is when it closes is what the close stores, as always.
    form.close();
    QCOMPARE(readPlacement(keyUnit8), QRect(centredFor(QSize(300, 250)), QSize(300, 250)));
}

void tst_PlacementStore::sizeZero_data()
{
    QTest::addColumn<QString>("key");
    // A size of 300 or 250 in a row marks the side that is good; sizeZero() knows it by that
    // number.
    QTest::addColumn<QByteArray>("values");

    const QByteArray place = "\"Top\"=dword:00000028\r\n\"Left\"=dword:0000001e\r\n"; // 40, 30
    const QByteArray width = "\"Width\"=dword:0000012c\r\n"; // 300
    const QByteArray height = "\"Height\"=dword:000000fa\r\n"; // 250
    const QByteArray noWidth = "\"Width\"=dword:00000000\r\n";
    const QByteArray noHeight = "\"Height\"=dword:00000000\r\n";
    QTest::newRow("main window, Height 0") << u"UNIT8"_s << place + width + noHeight;
    QTest::newRow("main window, Width 0") << u"UNIT8"_s << place + noWidth + height;
    QTest::newRow("main window, both 0") << u"UNIT8"_s << place + noWidth + noHeight;
    QTest::newRow("About box, both 0") << u"Aboutman"_s << place + noWidth + noHeight;
    // Below 0: as small as 0.
    const QByteArray minusOne = "\"Width\"=dword:ffffffff\r\n";
    // The lowest number that 32 signed bits hold, -2147483648; the ffffffff above is -1.
    const QByteArray lowest = "\"Height\"=dword:80000000\r\n";
    QTest::newRow("main window, Width -1, Height -2147483648") << u"UNIT8"_s << place + minusOne + lowest;
    QTest::newRow("About box, Width -1, Height -2147483648") << u"Aboutman"_s << place + minusOne + lowest;
}

void tst_PlacementStore::sizeBeyondTheScreen_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("values");
    QTest::addColumn<QSize>("expected"); // an empty size means the screen's free area

    const QByteArray place = "\"Top\"=dword:00000028\r\n\"Left\"=dword:0000001e\r\n"; // 40, 30
    // Takes the numbers as eight hexadecimal digits: 00000fa0 is 4000, 00000bb8 is 3000.
    const auto size = [](const char* width, const char* height) {
        return "\"Width\"=dword:" + QByteArray(width) + "\r\n\"Height\"=dword:" + height + "\r\n";
    };
    // The free area, without panels, is the limit for the size, while centring goes by the whole
    // screen.
    const QSize area = QGuiApplication::primaryScreen()->availableGeometry().size();
    QTest::newRow("main window, 4000 x 3000")
        << u"UNIT8"_s << place + size("00000fa0", "00000bb8") << QSize();
    QTest::newRow("main window, 65536 x 65536")
        << u"UNIT8"_s << place + size("00010000", "00010000") << QSize();
    // The largest signed 32-bit number: adding the window's place or frame to it overflows unless
    // it is cut down first.
    QTest::newRow("main window, 0x7fffffff x 0x7fffffff")
        << u"UNIT8"_s << place + size("7fffffff", "7fffffff") << QSize();
    // Each side is limited by itself: the width of 300 fits and stays, only the height is cut.
    QTest::newRow("main window, only the height too large")
        << u"UNIT8"_s << place + size("0000012c", "00010000") << QSize(300, area.height());
    QTest::newRow("About box, 65536 x 65536")
        << u"Aboutman"_s << place + size("00010000", "00010000") << QSize();
}

void tst_PlacementStore::sizeBeyondTheScreen()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, values);
    QFETCH(QSize, expected);
    writeHive(values, key);
    QFile hive(TRegistry::HivePath());
    QVERIFY(hive.open(QIODevice::ReadOnly));
    const QByteArray before = hive.readAll();
    hive.close();
    if (expected.isEmpty())
        expected = QGuiApplication::primaryScreen()->availableGeometry().size();

    // At the stored place, no larger than the screen's free area; the hive as it was.
    const auto check = [&](QWidget* window) {
        // A check that fails in here leaves only the lambda; the test is marked as failed all the
        // same. The place stays at 30, 40 even though a window as large as the free area then
        // reaches beyond it.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->frameGeometry(), QRect(QPoint(30, 40), expected));
        QVERIFY(hive.open(QIODevice::ReadOnly));
        QCOMPARE(hive.readAll(), before);
        hive.close();
    };
    // The main window is shown and checked directly. The About box runs in exec(), which does not
    // return while it is open, so its check has to come from a timer.
    if (key == u"UNIT8"_s) {
        TForm8 form;
        form.show();
        check(&form);
        return;
    }
    TfrmAboutMan box(nullptr);
    bool shown = false;
    // Called with the box once it is up. The timer may be gone by the time exec() returns, hence
    // the QPointer. If it is still there, deleting it keeps it from calling a lambda whose
    // captured variables have ended.
    const QPointer<QTimer> watch = whenModal([&](QWidget* modal) {
        check(modal);
        shown = true;
        modal->close();
    });
    // If the box is never seen, this ends exec() after 3 seconds, and "shown" is still false
    // below.
    QTimer::singleShot(3000, &box, [&box] { box.done(0); });
    box.exec();
    delete watch;
    QVERIFY(shown);
}

void tst_PlacementStore::sizeZero()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, values);
    writeHive(values, key);

    // Shown, at the stored place, as small as the window allows.
    const auto check = [](QWidget* window) {
        QVERIFY(window->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->frameGeometry().topLeft(), QPoint(30, 40));
        QVERIFY(!window->geometry().isEmpty());
        // A window without a minimum reports 0, but no window is shown smaller than 1 x 1.
        const QSize smallest = window->minimumSize().expandedTo(QSize(1, 1));
        // A side that still has its stored outer size was good and needs no more checking. Any
        // other must be at the minimum, measured without the frame. With Width 300 and Height 0,
        // the width passes here and the height is compared with the minimum.
        if (window->frameGeometry().width() != 300)
            QCOMPARE(window->width(), smallest.width());
        if (window->frameGeometry().height() != 250)
            QCOMPARE(window->height(), smallest.height());
    };
    if (key == u"UNIT8"_s) {
        TForm8 form;
        form.show();
        check(&form);
        return;
    }
    TfrmAboutMan box(nullptr);
    bool shown = false;
    const QPointer<QTimer> watch = whenModal([&](QWidget* modal) {
        check(modal);
        shown = true;
        modal->close();
    });
    QTimer::singleShot(3000, &box, [&box] { box.done(0); }); // a box that never shows still ends
    box.exec();
    delete watch;
    QVERIFY(shown);
}

// The window is closed while minimised, and what goes into the hive is the rectangle it would
// return to.
void tst_PlacementStore::minimisedStoresNormalRectangle()
{
    TForm8 form;
    form.Position = poDesigned;
    setOuter(form, QRect(30, 40, 300, 250));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.showMinimized();
    // The window manager minimises in its own time; closing sooner would test an ordinary window.
    QTRY_VERIFY(form.isMinimized());
    form.close();
    QCOMPARE(form.frameGeometry().size(), QSize(300, 250));
    QCOMPARE(readPlacement(keyUnit8), QRect(30, 40, 300, 250));
}

// Unlike a minimised window, a maximised one stores the rectangle it fills. That it was maximised
// is not kept: the next window opens as a normal one of that size, which can be moved and resized.
void tst_PlacementStore::maximisedOpensNormalWithThatRectangle()
{
    QRect maximised;
    {
        TForm8 form;
        form.Position = poDesigned;
        setOuter(form, QRect(30, 40, 300, 250));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.showMaximized();
        QTRY_VERIFY(form.isMaximized());
        // The state may change before the size does. Without this wait the old rectangle could be
        // taken for the maximised one.
        QTRY_VERIFY(form.frameGeometry() != QRect(30, 40, 300, 250));
        maximised = form.frameGeometry();
        form.close();
    }
    QCOMPARE(readPlacement(keyUnit8), maximised);
    TForm8 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(!form.isMaximized());
    QCOMPARE(form.frameGeometry(), maximised);
}

void tst_PlacementStore::failedStoreIsReportedAndWindowCloses_data()
{
    // Path of the thing put in the way. One with a slash becomes a folder where the hive should be
    // a file; one without becomes a file where the program's folder should be.
    QTest::addColumn<QString>("blocker");
    // Tests may run as root, where permissions stop nothing: block the path with things instead.
    QTest::newRow("program folder is a file") << u"veldanox-edit"_s;
    QTest::newRow("hive is a folder") << u"veldanox-edit/HKEY_LOCAL_MACHINE.reg"_s;
}

void tst_PlacementStore::failedStoreIsReportedAndWindowCloses()
{
    QFETCH(QString, blocker);
    if (blocker.contains(u'/'))
        QVERIFY(QDir().mkpath(config_->filePath(blocker)));
    else
        QVERIFY(QFile(config_->filePath(blocker)).open(QIODevice::WriteOnly));

    TForm8 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Store() itself throws. Closing the window, below, has to turn the same failure into one
    // message box and still close.
    QVERIFY_THROWS_EXCEPTION(ERegistryException, PlacementStore::Store(form, keyUnit8));

    int boxes = 0;
    SeenBox seen;
    whenModal([&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            ++boxes;
            seen = SeenBox::Of(*box);
            // The box holds up close() until it is answered.
            box->button(QMessageBox::Ok)->click();
        }
    });
    form.close();
    QVERIFY(!form.isVisible());
    QCOMPARE(boxes, 1);
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.caption, Application->Title());
    // The message names Top, the value whose writing failed.
    QVERIFY2(seen.text.contains(u"\"Top\""_s) && seen.text.endsWith(u'.'), qPrintable(seen.text));

    // Said on standard error too, for a player who started the program from a terminal.
    QProcess other;
    // The other process inherits this one's environment, and with it the blocked configuration
    // folder.
    other.start(QStringLiteral(STORE_OFTEN), { keyUnit8, u"1"_s, u"1"_s });
    QVERIFY(other.waitForFinished(30000));
    const QString said = QString::fromUtf8(other.readAllStandardError());
    QVERIFY2(said.contains(u"\"Top\""_s) && said.contains(config_->path()), qPrintable(said));
}

void tst_PlacementStore::unusableHiveIsSaidOnce_data()
{
    QTest::addColumn<QByteArray>("bytes"); // empty: a FIFO
    // 0xff occurs in no UTF-8 text, and five bytes are no whole number of UTF-16 units.
    QTest::newRow("undecodable") << QByteArray("\xff\xff\xff\xff\xff");
    QTest::newRow("larger than any hive of placements") << QByteArray(2 << 20, ';');
    QTest::newRow("a FIFO") << QByteArray();
}

// A hive that cannot be used: every window opens where it would without one, the start says so
// once on standard error, and the hive is left as it was. In a process of its own, whose first
// restore it is.
void tst_PlacementStore::unusableHiveIsSaidOnce()
{
    // The variable is set only for the child started below, which runs this same function and the
    // same row. Its own init() has made it an empty folder by now.
    if (qEnvironmentVariableIsSet("VELDANOX_RESTORES")) {
        // The parent's configuration, not the one init() made.
        qputenv("XDG_CONFIG_HOME", qgetenv("VELDANOX_RESTORES"));
        // Constructing the form restores too, so the hive is tried more often than the four calls
        // here, with different keys and one of them twice. All of it may lead to one line of
        // complaint only.
        for (const QString& key : { keyUnit8, keyUnit9, keyUnit8, keyAboutman }) {
            TForm8 form;
            PlacementStore::Restore(form, key);
            QCOMPARE(form.Position, poScreenCenter);
        }
        return;
    }
    QFETCH(QByteArray, bytes);
    QVERIFY(QDir().mkpath(config_->filePath(u"veldanox-edit"_s)));
    if (bytes.isEmpty()) {
        QVERIFY(::mkfifo(QFile::encodeName(TRegistry::HivePath()).constData(), 0600) == 0);
    } else {
        QFile file(TRegistry::HivePath());
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Put into a copy of the environment, so this process does not take the child's branch itself.
    environment.insert(u"VELDANOX_RESTORES"_s, config_->path());
    child.setProcessEnvironment(environment);
    // Function and row, in the form QTest accepts on the command line.
    child.start(QCoreApplication::applicationFilePath(),
        { u"unusableHiveIsSaidOnce:"_s + QString::fromUtf8(QTest::currentDataTag()) });
    QVERIFY(child.waitForFinished(60000));
    // A QTest program exits with the number of failed tests, so 0 means that every check in the
    // child held.
    QVERIFY2(child.exitCode() == 0, child.readAllStandardOutput().constData());
    // Other libraries may write to standard error as well; only lines that name the hive count.
    const QStringList said = QString::fromUtf8(child.readAllStandardError())
                                 .split(u'\n', Qt::SkipEmptyParts)
                                 .filter(TRegistry::HivePath());
    QCOMPARE(said.size(), 1);
    QVERIFY2(said[0].contains(u"既定の位置"_s), qPrintable(said[0]));
    // The FIFO is left out: opening it to read would wait for a writer that never comes.
    if (!bytes.isEmpty()) {
        QFile file(TRegistry::HivePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
    }
}

// The first box is moved and closed by its button, the second gets a new size through the hive and
// is closed by its close box. Both ways end exec() with 2 and store the placement.
void tst_PlacementStore::aboutBoxKeepsItsPlacement()
{
    QRect outer;
    {
        TfrmAboutMan box(nullptr);
        whenModal([&outer](QWidget* modal) {
            auto* shown = static_cast<TfrmAboutMan*>(modal);
            shown->SetLeft(5);
            shown->SetTop(6);
            // Taken before the click, which ends the box.
            outer = shown->frameGeometry();
            shown->Button1->click();
        });
        QCOMPARE(box.exec(), 2);
        // Client size, without the frame, while the sizes in the hive include it.
        QCOMPARE(box.size(), QSize(344, 302));
    }
    QCOMPARE(outer.topLeft(), QPoint(5, 6));
    QCOMPARE(readPlacement(keyAboutman), outer);

    // A stored size is set on the fixed box too, which stays fixed.
    TRegistry registry;
    // Only the size is replaced; Top and Left are still the ones the first box stored. It must
    // happen before the second box is constructed, since the constructor reads them.
    QVERIFY(registry.OpenKey(keyAboutman, false));
    registry.WriteInteger(u"Width"_s, 400);
    registry.WriteInteger(u"Height"_s, 320);
    TfrmAboutMan box(nullptr);
    QCOMPARE(box.Position, poDesigned);
    whenModal([&outer](QWidget* modal) {
        outer = modal->frameGeometry();
        modal->close(); // the close box
    });
    QCOMPARE(box.exec(), 2);
    QCOMPARE(outer, QRect(5, 6, 400, 320));
    // Equal limits are what makes the box fixed; they have to follow the stored size, or the box
    // would snap back to its old one.
    QCOMPARE(box.minimumSize(), box.maximumSize());
    QCOMPARE(readPlacement(keyAboutman), QRect(5, 6, 400, 320));
}

void tst_PlacementStore::editDialogOpensWhereThePreviousWasLeft()
{
    TForm8 main;
    QPoint centre;
    {
        TForm9 first(&main);
        whenModal([&](QWidget* modal) {
            // Read before the move: with nothing stored yet, the dialog must have opened centred.
            centre = modal->frameGeometry().topLeft();
            modal->move(21, 34); // where the user leaves it
            static_cast<TForm9*>(modal)->Button3->click();
        });
        // Button3 ends the dialog with 5 and the close box further down with 2; the placement is
        // stored either way.
        QCOMPARE(first.exec(), 5);
    }
    // 358 x 263 is the dialog's outer size; on a screen of 1024 x 768 that means 333, 252.
    QCOMPARE(centre, centredFor(QSize(358, 263)));
    TForm9 next(&main);
    QPoint opened;
    whenModal([&](QWidget* modal) {
        opened = modal->frameGeometry().topLeft();
        modal->close();
    });
    QCOMPARE(next.exec(), 2);
    QCOMPARE(opened, QPoint(21, 34));
    QCOMPARE(readPlacement(keyUnit9).topLeft(), QPoint(21, 34));
}

// Instances closing at once never lose each other's values nor mix their placements: two store the
// main window's, a third the edit dialog's, while this one reads them again and again.
void tst_PlacementStore::instancesStoringAtOnceKeepEveryPlacement()
{
    // No value is shared between the instances, so a mixture always shows. 10 gives Left 11, Top
    // 10, 210 x 110 and 20 gives Left 21, Top 20, 220 x 120; Top 10 beside Left 21 belongs to
    // neither.
    const auto placement = [](int n) { return QRect(n + 1, n, 200 + n, 100 + n); };
    // Two write the same key, so whole placements replace each other there. The third has a key of
    // its own in the same file, which the other two must not lose when they rewrite it.
    const QList<std::pair<QString, int>> instances { { keyUnit8, 10 }, { keyUnit8, 20 }, { keyUnit9, 30 } };
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const auto& [key, n] : instances) {
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->start(QStringLiteral(STORE_OFTEN), { key, QString::number(n), u"100"_s });
    }
    // No event loop runs in this test, so a process's state changes only while it is waited for.
    // The short waits at the end of the loop below are what lets this turn false.
    const auto running = [&processes] {
        return std::any_of(processes.begin(), processes.end(),
            [](const auto& process) { return process->state() != QProcess::NotRunning; });
    };
    // What a reader sees meanwhile: nothing yet, or one instance's whole placement.
    QStringList mixed;
    int looks = 0;
    QElapsedTimer bound;
    bound.start();
    // The bound ends the test even if the instances block each other for good.
    while (running() && bound.elapsed() < 120000) {
        for (const QString& key : { keyUnit8, keyUnit9 }) {
            try {
                const QRect seen = readPlacement(key);
                // Null means that the key is not there yet, which is fine at any look.
                const bool whole = seen.isNull()
                    || (key == keyUnit8 ? seen == placement(10) || seen == placement(20)
                                        : seen == placement(30));
                if (!whole)
                    mixed << u"%1: %2,%3 %4x%5"_s.arg(key)
                                 .arg(seen.left())
                                 .arg(seen.top())
                                 .arg(seen.width())
                                 .arg(seen.height());
            } catch (const ERegistryException& e) {
                // A hive that cannot be read for a moment counts as a mixed one: a reader must
                // never meet a half-written file.
                mixed << QString::fromUtf8(e.what());
            }
        }
        ++looks;
        // A reader that gives the writers their turns, as a start does.
        for (const auto& process : processes)
            process->waitForFinished(5);
    }
    for (const auto& process : processes) {
        // Only a process that outlasted the bound is still running here; it gets 10 seconds more.
        QVERIFY(process->state() == QProcess::NotRunning || process->waitForFinished(10000));
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), 0);
        const QByteArray output = process->readAllStandardOutput();
        QVERIFY2(!output.contains("failed:"), output.constData());
    }
    QVERIFY2(mixed.isEmpty(),
        qPrintable(u"%1 of %2 looks: "_s.arg(mixed.size()).arg(looks) + mixed.join(u"; "_s)));
    const QRect unit8 = readPlacement(keyUnit8);
    // Whichever of the two stored last has won; both results are right as long as they are whole.
    QVERIFY(unit8 == placement(10) || unit8 == placement(20));
    QCOMPARE(readPlacement(keyUnit9), placement(30));
}

QTEST_MAIN(tst_PlacementStore)
#include "tst_placementstore.moc"
