#pragma once

#include "record/exception.h"

#include <QByteArray>
#include <QString>

// An earlier save that cannot narrow a search: the message, for the player, names it and why.
class EEarlierSaveError : public Exception {
public:
    using Exception::Exception;
};

// Raises EEarlierSaveError unless `earlier` names a regular file (a link to one is followed) that
// is not the file that `save` names.
void CheckEarlierSave(const QString& earlier, const QString& save);

// CheckEarlierSave, then the whole file in one read, and closed at once; it is never written.
QByteArray ReadEarlierSave(const QString& earlier, const QString& save);
