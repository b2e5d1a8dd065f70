#include "desktop/open_dialog.h"

#include "desktop/save_places.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHash>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QSettings>
#include <QUrl>

namespace {

// Qt's dialog reads and writes its history, last folder and layout through
// QSettings(UserScope, "QtProject"), shared with every Qt program: on Linux the file QtProject.conf
// beside our settings. Pointed into the resources, where nothing can be created or written, that
// file is neither read nor written, and TOpenDialog keeps the dialog's memory for the run. (On
// Windows the same settings are a registry key, which no path moves.)
void keepQtSettingsOut()
{
    static const bool pointed = [] {
        for (const QSettings::Scope scope : { QSettings::UserScope, QSettings::SystemScope })
            QSettings::setPath(QSettings::NativeFormat, scope, QStringLiteral(":/no-settings"));
        return true;
    }();
    Q_UNUSED(pointed);
}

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

// Qt writes sizes and dates in the system's locale; the program's own (Japanese) is the one asked.
class ProgramLocaleColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        enum { Size = 1, Modified = 3 };
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || (index.column() != Size && index.column() != Modified))
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == Modified)
            return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        // A folder's size stays as Qt shows it: none.
        return files->isDir(source) ? QIdentityProxyModel::data(index, role)
                                    : QVariant(QLocale().formattedDataSize(files->size(source)));
    }
};

} // namespace

bool TOpenDialog::Execute(QWidget* owner)
{
    keepQtSettingsOut();
    QFileDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    // Qt's own dialog everywhere, so it behaves the same on every desktop and can be driven by tests.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The entry reads as its label alone, without the pattern Qt would add in brackets.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setProxyModel(new ProgramLocaleColumns(&dialog));
    const qsizetype bar = Filter.indexOf(u'|');
    if (bar >= 0)
        dialog.setNameFilter(Filter.left(bar) + QStringLiteral(" (") + Filter.mid(bar + 1) + u')');
    // What the dialog before this one of the run left: its history, view and column widths.
    if (!state_.isEmpty())
        dialog.restoreState(state_);
    // Qt's own places (the computer, the home folder), then the folders a player's saves lie in,
    // then the folder of the file chosen last. Set anew each time, as the places change.
    QList<QUrl> places { QUrl(QStringLiteral("file:")), QUrl::fromLocalFile(QDir::homePath()) };
    QList<SavePlace> folders = PlayerPlaces();
    if (!lastFolder_.isEmpty())
        folders.append(SavePlace { lastFolder_, {} });
    QHash<QUrl, QString> names;
    for (const SavePlace& place : folders) {
        const QUrl url = QUrl::fromLocalFile(place.folder);
        if (places.contains(url))
            continue;
        places.append(url);
        if (!place.name.isEmpty())
            names.insert(url, place.name);
    }
    dialog.setSidebarUrls(places);
    nameSidebarPlaces(dialog, names);
    if (!lastFolder_.isEmpty())
        dialog.setDirectory(lastFolder_);
    const bool confirmed = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    state_ = dialog.saveState();
    if (!confirmed)
        return false;
    Choose(dialog.selectedFiles().constFirst());
    return true;
}

void TOpenDialog::Choose(const QString& path)
{
    FileName = QDir::toNativeSeparators(path);
    lastFolder_ = QFileInfo(path).absolutePath();
}
