// What the program's start is held against: a process that shows a window with the main window's
// widgets and fonts and does nothing else (no instance guard, no stored placement, no icon, no
// translation). scripts/bench-startup times both as whole processes up to the mapped window.
#include "desktop/fonts.h"
#include "ui_unit8.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    InstallFontSubstitutions();
    QMainWindow window;
    Ui::TForm8 form;
    form.setupUi(&window);
    SetFont(&window, PGothic, 12);
    for (QWidget* w : { static_cast<QWidget*>(form.Button1), static_cast<QWidget*>(form.Button2),
             static_cast<QWidget*>(form.GroupBox1) })
        SetFont(w, PGothic, 15, fsBold);
    SetFont(form.Label2, PGothic, 19, fsBold);
    form.StatusBar1->addWidget(new QLabel(form.StatusBar1), 1);
    window.resize(239, form.MainMenu1->sizeHint().height() + 168);
    window.show();
    return app.exec();
}
