#include "platform/open_dialog.h"

#include "platform/save_places.h"

#include <QFileDialog>
#include <QUrl>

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
    // Qt's own places (the computer, the home folder), then the Proton and Wine prefixes, where a
    // save lies deep below hidden folders. Set anew each time: Qt would bring back those it saved.
    QList<QUrl> places { QUrl(QStringLiteral("file:")), QUrl::fromLocalFile(QDir::homePath()) };
    for (const QString& folder : SavePlaces(QDir::homePath()))
        places.append(QUrl::fromLocalFile(folder));
    dialog.setSidebarUrls(places);
    if (!lastFolder_.isEmpty())
        dialog.setDirectory(lastFolder_);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    Choose(dialog.selectedFiles().constFirst());
    return true;
}

void TOpenDialog::Choose(const QString& path)
{
    FileName = QDir::toNativeSeparators(path);
    lastFolder_ = QFileInfo(path).absolutePath();
}
