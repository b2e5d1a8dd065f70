#include "desktop/save_places.h"

#include <QDir>
#include <QFileInfo>
#include <initguid.h>
#include <knownfolders.h>
#include <shlobj.h>

QList<SavePlace> PlayerPlaces()
{
    // Where Windows games keep their saves, and where a player puts a copy of one.
    QList<SavePlace> places;
    for (const KNOWNFOLDERID& id : { FOLDERID_Documents, FOLDERID_SavedGames, FOLDERID_Desktop }) {
        PWSTR path = nullptr;
        if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path))) {
            const QString folder = QDir::fromNativeSeparators(QString::fromWCharArray(path));
            if (QFileInfo(folder).isDir() && !places.contains(SavePlace { folder, {} }))
                places.append(SavePlace { folder, {} });
        }
        CoTaskMemFree(path);
    }
    return places;
}
