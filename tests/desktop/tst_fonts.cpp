#include "desktop/fonts.h"
#include "forms/aboutman.h"
#include "forms/unit6.h"
#include "forms/unit8.h"
#include "forms/unit9.h"
#include "widget_suite.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRawFont>
#include <QStyle>
#include <QTest>
#include <climits>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

// The designed faces stand for a Japanese font this system has, whatever fonts it has of its own
// (Linux, Windows, Windows under Wine with only Debian's fonts): every caption of every window
// has each of its glyphs in the face its control asks for, and fits the control.
class tst_Fonts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void designedFaceIsJapanese_data();
    void designedFaceIsJapanese();
    void captionsFit_data();
    void captionsFit();
};

void tst_Fonts::initTestCase()
{
    QVERIFY(initWidgetSuite());
}

void tst_Fonts::designedFaceIsJapanese_data()
{
    QTest::addColumn<QString>("family");
    QTest::newRow("ＭＳ Ｐゴシック") << PGothic;
    QTest::newRow("ＭＳ ゴシック") << Gothic;
}

void tst_Fonts::designedFaceIsJapanese()
{
    QFETCH(QString, family);
    QFont font(family);
    font.setPixelSize(15);
    const QString resolved = QFontInfo(font).family();
    QVERIFY2(QFontDatabase::writingSystems(resolved).contains(QFontDatabase::Japanese), qPrintable(resolved));
    // Digits and Latin letters come from that face too, not from a fallback.
    const QRawFont face = QRawFont::fromFont(font);
    for (const QChar c : u"0123456789ABCabcＨＰ情報"_s)
        QVERIFY2(face.supportsCharacter(c), qPrintable(u"%1 has no %2"_s.arg(resolved, c)));
}

using WindowMaker = std::function<QWidget*(QWidget* owner)>;
Q_DECLARE_METATYPE(WindowMaker)

void tst_Fonts::captionsFit_data()
{
    QTest::addColumn<WindowMaker>("make");
    QTest::newRow("main window") << WindowMaker([](QWidget*) -> QWidget* { return new TForm8; });
    QTest::newRow("edit dialog") << WindowMaker([](QWidget* owner) -> QWidget* { return new TForm9(owner); });
    QTest::newRow("About box") << WindowMaker(
        [](QWidget* owner) -> QWidget* { return new TfrmAboutMan(owner); });
    QTest::newRow("progress window") << WindowMaker(
        [](QWidget* owner) -> QWidget* { return new TfrmProgress1(owner); });
}

void tst_Fonts::captionsFit()
{
    QFETCH(WindowMaker, make);
    QWidget owner;
    std::unique_ptr<QWidget> window(make(&owner));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    int checked = 0;
    for (QWidget* control : window->findChildren<QWidget*>()) {
        QString text;
        int room = 0;
        if (auto* label = qobject_cast<QLabel*>(control)) {
            text = label->text();
            room = label->contentsRect().width();
        } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            text = button->text();
            // The style's margin around a button's label, and its frame on either side.
            const QStyle* style = button->style();
            room = button->width() - style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button)
                - 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        } else if (auto* box = qobject_cast<QGroupBox*>(control)) {
            text = box->title();
            room = box->width() - 16;
        } else if (auto* field = qobject_cast<QLineEdit*>(control)) {
            text = u"0123456789"_s; // what the number fields show
            room = INT_MAX;
        }
        text.remove(u'&');
        if (text.trimmed().isEmpty() || !control->isVisible())
            continue;
        const QFontMetrics metrics(control->font());
        const QString face = QFontInfo(control->font()).family();
        // The face itself, not the fallbacks Qt would draw a missing glyph from.
        const QRawFont raw = QRawFont::fromFont(control->font());
        for (const QChar c : text)
            QVERIFY2(c.isSpace() || raw.supportsCharacter(c),
                qPrintable(u"%1 \"%2\": %3 has no %4"_s.arg(control->objectName(), text, face, c)));
        const int width = metrics.horizontalAdvance(text);
        QVERIFY2(width <= room,
            qPrintable(u"%1 \"%2\" is %3 px wide in %4, the control has room for %5"_s.arg(
                control->objectName(), text, QString::number(width), face, QString::number(room))));
        ++checked;
    }
    QVERIFY(checked > 0);
}

QTEST_MAIN(tst_Fonts)
#include "tst_fonts.moc"
