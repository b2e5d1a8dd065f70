#include "forms/aboutman.h"

TfrmAboutMan* frmAboutMan = nullptr;

TfrmAboutMan::TfrmAboutMan(QWidget* owner)
    : QDialog(owner)
{
    setWindowTitle(QStringLiteral("About..."));
}
