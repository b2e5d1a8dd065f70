/*
 * Runs SystemErrorText over errno values in two tables. The first compares the whole text, since
 * those wordings are fixed. The second checks only the shape of the result, because the words
 * before the number are not pinned down here.
 */
#include "save/system_error.h"

#include <QTest>
#include <cerrno>

using namespace Qt::StringLiterals;

// The causes a player reads: Japanese for every common one, the system's text with its number
// for the rest.
class tst_SystemError : public QObject {
    Q_OBJECT

private slots:
    void japaneseText_data();
    void japaneseText();
    void otherCausesKeepTheirNumber_data();
    void otherCausesKeepTheirNumber();
};

void tst_SystemError::japaneseText_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("no space") << ENOSPC << u"ディスクの空き領域が足りません"_s;
    QTest::newRow("quota") << EDQUOT << u"ディスクの使用量の上限を超えました"_s;
    QTest::newRow("access") << EACCES << u"アクセスが許可されていません"_s;
    // EPERM shares its wording with EACCES, so the text alone does not tell the two apart.
    QTest::newRow("permission") << EPERM << u"アクセスが許可されていません"_s;
    QTest::newRow("read-only file system") << EROFS << u"読み取り専用のファイルシステムです"_s;
    QTest::newRow("name too long") << ENAMETOOLONG << u"名前が長すぎます"_s;
    QTest::newRow("a folder") << EISDIR << u"フォルダです"_s;
    QTest::newRow("input/output") << EIO << u"入出力エラーが発生しました"_s;
    QTest::newRow("busy") << EBUSY << u"他のプログラムが使用中です"_s;
    QTest::newRow("missing") << ENOENT << u"ファイルまたはフォルダがありません"_s;
    QTest::newRow("too large") << EFBIG << u"ファイルが大きすぎます"_s;
    QTest::newRow("out of memory") << ENOMEM << u"メモリが足りません"_s;
    // What a FUSE file system says once its program has gone away.
    QTest::newRow("not connected") << ENOTCONN << u"ファイルシステムとの接続が切れました"_s;
}

void tst_SystemError::japaneseText()
{
    QFETCH(int, error);
    QFETCH(QString, text);
    QCOMPARE(SystemErrorText(error), text);
}

void tst_SystemError::otherCausesKeepTheirNumber_data()
{
    QTest::addColumn<int>("error");
    QTest::newRow("no such device") << ENODEV;
    QTest::newRow("stale handle") << ESTALE;
    QTest::newRow("an unknown number") << 4095;
}

void tst_SystemError::otherCausesKeepTheirNumber()
{
    QFETCH(int, error);
    const QString shown = SystemErrorText(error);
    // The size test rules out a result that is only the suffix. For 4095 the suffix is 12
    // characters long, so the text must have at least 13. The suffix is built from the same number
    // that was passed in, so a wrong or dropped number fails too. On failure the text itself is
    // printed.
    QVERIFY2(shown.endsWith(u"（エラー番号 %1）"_s.arg(error))
            && shown.size() > u"（エラー番号 %1）"_s.arg(error).size(),
        qPrintable(shown));
}

QTEST_GUILESS_MAIN(tst_SystemError)
#include "tst_systemerror.moc"
