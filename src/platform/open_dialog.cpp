#include "platform/open_dialog.h"

#include "platform/save_places.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QHash>
#include <QUrl>

namespace {

// Qt's sidebar keeps each place's address under this role, and names a place after its folder.
constexpr int SidebarUrlRole = Qt::UserRole + 1;

void nameSidebarPlaces(QFileDialog& dialog, const QHash<QUrl, QString>& names)
{
    auto* sidebar = dialog.findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
    if (names.isEmpty() || !sidebar || !sidebar->model())
        return;
    QAbstractItemModel* model = sidebar->model();
    const auto rename = [model, names] {
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            const QString name = names.value(index.data(SidebarUrlRole).toUrl());
            if (!name.isEmpty() && index.data().toString() != name)
                model->setData(index, name);
        }
    };
    rename();
    // Qt names a place anew whenever its folder changes on disk.
    QObject::connect(model, &QAbstractItemModel::dataChanged, &dialog, rename);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &dialog, rename);
}

} // namespace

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
    QHash<QUrl, QString> names;
    for (const SavePlace& place : SavePlaces(QDir::homePath())) {
        places.append(QUrl::fromLocalFile(place.folder));
        if (!place.name.isEmpty())
            names.insert(places.constLast(), place.name);
    }
    dialog.setSidebarUrls(places);
    nameSidebarPlaces(dialog, names);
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
