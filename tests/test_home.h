#pragma once

#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

// Points the configuration folder at a fresh temporary one for as long as it lives, so a suite
// started by hand never reads or writes the user's own settings either.
class TemporaryConfig {
public:
    TemporaryConfig() { qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.path())); }
    TemporaryConfig(const TemporaryConfig&) = delete;
    TemporaryConfig& operator=(const TemporaryConfig&) = delete;

    bool isValid() const { return dir_.isValid(); }
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

// The same for the whole run of a suite; answers its path, empty when it could not be made.
inline QString useTemporaryConfig()
{
    static TemporaryConfig home;
    return home.isValid() ? home.path() : QString();
}
