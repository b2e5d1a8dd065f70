/*
 * Checks the application object's title, help file, icon and message boxes, and the text helpers
 * Trim and StrToInt. Most tests are a pair: a _data function fills a table, and the test of the
 * same name runs once for each row. Box tests have to arrange the answer before the call that
 * opens the box, because that call returns only after the box is closed. What the box showed is
 * copied out while it is open and compared afterwards.
 */
#include "app/application.h"
#include "modal.h"
#include "widget_suite.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_Application : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void defaultTitle_data();
    void defaultTitle();
    void helpFile_data();
    void helpFile();
    void helpDocument_data();
    void helpDocument();
    void mainIcon();

    void messageBox_data();
    void messageBox();
    void showException_data();
    void showException();
    void showMessageIsPlain();
    void boxTextIsStatic_data();
    void boxTextIsStatic();

    void trim_data();
    void trim();
    void strToInt_data();
    void strToInt();
    void strToIntErrors_data();
    void strToIntErrors();
};

void tst_Application::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, so none of them runs on a
    // half-prepared suite.
    QVERIFY(initWidgetSuite());
}

void tst_Application::defaultTitle_data()
{
    QTest::addColumn<QString>("exe");
    QTest::addColumn<QString>("title");

    QTest::newRow("linux executable") << u"/usr/bin/veldanox-edit"_s << u"veldanox-edit"_s;
    // Backslashes split the path on every platform, and a name all in capitals keeps only its
    // first one: TOOL becomes Tool.
    QTest::newRow("upper case with extension") << u"C:\\x\\TOOL.EXE"_s << u"Tool"_s;
    QTest::newRow("up to the first dot") << u"/opt/My.Tool.exe"_s << u"My"_s;
    // The folder is cut off before the first dot is looked for; the other way round, this path
    // would end at "/opt/a".
    QTest::newRow("dot in the folder") << u"/opt/a.b/Veldanox"_s << u"Veldanox"_s;
    QTest::newRow("japanese name") << u"/opt/ヴェルダ.exe"_s << u"ヴェルダ"_s;
}

void tst_Application::defaultTitle()
{
    QFETCH(QString, exe);
    QFETCH(QString, title);
    QCOMPARE(TApplication::DefaultTitle(exe), title);
}

void tst_Application::helpFile_data()
{
    QTest::addColumn<QString>("exe");
    QTest::addColumn<QString>("help");

    QTest::newRow("windows path") << u"C:\\save\\tool.exe"_s << u"C:\\save\\tool.HLP"_s;
    // The second byte of ソ in Shift-JIS is the code of the backslash: characters, not bytes, split the path.
    QTest::newRow("non-ascii folder") << u"C:\\ソフト\\tool.exe"_s << u"C:\\ソフト\\tool.HLP"_s;
    // Only the last extension is replaced, so my.tool.exe gives my.tool.HLP, where the title rule
    // above stops at the first dot.
    QTest::newRow("dot in the base name") << u"D:\\x\\my.tool.exe"_s << u"D:\\x\\my.tool.HLP"_s;
    QTest::newRow("upper case extension") << u"D:\\x\\TOOL.EXE"_s << u"D:\\x\\TOOL.HLP"_s;
    QTest::newRow("linux without extension")
        << u"/usr/bin/veldanox-edit"_s << u"/usr/bin/veldanox-edit.HLP"_s;
    // The file name has no dot of its own, so the extension is appended. A search for the last dot
    // in the whole path would give /opt/a.HLP.
    QTest::newRow("dot in a linux folder") << u"/opt/a.b/veldanox-edit"_s << u"/opt/a.b/veldanox-edit.HLP"_s;
    QTest::newRow("japanese linux folder") << "/home/u/ヴェルダ・ノクス/veldanox-edit"
                                           << "/home/u/ヴェルダ・ノクス/veldanox-edit.HLP";
}

void tst_Application::helpFile()
{
    QFETCH(QString, exe);
    QFETCH(QString, help);
    QCOMPARE(TApplication::HelpFileFor(exe), help);
}

// The two flags say which of the two help files exists, and the rows cover their four
// combinations. The expected path is relative to the temporary prefix.
void tst_Application::helpDocument_data()
{
    QTest::addColumn<bool>("beside");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("opened");

    QTest::newRow("build folder: beside the executable") << true << false << u"bin/veldanox-edit.HLP"_s;
    QTest::newRow("installed: in share") << false << true << u"share/veldanox-edit/veldanox-edit.HLP"_s;
    QTest::newRow("both: beside wins") << true << true << u"bin/veldanox-edit.HLP"_s;
    // A path comes back even when no file is there, so the caller must not take the result as
    // proof that the file exists.
    QTest::newRow("neither: the name looked for first") << false << false << u"bin/veldanox-edit.HLP"_s;
}

void tst_Application::helpDocument()
{
    QFETCH(bool, beside);
    QFETCH(bool, installed);
    QFETCH(QString, opened);
    QTemporaryDir prefix;
    QDir(prefix.path()).mkpath(u"bin"_s);
    // Both folders exist in each row, so the rows differ only in the files.
    QDir(prefix.path()).mkpath(u"share/veldanox-edit"_s);
    for (const auto& [wanted, name] : { std::pair { beside, u"bin/veldanox-edit.HLP"_s },
             std::pair { installed, u"share/veldanox-edit/veldanox-edit.HLP"_s } }) {
        // Constructing a QFile creates nothing on disk; opening it for writing does. The empty
        // file is closed at the end of each round, before the lookup below.
        QFile file(prefix.filePath(name));
        if (wanted)
            QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The executable itself is never created: HelpFileFor is given only its path, here
    // bin/veldanox-edit, and yields bin/veldanox-edit.HLP under the prefix.
    const QString helpFile = TApplication::HelpFileFor(prefix.filePath(u"bin/veldanox-edit"_s));
    QCOMPARE(TApplication::HelpDocument(helpFile), prefix.filePath(opened));
}

void tst_Application::mainIcon()
{
    // Rendered from the SVG by the build and compiled in under the resource name the platform loads.
    TApplication::SetMainIcon();
    const QIcon icon = QApplication::windowIcon();
    QVERIFY(!icon.isNull());
    // The sizes a window manager shows, no larger: every size goes to it with every window.
    const QList<QSize> sizes { QSize(16, 16), QSize(32, 32), QSize(48, 48), QSize(64, 64) };
    // The lists must match in order and length, so an extra size fails as well as a missing one.
    QCOMPARE(icon.availableSizes(), sizes);
#ifdef Q_OS_LINUX
    // Loading it never opened the MIME database, which Qt maps once it reads it, nor loaded the
    // image plugins installed, which a reader left to detect the format asks one by one.
    QFile maps(u"/proc/self/maps"_s);
    // This lists the files mapped into the whole process, not just those SetMainIcon touched. A
    // plugin loaded by an earlier test and still mapped would fail this one too.
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    QVERIFY2(!mapped.contains("/mime/mime.cache"), "the MIME database was read");
    QVERIFY2(!mapped.contains("/imageformats/"), "an image plugin was loaded");
#endif
}

// The flags go in, press is the button the test clicks, and the other three columns are what must
// come out. Enumerators are cast because a fetched value must have exactly its column's type.
void tst_Application::messageBox_data()
{
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<int>("press");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("answer");

    const int yesNo = QMessageBox::Yes | QMessageBox::No;
    QTest::newRow("information ok") << unsigned(MB_ICONINFORMATION) << int(QMessageBox::Ok)
                                    << int(QMessageBox::Information) << int(QMessageBox::Ok) << int(IDOK);
    QTest::newRow("error ok") << unsigned(MB_ICONERROR) << int(QMessageBox::Ok) << int(QMessageBox::Critical)
                              << int(QMessageBox::Ok) << int(IDOK);
    QTest::newRow("question yes") << unsigned(MB_ICONQUESTION | MB_YESNO) << int(QMessageBox::Yes)
                                  << int(QMessageBox::Question) << yesNo << int(IDYES);
    QTest::newRow("question no") << unsigned(MB_ICONQUESTION | MB_YESNO) << int(QMessageBox::No)
                                 << int(QMessageBox::Question) << yesNo << int(IDNO);
}

void tst_Application::messageBox()
{
    QFETCH(unsigned, flags);
    QFETCH(int, press);
    QFETCH(int, icon);
    QFETCH(int, buttons);
    QFETCH(int, answer);

    // Qt's own box of that kind: the look ours keeps, its second time too (icons kept by then).
    const QMessageBox plain(QMessageBox::Icon(icon), "見出し", "本文", QMessageBox::StandardButtons(buttons));
    // Collects the box's icon and each button's icon at 16 pixels, in the order of buttons().
    // Comparing images rather than QIcon objects finds equal looks even when the icons were made
    // separately.
    const auto looks = [](const QMessageBox& box) {
        QList<QImage> images { box.iconPixmap().toImage() };
        for (QAbstractButton* button : box.buttons())
            images << button->icon().pixmap(16).toImage();
        return images;
    };
    for (int time = 1; time <= 2; ++time) {
        // Declared inside the loop, so a second box that never appears can't pass on what the
        // first one left behind.
        SeenBox seen;
        QList<QImage> seenLooks;
        // Registered before MessageBox is called, since that call blocks until the button is
        // clicked. The callback reads the text and looks first, because the click closes the box.
        whenModal([&](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                seen = SeenBox::Of(*box);
                seenLooks = looks(*box);
                box->button(QMessageBox::StandardButton(press))->click();
            }
        });
        QCOMPARE(Application->MessageBox("本文", "見出し", flags), answer);
        QCOMPARE(seen.text, QString("本文"));
        QCOMPARE(seen.caption, QString("見出し"));
        QCOMPARE(int(seen.icon), icon);
        QCOMPARE(seen.buttons, buttons);
        QVERIFY2(seenLooks == looks(plain), qPrintable(QString("box %1").arg(time)));
    }
}

void tst_Application::showException_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");

    // The added period is the ASCII one, even after a Japanese sentence.
    QTest::newRow("a period is added")
        << u"'' は有効な整数値ではありません"_s << u"'' は有効な整数値ではありません."_s;
    QTest::newRow("no second period") << u"Stream read error."_s << u"Stream read error."_s;
}

void tst_Application::showException()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);

    SeenBox seen;
    // The box's details are written through this pointer while the box is open, so seen has to
    // outlive the call that shows it.
    answerBox(&seen);
    try {
        throw EConvertError(message.toStdString());
    } catch (...) {
        // HandleException takes no argument, so it is called inside the catch block, where the
        // thrown exception is still the current one.
        Application->HandleException();
    }
    QCOMPARE(seen.text, shown);
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.caption, Application->Title());
    QCOMPARE(seen.buttons, int(QMessageBox::Ok));
}

void tst_Application::showMessageIsPlain()
{
    SeenBox seen;
    answerBox(&seen);
    ShowMessage("すでに起動しています");
    QCOMPARE(seen.text, QString("すでに起動しています"));
    // This is what sets the notice apart from the other boxes: no icon, though caption and button
    // are the same as for an exception.
    QCOMPARE(seen.icon, QMessageBox::NoIcon);
    QCOMPARE(seen.caption, Application->Title());
    QCOMPARE(seen.buttons, int(QMessageBox::Ok));
}

// The number selects the call that opens the box: 0 for MessageBox, 1 for ShowException, 2 for
// ShowMessage.
void tst_Application::boxTextIsStatic_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("message box") << 0;
    QTest::newRow("error display") << 1;
    QTest::newRow("plain notice") << 2;
}

// A box's text shows as it is, a file name with markup in it too, and is nothing to select or to
// reach with Tab: only the buttons (and a cause) take the focus.
void tst_Application::boxTextIsStatic()
{
    QFETCH(int, kind);
    // Holds tags and an entity, which a label left to detect the format itself would take for rich
    // text.
    const QString text = u"<b>data1.dat</b> &amp; <a href=\"x\">x</a>"_s;
    // The starting values all differ from the expected ones, so the comparisons at the end fail if
    // the box or its label was never found.
    int format = -1;
    int interaction = -1;
    Qt::FocusPolicy focus = Qt::StrongFocus;
    whenModal([&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            // Qt gives the text label of its message box this object name; there is no public
            // accessor for the label.
            if (const auto* label = box->findChild<QLabel*>(u"qt_msgbox_label"_s)) {
                format = label->textFormat();
                interaction = label->textInteractionFlags().toInt();
                focus = label->focusPolicy();
            }
            // Clicked whether or not the label was found, so that the blocked call returns and the
            // test can report.
            box->button(QMessageBox::Ok)->click();
        }
    });
    if (kind == 0)
        Application->MessageBox(text, u"見出し"_s, MB_ICONINFORMATION);
    else if (kind == 1)
        Application->ShowException(std::runtime_error(text.toStdString()));
    else
        ShowMessage(text);
    QCOMPARE(format, int(Qt::PlainText));
    QCOMPARE(interaction, int(Qt::NoTextInteraction));
    QCOMPARE(focus, Qt::NoFocus);
}

void tst_Application::trim_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");

    QTest::newRow("trailing blanks") << u"7  "_s << u"7"_s;
    QTest::newRow("leading blank") << u" 42"_s << u"42"_s;
    QTest::newRow("inner blank kept") << u"4 2"_s << u"4 2"_s;
    // Tab, carriage return, line feed and code 1 all lie at or below 32 and go the same way as
    // blanks, from either end.
    QTest::newRow("control characters") << u"\t\r\n1\x01"_s << u"1"_s;
    QTest::newRow("only blanks") << u"   "_s << u""_s;
    // Only codes up to 32 are trimmed; an ideographic space is text.
    QTest::newRow("ideographic space kept") << u"\u30001"_s << u"\u30001"_s;
}

void tst_Application::trim()
{
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    QCOMPARE(Trim(text), trimmed);
    // The overload for bytes must agree. In UTF-8 the ideographic space is E3 80 80: compared as
    // signed chars these bytes would be negative, count as below 32 and be trimmed. The temporary
    // std::string lives until the end of the full expression, so the view stays valid while the
    // result is copied.
    QCOMPARE(QString::fromStdString(std::string(Trim(std::string_view(text.toStdString())))), trimmed);
}

void tst_Application::strToInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");

    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("leading zeros") << "007" << 7;
    QTest::newRow("three digits") << "999" << 999;
    QTest::newRow("minus") << "-5" << -5;
    QTest::newRow("plus") << "+5" << 5;
    QTest::newRow("largest") << "2147483647" << 2147483647;
    // Written as a long long because 2147483648 doesn't fit an int before the minus sign is
    // applied.
    QTest::newRow("smallest") << "-2147483648" << int(-2147483648LL);
}

void tst_Application::strToInt()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(StrToInt(text), value);
}

// Blanks are errors here, at the ends too: "42 " is refused, although Trim would turn it into
// "42". The two range rows lie one past the limits that strToInt accepts.
void tst_Application::strToIntErrors_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << "";
    QTest::newRow("blank between digits") << "4 2";
    QTest::newRow("trailing blank") << "42 ";
    QTest::newRow("leading blank") << " 42";
    QTest::newRow("sign only") << "-";
    QTest::newRow("double sign") << "+-1";
    QTest::newRow("letters") << "1a";
    QTest::newRow("hex") << "0x1F";
    QTest::newRow("too large") << "2147483648";
    QTest::newRow("too small") << "-2147483649";
    QTest::newRow("full-width digits") << "４２";
}

void tst_Application::strToIntErrors()
{
    QFETCH(QString, text);
    try {
        StrToInt(text);
        // Reached only if StrToInt returned a value; a throw leaves the block on the line before.
        QFAIL("no EConvertError");
    } catch (const EConvertError& error) {
        // The message has to quote the refused text, so the user can see which input was meant.
        QVERIFY(QString::fromUtf8(error.what()).contains(text));
    }
}

// Supplies a main with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_Application)
#include "tst_application.moc"
