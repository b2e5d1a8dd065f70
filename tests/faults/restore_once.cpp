// One restore from a backup as a player would make it, for the fault suite to run in a process of
// its own (where a fault shim or a SIGKILL cannot harm the suite):
//
//   restore_once SAVE BACKUP   File > バックアップから戻す on SAVE; in the list, the row of BACKUP is
//                              chosen by keys and Return pressed
//
// Once every row's 内容 has its answer, each row is printed on standard output as
// "row: NAME\tCONTENT". A question is answered with Yes, every other message box with OK, and the
// text of each printed as "box: TEXT".
#include "app/application.h"
#include "forms/restore.h"
#include "forms/unit8.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    TApplication application;
    Application = &application;
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: restore_once SAVE BACKUP\n");
        return 2;
    }
    const QString backup = QFileInfo(args[1]).fileName();

    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal->property("answered").toBool())
            return;
        auto* dialog = qobject_cast<TfrmRestore*>(modal);
        if (dialog && !dialog->Compared())
            return;
        modal->setProperty("answered", true);
        if (dialog) {
            for (int i = 0; i < dialog->ListView1->topLevelItemCount(); ++i) {
                const QTreeWidgetItem* row = dialog->ListView1->topLevelItem(i);
                std::printf("row: %s\t%s\n", qUtf8Printable(row->text(3)), qUtf8Printable(row->text(2)));
            }
            std::fflush(stdout);
            // Out of this handler, so that the boxes of the restore are answered here too.
            QTimer::singleShot(0, dialog, [dialog, backup] {
                const QList<QTreeWidgetItem*> rows
                    = dialog->ListView1->findItems(backup, Qt::MatchExactly, 3);
                if (rows.size() != 1) {
                    std::fprintf(stderr, "restore_once: %s is not listed\n", qUtf8Printable(backup));
                    dialog->reject();
                    return;
                }
                while (dialog->ListView1->currentItem() != rows[0])
                    QTest::keyClick(dialog->ListView1, Qt::Key_Down);
                QTest::keyClick(dialog->ListView1, Qt::Key_Return);
            });
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            // One line per box: the cause follows on the same line.
            std::printf("box: %s\n", qUtf8Printable(box->text().replace(u'\n', u' ')));
            std::fflush(stdout);
            (box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes) : box->button(QMessageBox::Ok))
                ->click();
        }
    });
    answer.start(5);

    TForm8 form;
    form.show();
    form.OpenDialog1.FileName = args[0];
    form.RestoreR1->trigger();
    form.close();
    return 0;
}
