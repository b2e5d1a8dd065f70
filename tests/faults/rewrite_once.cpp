// One start of the main window as a player would make it, for the fault suite to run in a process
// of its own (where a fault shim or a SIGKILL cannot harm the suite):
//
//   rewrite_once SAVE HP MAXHP MAXHP_NEW [COMMAND]   a rewrite run; at the first candidate COMMAND
//                                                    runs (sh -c) while the dialog is open, then
//                                                    MaxHp becomes MAXHP_NEW and 変更 is pressed
//   rewrite_once --close                             the main window opened and closed again
//
// EARLIER_SAVE, with EARLIER_HP and EARLIER_MAX_HP, narrows the run with that earlier save.
//
// Every message box is answered with OK and its text printed on standard output as "box: TEXT",
// followed by "details: DETAILS" when it has a detailed text.
#include "app/application.h"
#include "app/translation.h"
#include "forms/unit8.h"
#include "forms/unit9.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    TApplication application;
    Application = &application;
    InstallPlatformTranslation();
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1 && args.size() != 4 && args.size() != 5) {
        std::fprintf(stderr, "usage: rewrite_once SAVE HP MAXHP MAXHP_NEW [COMMAND] | --close\n");
        return 2;
    }

    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal->property("answered").toBool())
            return;
        modal->setProperty("answered", true);
        if (auto* dialog = qobject_cast<TForm9*>(modal)) {
            if (args.size() == 5
                && QProcess::execute(QStringLiteral("sh"), { QStringLiteral("-c"), args[4] }) != 0)
                std::fprintf(stderr, "rewrite_once: the command failed: %s\n", qUtf8Printable(args[4]));
            dialog->Fields()[1]->SetText(args[3]);
            dialog->Button1->click();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            std::printf("box: %s\n", qUtf8Printable(box->text()));
            if (!box->detailedText().isEmpty())
                std::printf("details: %s\n", qUtf8Printable(box->detailedText()));
            std::fflush(stdout);
            box->button(QMessageBox::Ok)->click();
        }
    });
    answer.start(5);

    TForm8 form;
    form.show();
    if (args[0] != QStringLiteral("--close")) {
        form.OpenDialog1.FileName = args[0];
        form.MaskEdit1->SetText(args[1]);
        form.MaskEdit2->SetText(args[2]);
        if (qEnvironmentVariableIsSet("EARLIER_SAVE"))
            form.Earlier = EarlierChoice { qEnvironmentVariable("EARLIER_SAVE"),
                qEnvironmentVariableIntValue("EARLIER_HP"), qEnvironmentVariableIntValue("EARLIER_MAX_HP") };
        form.Button1->click();
    }
    form.close();
    return 0;
}
