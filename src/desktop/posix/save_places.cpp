/*
 * Hands the current user's home folder to SavePlaces, which does the searching.
 */
#include "desktop/save_places.h"

#include <QDir>

QList<SavePlace> PlayerPlaces()
{
    return SavePlaces(QDir::homePath());
}
