/*
 * Checks that Qt's own texts, dates and sizes come out in Japanese while the system locale is
 * English. The open dialog is shown twice during setup, and its texts and table cells are stored
 * in two maps; the dialog tests then only look up entries. Message box buttons and the field's
 * context menu are read live in their own tests. The locale is set in main before the application
 * exists, and the state before the translation is recorded first, so a later test can compare
 * against it.
 */
#include "app/application.h"
#include "app/translation.h"
#include "desktop/open_dialog.h"
#include "modal.h"
#include "widget_suite.h"
#include "widgets/mask_edit.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <clocale>

using namespace Qt::StringLiterals;

// Qt's own texts read Japanese in an English locale: the translation does not follow the locale.
class tst_Translation : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void openDialog_data();
    void openDialog();
    void openDialogColumns_data();
    void openDialogColumns();
    void cLibraryKeepsTheSystemsLocale();
    void messageBoxButtons_data();
    void messageBoxButtons();
    void fieldContextMenu();

private:
    // Keyed by "title", the object names of the three labels, "filter 0" and upwards, "open" and
    // "cancel".
    QMap<QString, QString> openDialogTexts;
    // The open dialog's details view: the cells of each row, by the name in the first column.
    QMap<QString, QStringList> openDialogRows;
    // A member and not a local of the setup, because openDialogColumns_data reads the files' dates
    // from it later.
    QTemporaryDir folder;
    // The system's locale, Qt's and the C library's, before the translation is installed.
    QString systemLocale;
    QString cLocale;
};

void tst_Translation::initTestCase()
{
    QVERIFY(initWidgetSuite());
    // Both locales are read before the translation is installed. Passing null to setlocale only
    // queries, and the result is copied at once because a later call may overwrite the C library's
    // buffer.
    systemLocale = QLocale::system().name();
    cLocale = QString::fromLatin1(std::setlocale(LC_ALL, nullptr));
    // Starts Qt's default locale off as English, so that any Japanese seen later must come from
    // the installation below.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY(InstallPlatformTranslation());
    QVERIFY(InstallPlatformTranslation()); // a second call changes nothing

    // The dialog as the Open command shows it, read once for every row below.
    TOpenDialog open;
    // The part before the bar is the name the user sees, the part after it the pattern.
    open.Filter = QStringLiteral("セーブデータ（Data*.dat）|data*.dat");
    whenModal([this](QWidget* modal) {
        // The children looked up by name below belong to Qt's own file dialog; a native one of the
        // platform wouldn't have them.
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        openDialogTexts["title"] = dialog->windowTitle();
        for (const char* label : { "lookInLabel", "fileNameLabel", "fileTypeLabel" })
            openDialogTexts[label] = dialog->findChild<QLabel*>(label)->text();
        auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
        // Stores as many entries as there are, so an unwanted second one would turn up as "filter
        // 1".
        for (int i = 0; i < types->count(); ++i)
            openDialogTexts["filter " + QString::number(i)] = types->itemText(i);
        auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
        openDialogTexts["open"] = buttons->button(QDialogButtonBox::Open)->text();
        openDialogTexts["cancel"] = buttons->button(QDialogButtonBox::Cancel)->text();
        dialog->reject();
    });
    QVERIFY(!open.Execute(nullptr));

    // A folder, a save and a file of no known type, in the details view.
    QVERIFY(folder.isValid());
    QVERIFY(QDir(folder.path()).mkdir("saves"));
    for (const auto& [name, size] : { std::pair { "data1.dat", 2048 }, std::pair { "notes.xyzq", 10 } }) {
        // Closed at the end of each round, so the full size is on disk before the dialog lists the
        // folder.
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, '\0'));
    }
    // The earlier pattern lets only data*.dat through, and the listing must hold notes.xyzq too.
    open.Filter.clear();
    open.Choose(folder.filePath("data1.dat"));
    whenModal([this](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        dialog->setViewMode(QFileDialog::Detail);
        auto* view = dialog->findChild<QTreeView*>("treeView");
        QVERIFY(view && view->model());
        const QAbstractItemModel* model = view->model();
        // Qt's file system model reads the folder in the background, so the rows arrive after the
        // dialog opens. The macro keeps processing events until there are three or the time runs
        // out.
        QTRY_COMPARE(model->rowCount(view->rootIndex()), 3);
        for (int row = 0; row < 3; ++row) {
            QStringList cells;
            for (int column = 0; column < model->columnCount(view->rootIndex()); ++column)
                cells << model->index(row, column, view->rootIndex()).data().toString();
            // Filed under the name in the first column, so the view's sort order doesn't matter to
            // the tests.
            openDialogRows[cells.constFirst()] = cells;
        }
        // The column titles share the map under "header", a name that none of the three entries
        // has.
        for (int column = 0; column < model->columnCount(view->rootIndex()); ++column)
            openDialogRows["header"] << model->headerData(column, Qt::Horizontal).toString();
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
    // A key that was never stored yields an empty string, so this row passes exactly when there is
    // no second entry or its text is empty.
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

// Dates, sizes and type names as a Japanese desktop shows them, under an English system locale.
void tst_Translation::openDialogColumns_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");

    // Expected values are built from an explicit Japanese locale and not from the default one,
    // which would agree with the dialog even if both were English.
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    const auto modified = [this, japanese](const char* name) {
        return japanese.toString(QFileInfo(folder.filePath(name)).lastModified(), QLocale::ShortFormat);
    };
    QTest::newRow("header: name") << u"header"_s << 0 << u"名前"_s;
    QTest::newRow("header: type") << u"header"_s << 2 << u"タイプ"_s;
    QTest::newRow("folder: no size") << u"saves"_s << 1 << QString();
    QTest::newRow("folder: type") << u"saves"_s << 2 << u"フォルダ"_s;
    QTest::newRow("folder: date") << u"saves"_s << 3 << modified("saves");
    QTest::newRow("save: size") << u"data1.dat"_s << 1 << japanese.formattedDataSize(2048);
    QTest::newRow("save: date") << u"data1.dat"_s << 3 << modified("data1.dat");
    QTest::newRow("unknown type") << u"notes.xyzq"_s << 2 << u"不明"_s;
}

void tst_Translation::openDialogColumns()
{
    QFETCH(QString, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    // On a missing row the failure message lists the names that were found.
    QVERIFY2(openDialogRows.contains(row), qPrintable(openDialogRows.keys().join(u", ")));
    // An empty expectation is compared exactly, since contains() is true of any cell when given an
    // empty string. The others need only occur in the cell.
    const QString cell = openDialogRows.value(row).value(column);
    // Windows names a folder a file folder (ファイル フォルダー).
    if (text.isEmpty())
        QCOMPARE(cell, text);
    else
        QVERIFY2(cell.contains(text), qPrintable(cell));
}

// The program's own locale is Qt's alone: the system's stays, for Qt and the C library.
void tst_Translation::cLibraryKeepsTheSystemsLocale()
{
    QCOMPARE(QLocale::system().name(), systemLocale);
    QCOMPARE(QString::fromLatin1(std::setlocale(LC_ALL, nullptr)), cLocale);
    // Setup made the default English, so Japanese here shows that InstallPlatformTranslation
    // replaced it.
    QCOMPARE(QLocale().language(), QLocale::Japanese);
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
        // Any button would do: the click only closes the box so that MessageBox returns, and its
        // answer isn't used.
        box->buttons().constFirst()->click();
    });
    Application->MessageBox(QStringLiteral("作業を終了しますか？"), QStringLiteral("終了"), flags);
    // Button order depends on the platform's layout, so both lists are sorted first. QFETCH made a
    // local copy, and the row's own data stays as it was.
    shown.sort();
    buttons.sort();
    QCOMPARE(shown, buttons);
}

void tst_Translation::fieldContextMenu()
{
    TMaskEdit field;
    // The caller owns this menu, whose parent is the field. Declared after the field, it is
    // destroyed before it and so isn't deleted twice.
    const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList items;
    // Separators are left out, and the shortcut that follows the tab in an entry's text is cut
    // off.
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            items << action->text().section(u'\t', 0, 0);
    const QStringList expected { "元に戻す(&U)", "やり直す(&R)", "切り取り(&T)", "コピー(&C)", "貼り付け(&P)",
        "削除", "すべてを選択" };
    QCOMPARE(items, expected);
}

// An English system locale where the environment sets it (not on Windows), whatever the machine's:
// the program's own must not follow it.
int main(int argc, char* argv[])
{
    // Must come before the QApplication, whose constructor takes the locale from the environment.
    // QTEST_MAIN would leave no place for it, hence a main of its own. LC_ALL overrides LANG and
    // the single LC_ variables.
    qputenv("LC_ALL", "en_US.UTF-8");
    QApplication app(argc, argv);
    tst_Translation suite;
    return QTest::qExec(&suite, argc, argv);
}
#include "tst_translation.moc"
