/*
 * Checks two text functions by table: EscapeControls, which turns invisible or direction-changing
 * characters into visible escapes, and ExceptionText, which turns a caught exception into a
 * message. Qt Test runs each private slot once per row of the slot with the same name plus _data.
 * The columns are fetched by name and type, so both halves of a pair must agree on them.
 */
#include "save/shown_text.h"

#include <QTest>
#include <new>
#include <stdexcept>

using namespace Qt::StringLiterals;

// What a message shows of a file's name or a cause: on one line, in the order it is stored,
// nothing dropped.
class tst_ShownText : public QObject {
    Q_OBJECT

private slots:
    void escaped_data();
    void escaped();
    void exceptionText_data();
    void exceptionText();
};

void tst_ShownText::escaped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << u"/home/p/ヴェルダ/data1.dat"_s << u"/home/p/ヴェルダ/data1.dat"_s;
    QTest::newRow("four-byte characters kept") << u"a😀b𠮷"_s << u"a😀b𠮷"_s;
    QTest::newRow("newline, return, tab") << u"a\nb\rc\td"_s << u"a\\nb\\rc\\td"_s;
    // The literal is split because a hex escape takes every hex digit after it: \x01 followed
    // directly by b would be read as \x01b.
    QTest::newRow("other controls") << u"a\x01"
                                       u"b\x7f"
                                       u"c\u0085"_s
                                    << u"a\\x01b\\x7fc\\x85"_s;
    QTest::newRow("line and paragraph separators") << u"a\u2028b\u2029"_s << u"a\\u2028b\\u2029"_s;
    QTest::newRow("right-to-left override") << u"save\u202Etad.exe"_s << u"save\\u202etad.exe"_s;
    QTest::newRow("bidi isolates") << u"\u2066a\u2067b\u2068c\u2069"_s
                                   << u"\\u2066a\\u2067b\\u2068c\\u2069"_s;
    QTest::newRow("zero width space") << u"a\u200Bb"_s << u"a\\u200bb"_s;
    QTest::newRow("byte order mark first") << u"\uFEFFdata1.dat"_s << u"\\ufeffdata1.dat"_s;
    QTest::newRow("byte order mark inside") << u"data\uFEFF1.dat"_s << u"data\\ufeff1.dat"_s;
    QTest::newRow("soft hyphen") << u"a\u00ADb"_s << u"a\\xadb"_s;
    // QString holds this character as two surrogates, yet one escape with the whole code point is
    // expected, not one for each half.
    QTest::newRow("format character beyond the first plane") << u"a\U000E0001b"_s << u"a\\ue0001b"_s;
    QTest::newRow("lone surrogate") << u"a"_s + QChar(0xD800) + u"b"_s << u"a\\ud800b"_s;
}

void tst_ShownText::escaped()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(EscapeControls(text), shown);
}

void tst_ShownText::exceptionText_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("out of memory") << 0 << u"メモリが足りません"_s;
    QTest::newRow("array too large") << 1 << u"メモリが足りません"_s;
    QTest::newRow("any other") << 2 << u"ファイルが壊れています"_s;
}

void tst_ShownText::exceptionText()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    try {
        if (kind == 0)
            throw std::bad_alloc();
        // std::bad_array_new_length derives from std::bad_alloc, so both rows expect the same
        // text.
        if (kind == 1)
            throw std::bad_array_new_length();
        throw std::runtime_error("ファイルが壊れています");
    } catch (const std::exception& e) {
        QCOMPARE(ExceptionText(e), text);
    }
}

QTEST_GUILESS_MAIN(tst_ShownText)
#include "tst_showntext.moc"
