/*
 * Asks Qt whether the name exists; a link whose target is gone counts as absent.
 */
#include "save/file_exists.h"

#include <QFileInfo>

bool FileExists(const QString& fileName)
{
    return QFileInfo::exists(fileName);
}
