#pragma once

#include <QString>
#include <QStringList>

// Folders under which a player's game saves usually lie, those of them that exist: each Proton
// prefix's drive_c/users/steamuser in every Steam library (the native, ~/.steam and Flatpak
// installs, and the extra libraries that steamapps/libraryfolders.vdf lists), then each user of
// the Wine prefix ~/.wine. Every folder once, by its canonical path.
QStringList SavePlaces(const QString& home);

// The folders the open dialog offers after Qt's own, those of them that exist: on Linux the save
// places of the user's home (SavePlaces), on Windows the user's Documents, Saved Games and Desktop.
QStringList PlayerPlaces();

// The library folders that a Steam libraryfolders.vdf lists, in its order.
QStringList SteamLibraryFolders(const QByteArray& vdf);
