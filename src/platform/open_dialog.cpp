#include "platform/open_dialog.h"

#include <QFileDialog>

bool TOpenDialog::Execute(QWidget* owner)
{
    QFileDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    // Qt's own dialog everywhere, so it behaves the same on every desktop and can be driven by tests.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The entry reads as its label alone, without the pattern Qt would add in brackets.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    const qsizetype bar = Filter.indexOf(u'|');
    if (bar >= 0)
        dialog.setNameFilter(Filter.left(bar) + QStringLiteral(" (") + Filter.mid(bar + 1) + u')');
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    FileName = QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
    return true;
}
