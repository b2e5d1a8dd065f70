#pragma once

#include <QTemporaryDir>
#include <QtGlobal>

// Points the configuration folder at a fresh temporary one, so a suite started by hand never
// reads or writes the user's own settings either.
inline QString useTemporaryConfig()
{
    static QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    return home.path();
}
