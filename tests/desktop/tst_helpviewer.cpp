/*
 * Opens the real help viewer on files made for the occasion, clicks its links, asks for its
 * pictures and looks at what comes up. For each data row init() builds a fresh temporary tree: the
 * help document and its neighbours in help/, and around them files that the viewer must refuse.
 * open() shows the document and hands back the browser inside the window, and viewer_ keeps that
 * window until cleanup() deletes it. The data functions run before init(), so they cannot name
 * paths in the row's folder.
 */
#include "desktop/help_viewer.h"
#include "widget_suite.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#ifndef Q_OS_WIN
#    include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

// The help viewer shows the help document and what lies in its folder: a real viewer on real files.
class tst_HelpViewer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void links_data();
    void links();
    void pictures_data();
    void pictures();
    void documentThatCannotBeShown_data();
    void documentThatCannotBeShown();

private:
    // A check that fails in here leaves only this helper: the caller goes on, with the test
    // already marked as failed.
    void write(const QString& name, const QByteArray& bytes);
    QTextBrowser* open();

    // Replaced by each init(), which removes the tree of the row before.
    std::unique_ptr<QTemporaryDir> dir_;
    // init() moves the process into the temporary tree; this is the way back.
    QString cwd_;
    // Null until open() finds the window, and null again if the window is deleted elsewhere, so
    // the delete in cleanup() needs no check.
    QPointer<QWidget> viewer_;
};

void tst_HelpViewer::initTestCase()
{
    QVERIFY(initWidgetSuite());
    cwd_ = QDir::currentPath();
}

void tst_HelpViewer::write(const QString& name, const QByteArray& bytes)
{
    const QString path = dir_->filePath(name);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
}

void tst_HelpViewer::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // A picture that really decodes: one that does not load was refused, not broken.
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    // help2/ shares the folder's name as its start, and lies outside it all the same.
    for (const QString& name : { u"help/pic.png"_s, u"secret.png"_s, u"cwd/cwd.png"_s, u"help2/pic.png"_s }) {
        // QImage::save makes no folders.
        QVERIFY(QDir().mkpath(QFileInfo(dir_->filePath(name)).absolutePath()));
        QVERIFY(red.save(dir_->filePath(name)));
    }
    write(u"help/page2.html"_s, "<html><body><p>second page</p></body></html>");
    write(u"outside.html"_s, "<html><body><p>outside page</p></body></html>");
    write(u"help2/page.html"_s, "<html><body><p>outside page</p></body></html>");
#ifndef Q_OS_WIN // where QFile::link makes a shortcut, not a link
    QVERIFY(QFile::link(dir_->filePath(u"outside.html"_s), dir_->filePath(u"help/link.html"_s)));
    // Nothing would ever write to them: an open that waits never comes back.
    QVERIFY(::mkfifo(QFile::encodeName(dir_->filePath(u"help/fifo.html"_s)).constData(), 0600) == 0);
    QVERIFY(::mkfifo(QFile::encodeName(dir_->filePath(u"help/fifo.png"_s)).constData(), 0600) == 0);
#endif
    // Encoded, so that a path with spaces or other odd characters still makes a valid href.
    const QByteArray outside = QUrl::fromLocalFile(dir_->filePath(u"outside.html"_s)).toEncoded();
    const QByteArray secret = QUrl::fromLocalFile(dir_->filePath(u"secret.png"_s)).toEncoded();
    // The title and the word "inside" are what links() looks for to tell that this document is
    // still the one shown.
    QByteArray html = "<html><head><title>手引き</title></head><body>"
                      "<p><a href=\"page2.html\">inside</a></p>"
                      "<p><a href=\"../outside.html\">up</a></p>"
                      "<p><a href=\""
        + outside
        + "\">absolute</a></p>"
          "<p><a href=\"link.html\">symlink</a></p>"
          "<p><a href=\"../help2/page.html\">sibling</a></p>"
          "<p><a href=\"fifo.html\">fifo</a></p>"
          "<p><a href=\"http://example.invalid/\">web</a></p>"
          "<p><a href=\"#context-2\">anchor</a></p>"
          "<p>"
        + "<img src=\"pic.png\"><img src=\"../secret.png\"><img src=\"" + secret
        + "\"><img src=\"cwd.png\"></p>";
    // Pushes the heading far below the first screenful, so that reaching the anchor has to move
    // the scroll bar. The filler after it leaves room to scroll the heading up.
    for (int i = 0; i < 200; ++i)
        html += "<p>filler</p>";
    html += "<h1><a name=\"context-2\"></a>second part</h1>";
    for (int i = 0; i < 200; ++i)
        html += "<p>filler</p>";
    write(u"help/veldanox-edit.HLP"_s, html + "</body></html>");
    // A relative picture never comes from the working folder.
    QVERIFY(QDir::setCurrent(dir_->filePath(u"cwd"_s)));
}

void tst_HelpViewer::cleanup()
{
    // Out of the temporary tree before the next init() removes it; some systems will not delete a
    // folder that is in use.
    QDir::setCurrent(cwd_);
    delete viewer_;
}

// ShowHelp tells only whether it worked, so the window is looked up by its object name among the
// top-level ones. Null if ShowHelp refused, or if the window was not found or not exposed in time;
// callers check for it.
QTextBrowser* tst_HelpViewer::open()
{
    if (!ShowHelp(dir_->filePath(u"help/veldanox-edit.HLP"_s), 1, nullptr))
        return nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == u"HelpViewer"_s)
            viewer_ = widget;
    if (!viewer_ || !QTest::qWaitForWindowExposed(viewer_))
        return nullptr;
    return viewer_->findChild<QTextBrowser*>();
}

void tst_HelpViewer::links_data()
{
    // The text must occur nowhere earlier in the document, since links() clicks the first match.
    QTest::addColumn<QString>("link"); // the link's text
    // Looked for in the text and in the window title. A refused link expects "inside", which only
    // the first document contains.
    QTest::addColumn<QString>("shown"); // in the viewer after the click
    QTest::addColumn<bool>("scrolled");

    QTest::newRow("page in the folder") << u"inside"_s << u"second page"_s << false;
    // The document stays the same here, so the title is matched and the scroll bar shows that the
    // link was followed.
    QTest::newRow("anchor in the document") << u"anchor"_s << u"手引き"_s << true;
    QTest::newRow("relative, out of the folder") << u"up"_s << u"inside"_s << false;
    QTest::newRow("file:// out of the folder") << u"absolute"_s << u"inside"_s << false;
#ifndef Q_OS_WIN
    QTest::newRow("symbolic link out of the folder") << u"symlink"_s << u"inside"_s << false;
#endif
    QTest::newRow("folder beside it, named like it") << u"sibling"_s << u"inside"_s << false;
#ifndef Q_OS_WIN
    QTest::newRow("FIFO in the folder") << u"fifo"_s << u"inside"_s << false;
#endif
    QTest::newRow("web page") << u"web"_s << u"inside"_s << false;
}

// A click on each link: followed only within the help document's folder.
void tst_HelpViewer::links()
{
    QFETCH(QString, link);
    QFETCH(QString, shown);
    QFETCH(bool, scrolled);

    QTextBrowser* browser = open();
    QVERIFY(browser);
    QTextCursor at = browser->document()->find(link);
    QVERIFY(!at.isNull());
    // The middle of the link's text, clear of its edges: a link from 10 to 16 is clicked at 13.
    // Setting the position also drops the selection, so cursorRect() gives one spot, in the
    // viewport's coordinates.
    at.setPosition((at.selectionStart() + at.selectionEnd()) / 2);
    const QPoint point = browser->cursorRect(at).center();
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, point);
    QTRY_VERIFY2(browser->toPlainText().contains(shown) || viewer_->windowTitle().contains(shown),
        qPrintable(browser->toPlainText().left(80)));
    // For a refused link the condition above held before the click. The pause gives a page wrongly
    // followed the time to appear before the next check.
    QTest::qWait(50);
    QVERIFY2(
        !browser->toPlainText().contains(u"outside page"_s), qPrintable(browser->toPlainText().left(80)));
    if (scrolled)
        QTRY_VERIFY(browser->verticalScrollBar()->value() > 0);
    else
        QCOMPARE(browser->verticalScrollBar()->value(), 0);
}

void tst_HelpViewer::pictures_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("loaded");

    QTest::newRow("beside the document") << u"pic.png"_s << true;
    QTest::newRow("relative, out of the folder") << u"../secret.png"_s << false;
    QTest::newRow("file:// out of the folder") << u"@secret"_s << false;
    QTest::newRow("only in the working folder") << u"cwd.png"_s << false;
    QTest::newRow("folder beside it, named like it") << u"../help2/pic.png"_s << false;
#ifndef Q_OS_WIN
    QTest::newRow("FIFO in the folder") << u"fifo.png"_s << false;
#endif
}

// Relative pictures resolve against the document's folder, and come from nowhere else.
void tst_HelpViewer::pictures()
{
    QFETCH(QString, source);
    QFETCH(bool, loaded);

    QTextBrowser* browser = open();
    QVERIFY(browser);
    const QUrl url
        = source == u"@secret"_s ? QUrl::fromLocalFile(dir_->filePath(u"secret.png"_s)) : QUrl(source);
    // Asks for the picture as the layout would, through the viewer's own loading. It may come back
    // as a pixmap or as an image, so both are tried.
    const QVariant resource = browser->document()->resource(QTextDocument::ImageResource, url);
    const bool image
        = !qvariant_cast<QPixmap>(resource).isNull() || !qvariant_cast<QImage>(resource).isNull();
    QCOMPARE(image, loaded);
}

void tst_HelpViewer::documentThatCannotBeShown_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << u"missing"_s;
    QTest::newRow("a folder") << u"folder"_s;
#ifndef Q_OS_WIN
    // Nothing would ever write to it: an open that waits never comes back.
    QTest::newRow("a FIFO") << u"fifo"_s;
    // Opens at once, but has no end to read to.
    QTest::newRow("a link to /dev/zero") << u"zero"_s;
#endif
}

// No viewer, and the caller says so; never a wait or a read without end.
void tst_HelpViewer::documentThatCannotBeShown()
{
    QFETCH(QString, kind);
    // init() puts nothing in odd/, so "missing" needs no step of its own below; the other kinds
    // put something unfit under the document's usual name.
    const QString path = dir_->filePath(u"odd/veldanox-edit.HLP"_s);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    if (kind == u"folder"_s)
        QVERIFY(QDir().mkpath(path));
#ifndef Q_OS_WIN
    if (kind == u"fifo"_s)
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    if (kind == u"zero"_s)
        QVERIFY(QFile::link(u"/dev/zero"_s, path));
#endif
    QVERIFY(!ShowHelp(path, 1, nullptr));
    for (QWidget* widget : QApplication::topLevelWidgets())
        QVERIFY(widget->objectName() != u"HelpViewer"_s || !widget->isVisible());
}

QTEST_MAIN(tst_HelpViewer)
#include "tst_helpviewer.moc"
