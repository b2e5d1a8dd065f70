/*
 * Hands the current user's home folder to SavePlaces and returns its answer.
 */
#include "platform/save_places.h"

#include <QDir>

QStringList PlayerPlaces()
{
    return SavePlaces(QDir::homePath());
}
