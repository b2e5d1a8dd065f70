#pragma once

#include <QByteArray>
#include <QString>

class QWidget;

// The open dialog of the form library: FileName changes only when the user confirms; a typed
// name of a file that does not exist is accepted. What the dialog remembers (its history, the
// folder it was left in, its view) lasts for the run and is written nowhere.
class TOpenDialog {
public:
    // "label|pattern", as the form library writes it.
    QString Filter;
    QString FileName;

    bool Execute(QWidget* owner);
    // A file chosen without the dialog (dropped onto a window), as if confirmed in it.
    void Choose(const QString& path);

    // The dialog opens in the folder of the file chosen last; empty until one is.
    QString InitialFolder() const { return lastFolder_; }

private:
    QString lastFolder_;
    // The state the last dialog of this run closed with; nothing of it outlives the run.
    QByteArray state_;
};
