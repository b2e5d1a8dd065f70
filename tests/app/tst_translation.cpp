#include "app/application.h"
#include "app/translation.h"
#include "desktop/open_dialog.h"
#include "modal.h"
#include "widget_suite.h"
#include "widgets/mask_edit.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

// Qt's own texts read Japanese in an English locale: the translation does not follow the locale.
class tst_Translation : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void openDialog_data();
    void openDialog();
    void messageBoxButtons_data();
    void messageBoxButtons();
    void fieldContextMenu();

private:
    QMap<QString, QString> openDialogTexts;
};

void tst_Translation::initTestCase()
{
    QVERIFY(initWidgetSuite());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY(InstallPlatformTranslation());
    QVERIFY(InstallPlatformTranslation()); // a second call changes nothing

    // The dialog as the Open command shows it, read once for every row below.
    TOpenDialog open;
    open.Filter = QStringLiteral("セーブデータ（Data*.dat）|data*.dat");
    whenModal([this](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        openDialogTexts["title"] = dialog->windowTitle();
        for (const char* label : { "lookInLabel", "fileNameLabel", "fileTypeLabel" })
            openDialogTexts[label] = dialog->findChild<QLabel*>(label)->text();
        auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
        for (int i = 0; i < types->count(); ++i)
            openDialogTexts["filter " + QString::number(i)] = types->itemText(i);
        auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
        openDialogTexts["open"] = buttons->button(QDialogButtonBox::Open)->text();
        openDialogTexts["cancel"] = buttons->button(QDialogButtonBox::Cancel)->text();
        dialog->reject();
    });
    QVERIFY(!open.Execute(nullptr));
}

void tst_Translation::openDialog_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("text");

    QTest::newRow("title of its own: none") << "title"
                                            << "開く";
    QTest::newRow("look in") << "lookInLabel"
                             << "アドレス:";
    QTest::newRow("file name") << "fileNameLabel"
                               << "ファイル名(&N):";
    QTest::newRow("files of type") << "fileTypeLabel"
                                   << "ファイルの種類:";
    QTest::newRow("the one filter entry, without Qt's pattern") << "filter 0"
                                                                << "セーブデータ（Data*.dat）";
    QTest::newRow("no second filter entry") << "filter 1"
                                            << "";
    QTest::newRow("open button") << "open"
                                 << "開く(&O)";
    QTest::newRow("cancel button") << "cancel"
                                   << "キャンセル";
}

void tst_Translation::openDialog()
{
    QFETCH(QString, part);
    QFETCH(QString, text);
    QCOMPARE(openDialogTexts.value(part), text);
}

void tst_Translation::messageBoxButtons_data()
{
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<QStringList>("buttons");

    QTest::newRow("終了 question") << unsigned(MB_ICONQUESTION | MB_YESNO)
                                   << QStringList { "はい(&Y)", "いいえ(&N)" };
    QTest::newRow("information") << unsigned(MB_ICONINFORMATION) << QStringList { "OK" };
}

void tst_Translation::messageBoxButtons()
{
    QFETCH(unsigned, flags);
    QFETCH(QStringList, buttons);

    QStringList shown;
    whenModal([&shown](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        for (QAbstractButton* button : box->buttons())
            shown << button->text();
        box->buttons().constFirst()->click();
    });
    Application->MessageBox(QStringLiteral("作業を終了しますか？"), QStringLiteral("終了"), flags);
    shown.sort();
    buttons.sort();
    QCOMPARE(shown, buttons);
}

void tst_Translation::fieldContextMenu()
{
    TMaskEdit field;
    const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList items;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            items << action->text().section(u'\t', 0, 0);
    const QStringList expected { "元に戻す(&U)", "やり直す(&R)", "切り取り(&T)", "コピー(&C)", "貼り付け(&P)",
        "削除", "すべてを選択" };
    QCOMPARE(items, expected);
}

QTEST_MAIN(tst_Translation)
#include "tst_translation.moc"
