#pragma once

#include <QString>

// Whether anything of that name is there (a folder too); the stream's open tells the rest.
bool FileExists(const QString& fileName);
