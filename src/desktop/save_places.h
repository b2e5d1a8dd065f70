#pragma once

#include <QString>
#include <QStringList>

// A folder to offer, and the name to show for it (empty: the folder's own name).
struct SavePlace {
    QString folder;
    QString name;
    bool operator==(const SavePlace&) const = default;
};

// Folders under which a player's game saves usually lie, those of them that exist: each Proton
// prefix's drive_c/users/steamuser in every Steam library (the native, ~/.steam and Flatpak
// installs, and the extra libraries that steamapps/libraryfolders.vdf lists), named
// "<game> (steamuser)" after the library's steamapps/appmanifest_<app id>.acf, or by the app id
// where there is none; then each user of the Wine prefix ~/.wine. Every folder once, by its
// canonical path.
QList<SavePlace> SavePlaces(const QString& home);

// The folders the open dialog offers after Qt's own, those of them that exist: on Linux the save
// places of the user's home (SavePlaces), on Windows the user's Documents, Saved Games and Desktop.
QList<SavePlace> PlayerPlaces();

// The library folders that a Steam libraryfolders.vdf lists, in its order.
QStringList SteamLibraryFolders(const QByteArray& vdf);

// The game's name in a Steam appmanifest_<app id>.acf; empty where it has none.
QString SteamAppName(const QByteArray& acf);
