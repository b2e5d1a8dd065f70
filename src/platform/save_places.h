#pragma once

#include <QString>
#include <QStringList>

// Folders under which a player's game saves usually lie, those of them that exist: each Proton
// prefix's drive_c/users/steamuser in every Steam library (the native, ~/.steam and Flatpak
// installs, and the extra libraries that steamapps/libraryfolders.vdf lists), then each user of
// the Wine prefix ~/.wine. Every folder once, by its canonical path.
QStringList SavePlaces(const QString& home);

// The library folders that a Steam libraryfolders.vdf lists, in its order.
QStringList SteamLibraryFolders(const QByteArray& vdf);
