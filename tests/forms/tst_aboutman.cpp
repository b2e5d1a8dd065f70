/*
 * Checks the About box: its layout, embedded pictures, credits, scrolling animation and closing.
 * Most animation tests call Timer1Timer by hand and then read Surface and ScrollOffset, so a frame
 * depends on the number of ticks and not on the clock. Tick t draws with offset 1 - t, which
 * places the top of the title's cell at row 210 - t. rowsWith finds text by comparing a frame with
 * the plain background, and titleInkTop measures where the title's ink begins in its cell, so that
 * expected rows follow the installed font. The closing test ends with the placement the box has
 * stored.
 */
#include "app/application.h"
#include "desktop/fonts.h"
#include "forms/aboutman.h"
#include "modal.h"
#include "settings/registry.h"
#include "widget_suite.h"

#include <QAccessible>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QtEndian>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Pixels are matched by exact value, so these find text only when it is drawn without
// antialiasing.
const QRgb black = qRgb(0, 0, 0);
const QRgb grey = qRgb(128, 128, 128);

// Rows of the frame that hold a pixel of the colour that the background does not have there.
QList<int> rowsWith(const QImage& frame, const QImage& background, QRgb colour)
{
    // Row numbers come out ascending and without duplicates, so callers may take first() as the
    // topmost row. Both images must have the same size, as the background is read at the frame's
    // coordinates.
    QList<int> rows;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            if (frame.pixel(x, y) == colour && background.pixel(x, y) != colour) {
                rows.append(y);
                // One matching pixel is enough; going on would list the same row again.
                break;
            }
        }
    }
    return rows;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot named with _data
// supplies the rows for the test of the same name.
class tst_AboutMan : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void layout_data();
    void layout();
    void pictures_data();
    void pictures();
    void picturesComeFromTheGenerator();
    void credits();
    void creditsReadByScreenReader();
    void iconIsTheWindowIcon();

    void firstFramesShowOnlyTheBackground();
    void titleEntersAtTheBottomEdgeOnTheEleventhTick();
    void shadowLiesBelowRightOfTheText();
    void cycleIsFourHundredTicks();
    void reopeningRestartsAtZero();
    void timerDrawsEveryHundredMilliseconds();
    void okAndCloseBoxBothClose_data();
    void okAndCloseBoxBothClose();

private:
    QImage background() const;
    // The first row of ink of the title line when its cell's top is at row 0.
    int titleInkTop(const TfrmAboutMan& box) const;
    // Replaced by init before each test and each data row, so that settings written by one box are
    // not found by the next.
    std::unique_ptr<TemporaryConfig> config_;
};

void tst_AboutMan::initTestCase()
{
    // When a check fails here, Qt Test runs none of the test functions.
    QVERIFY(initWidgetSuite());
    TApplication::SetMainIcon();
}

void tst_AboutMan::init()
{
    config_ = std::make_unique<TemporaryConfig>();
    QVERIFY(config_->isValid());
}

QImage tst_AboutMan::background() const
{
    // The resource has a palette with 8 bits per pixel. Images of different formats do not compare
    // equal, so it is converted before it is held against Surface.
    return QImage(u":/pictures/back.bmp"_s).convertToFormat(QImage::Format_RGB32);
}

int tst_AboutMan::titleInkTop(const TfrmAboutMan& box) const
{
    // The font has to match the one the box draws its credits with, or the measured row is not the
    // row seen in a frame.
    QFont font(box.Memo1->font().family());
    font.setPixelSize(15);
    font.setItalic(true);
    font.setStyleStrategy(QFont::NoAntialias);
    QImage cell(300, 40, QImage::Format_RGB32);
    cell.fill(Qt::white);
    QPainter painter(&cell);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // drawText takes the baseline, so the ascent as y puts the top of the cell at row 0. Block 11
    // of the memo is the title.
    painter.drawText(20, painter.fontMetrics().ascent(), box.Memo1->document()->findBlockByNumber(11).text());
    painter.end();
    QImage white(cell.size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    const QList<int> rows = rowsWith(cell, white, black);
    // -1 means that no black pixel was drawn, for instance when the font has no ink for the text.
    return rows.isEmpty() ? -1 : rows.first();
}

void tst_AboutMan::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("visible");
    // Names are object names for findChild, and a position is relative to the control's parent.
    // imgBack and Memo1 exist but stay hidden; pbxView covers the same rectangle as imgBack.
    QTest::newRow("Panel1") << u"Panel1"_s << QRect(12, 4, 317, 257) << true;
    QTest::newRow("imgBack") << u"imgBack"_s << QRect(8, 52, 300, 200) << false;
    QTest::newRow("Image2") << u"Image2"_s << QRect(12, 12, 32, 32) << true;
    QTest::newRow("Label1") << u"Label1"_s << QRect(112, 20, 87, 15) << true;
    QTest::newRow("pbxView") << u"pbxView"_s << QRect(8, 52, 300, 200) << true;
    QTest::newRow("Button1") << u"Button1"_s << QRect(120, 268, 101, 25) << true;
    QTest::newRow("Memo1") << u"Memo1"_s << QRect(20, 224, 301, 29) << false;
}

void tst_AboutMan::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(bool, visible);
    TfrmAboutMan box(nullptr);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(box.windowTitle(), u"About..."_s);
    QCOMPARE(box.size(), QSize(344, 302));
    // Equal minimum and maximum sizes keep the window from being resized.
    QCOMPARE(box.minimumSize(), box.maximumSize());
    QVERIFY(!box.isSizeGripEnabled());
    QVERIFY(box.windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
    QCOMPARE(box.Label1->text(), u"Ａｂｏｕｔ 情報"_s);
    QVERIFY(box.Label1->font().bold() && box.Label1->font().italic());
    QCOMPARE(box.Label1->font().pixelSize(), 15);
    QCOMPARE(box.Memo1->font().family(), Gothic);
    QCOMPARE(box.Memo1->font().pixelSize(), 15);
    QVERIFY(box.Memo1->font().italic());
    QCOMPARE(box.Button1->text(), u"OK"_s);
    QCOMPARE(QApplication::focusWidget(), box.Button1); // the only control that takes the focus

    auto* control = box.findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), geometry);
    QCOMPARE(control->isVisible(), visible);
}

void tst_AboutMan::pictures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("colours");
    // The byte counts follow from the format: 14 + 40 bytes of headers, 256 * 4 of palette and 300
    // * 200 of pixels make 61078; for the small picture 54 + 16 * 4 + 32 * 16 make 630.
    QTest::newRow("background") << u":/pictures/back.bmp"_s << 61078 << QSize(300, 200) << 8 << 256;
    QTest::newRow("small picture") << u":/pictures/small.bmp"_s << 630 << QSize(32, 32) << 4 << 16;
}

void tst_AboutMan::pictures()
{
    QFETCH(QString, path);
    QFETCH(int, bytes);
    QFETCH(QSize, size);
    QFETCH(int, bits);
    QFETCH(int, colours);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    QCOMPARE(data.size(), bytes);
    // BMP fields are little-endian, so they are read by offset in that order whatever the host's
    // own order is.
    const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(data.constData() + at); };
    const auto i32 = [&](int at) { return qFromLittleEndian<qint32>(data.constData() + at); };
    const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(data.constData() + at); };
    QVERIFY(data.startsWith("BM"));
    QCOMPARE(int(u32(2)), bytes);
    // Offset 10 tells where the pixels start, right after the headers and a full palette: 54 +
    // 1024 = 1078 for the background.
    QCOMPARE(int(u32(10)), 14 + 40 + colours * 4);
    QCOMPARE(int(u32(14)), 40);
    QCOMPARE(QSize(i32(18), i32(22)), size); // positive height: rows bottom-up
    QCOMPARE(int(u16(28)), bits);
    QCOMPARE(int(u32(30)), 0); // no compression
    QCOMPARE(i32(38), 2834);
    QCOMPARE(i32(42), 2834);

    // Loading through Qt shows that the image reader accepts the file too, beyond the header
    // fields compared above.
    const QImage image(path);
    QCOMPARE(image.size(), size);
    QCOMPARE(image.colorCount(), colours);
}

void tst_AboutMan::picturesComeFromTheGenerator()
{
    const QString python = QStandardPaths::findExecutable(u"python3"_s);
    if (python.isEmpty())
        QSKIP("python3 is not installed");
    QTemporaryDir out;
    QProcess generator;
    generator.start(python, { QStringLiteral(VELDANOX_SOURCE_DIR "/tools/make_pictures.py"), out.path() });
    // Also false when the process could not be started or is still running after a minute.
    QVERIFY(generator.waitForFinished(60000));
    QCOMPARE(generator.exitCode(), 0);
    // The icon is not among them: the build renders it from its SVG.
    for (const QString name : { u"pictures/back.bmp"_s, u"pictures/small.bmp"_s }) {
        QFile made(out.filePath(name));
        QFile kept(QStringLiteral(VELDANOX_SOURCE_DIR "/resources/") + name);
        QVERIFY(made.open(QIODevice::ReadOnly) && kept.open(QIODevice::ReadOnly));
        // Compared byte for byte, so a change to the script has to come with newly made pictures
        // in resources, and the other way round.
        QVERIFY2(made.readAll() == kept.readAll(), qPrintable(name));
    }
}

void tst_AboutMan::credits()
{
    TfrmAboutMan box(nullptr);
    const QTextDocument* memo = box.Memo1->document();
    QCOMPARE(memo->blockCount(), 21);
    // Blocks 0 to 16. The leading spaces are part of the comparison, and the title has to stay in
    // block 11, where titleInkTop and the animation tests expect it.
    const QStringList expected = { "", "", "", "", "", "", "", "", "", "", "", u"        ヴェルダ・ノクス"_s,
        "", u"          改造プログラム"_s, "", u"           Version 1.00"_s, "" };
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(memo->findBlockByNumber(i).text(), expected[i]);
    // Blocks 17 and 18 are checked only in part, so the rest of their wording may change without
    // failing here.
    const QString notice = memo->findBlockByNumber(17).text();
    QVERIFY(notice.startsWith(u" ("_s) && notice.contains(u"2026"_s)
        && notice.contains(u"veldanox-edit developers"_s));
    QVERIFY(memo->findBlockByNumber(18).text().startsWith(u"         All rights reserved"_s));
    QCOMPARE(memo->findBlockByNumber(19).text(), QString());
    QCOMPARE(memo->findBlockByNumber(20).text(), QString());
}

void tst_AboutMan::creditsReadByScreenReader()
{
    TfrmAboutMan box(nullptr);
    // A label whose text is the credits, as a screen reader reads a label.
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(box.pbxView);
    QCOMPARE(view->role(), QAccessible::StaticText);
    QAccessibleTextInterface* text = view->textInterface();
    QVERIFY(text);
    const QString read = text->text(0, text->characterCount());
    QCOMPARE(view->text(QAccessible::Name), read);
    // The accessible text leaves out the blank lines and the leading spaces of the memo: 21 blocks
    // become 5 lines.
    const QStringList lines = read.split(u'\n');
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines.mid(0, 3), QStringList({ u"ヴェルダ・ノクス"_s, u"改造プログラム"_s, u"Version 1.00"_s }));
    QCOMPARE(lines[3], box.Memo1->document()->findBlockByNumber(17).text().trimmed());
    QCOMPARE(lines[4], box.Memo1->document()->findBlockByNumber(18).text().trimmed());
}

void tst_AboutMan::iconIsTheWindowIcon()
{
    TfrmAboutMan box(nullptr);
    QVERIFY(!box.windowIcon().isNull());
    // Equal cache keys mean that both icons share the same data; an icon loaded again from the
    // same file would have another key.
    QCOMPARE(box.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    QVERIFY(QApplication::windowIcon().availableSizes().contains(QSize(32, 32)));
}

void tst_AboutMan::firstFramesShowOnlyTheBackground()
{
    TfrmAboutMan box(nullptr);
    QCOMPARE(box.Surface().size(), QSize(300, 200));
    // At tick 10 the title's cell starts at row 210 - 10 = 200, just below the last row of the
    // view, 199. No event loop runs here, so Timer1 cannot add ticks of its own.
    for (int tick = 1; tick <= 10; ++tick) {
        QCOMPARE(box.ScrollOffset(), 1 - tick);
        box.Timer1Timer();
        QCOMPARE(box.Surface(), background());
    }
    // The frame also has to reach the label on screen, not just the surface it is drawn on.
    QCOMPARE(box.pbxView->pixmap().toImage().convertToFormat(QImage::Format_RGB32), box.Surface());
}

void tst_AboutMan::titleEntersAtTheBottomEdgeOnTheEleventhTick()
{
    TfrmAboutMan box(nullptr);
    const int inkTop = titleInkTop(box);
    QVERIFY(inkTop >= 0);
    // The tick that first draws row inkTop of the title's cell into the view's last row.
    const int first = 11 + inkTop;
    for (int tick = 1; tick < first; ++tick) {
        box.Timer1Timer();
        QVERIFY2(rowsWith(box.Surface(), background(), black).isEmpty(), qPrintable(QString::number(tick)));
    }
    box.Timer1Timer();
    QCOMPARE(rowsWith(box.Surface(), background(), black), QList<int> { 199 });
    box.Timer1Timer();
    // Only the topmost row is compared, because whether row 199 still holds black depends on the
    // shape of the glyphs.
    QCOMPARE(rowsWith(box.Surface(), background(), black).first(), 198);
}

void tst_AboutMan::shadowLiesBelowRightOfTheText()
{
    TfrmAboutMan box(nullptr);
    for (int tick = 1; tick <= 120; ++tick) // the title at y = 209 - 119 = 90
        box.Timer1Timer();
    const QImage frame = box.Surface();
    const QImage back = background();
    int checked = 0;
    // The area surrounds the title at row 90 and stops far enough from the edges for x + 3 and y +
    // 3 to stay inside the 300 by 200 frame.
    for (int y = 80; y < 112; ++y) {
        for (int x = 20; x < 280; ++x) {
            // Black that belongs to the background is no text and has no shadow to look for.
            if (frame.pixel(x, y) != black || back.pixel(x, y) == black)
                continue;
            // Every black pixel has its shadow 3 right and 3 down unless black covers that too.
            const QRgb shadow = frame.pixel(x + 3, y + 3);
            QVERIFY(shadow == grey || shadow == black);
            ++checked;
        }
    }
    // Without this the loop would pass even if no text had been drawn.
    QVERIFY(checked > 20);
    // The shadow's first row is the title's first ink row moved down by 3: 90 + 3 + inkTop.
    QVERIFY(rowsWith(frame, back, grey).contains(93 + titleInkTop(box)));
}

void tst_AboutMan::cycleIsFourHundredTicks()
{
    TfrmAboutMan box(nullptr);
    QList<QImage> firstCycle;
    for (int tick = 1; tick <= 400; ++tick) {
        box.Timer1Timer();
        // Thirty frames are enough to include text: at tick 30 the title's cell starts at row 180.
        if (tick <= 30)
            firstCycle.append(box.Surface());
    }
    QCOMPARE(box.ScrollOffset(), 0);
    // Each frame is drawn from scratch: the second cycle repeats the first exactly.
    for (int tick = 1; tick <= 30; ++tick) {
        box.Timer1Timer();
        QCOMPARE(box.Surface(), firstCycle[tick - 1]);
    }
}

void tst_AboutMan::reopeningRestartsAtZero()
{
    QImage frame;
    {
        TfrmAboutMan box(nullptr);
        // Set up before exec, which does not return until the box is closed.
        whenModal([](QWidget* modal) {
            auto* about = static_cast<TfrmAboutMan*>(modal);
            // After 150 ticks the title stands at row 60, well inside the view, so a position
            // carried over to the next box would show in its first frame.
            for (int tick = 0; tick < 150; ++tick)
                about->Timer1Timer();
            about->Button1->click();
        });
        box.exec();
        QCOMPARE(box.ScrollOffset(), -150);
    }
    TfrmAboutMan box(nullptr);
    QCOMPARE(box.ScrollOffset(), 0);
    box.Timer1Timer();
    QCOMPARE(box.Surface(), background());
}

void tst_AboutMan::timerDrawsEveryHundredMilliseconds()
{
    TfrmAboutMan box(nullptr);
    QVERIFY(box.Timer1->isActive());
    QCOMPARE(box.Timer1->interval(), 100);
    // Waits with the event loop running, so here the timer itself does the ticks. Two steps are
    // asked for because a timer that fires only once would reach -1.
    QTRY_VERIFY(box.ScrollOffset() <= -2);
}

void tst_AboutMan::okAndCloseBoxBothClose_data()
{
    QTest::addColumn<bool>("byButton");
    QTest::newRow("OK") << true;
    QTest::newRow("close box") << false;
}

void tst_AboutMan::okAndCloseBoxBothClose()
{
    QFETCH(bool, byButton);
    TfrmAboutMan box(nullptr);
    frmAboutMan = &box;
    whenModal([byButton](QWidget* modal) {
        QTest::keyClick(modal, Qt::Key_Escape); // no cancel button: Escape does nothing
        if (byButton)
            static_cast<TfrmAboutMan*>(modal)->Button1->click();
        else
            modal->close();
    });
    // Both ways of closing give the same result, which is neither QDialog::Accepted (1) nor
    // QDialog::Rejected (0).
    QCOMPARE(box.exec(), 2);
    frmAboutMan = nullptr;
    QVERIFY(!box.isVisible());
#ifndef Q_OS_WIN
    // init made a new configuration for this data row, so the file cannot be left over from an
    // earlier one.
    QVERIFY(QFile::exists(config_->filePath(u"veldanox-edit/HKEY_LOCAL_MACHINE.reg"_s)));
#endif
    // Stored in the registry, or in the hive file that stands in for it.
    TRegistry registry;
    QVERIFY(registry.OpenKey(u"SOFTWARE\\TALQEN\\VELDANOX\\Aboutman"_s, false));
    QVERIFY(registry.ReadInteger(u"Height"_s) > 0);
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// here, after the class.
QTEST_MAIN(tst_AboutMan)
#include "tst_aboutman.moc"
