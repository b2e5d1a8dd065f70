#pragma once

#include <QString>

class FormBounds;

inline const QString keyUnit8 = QStringLiteral("SOFTWARE\\TALQEN\\VELDANOX\\UNIT8");
inline const QString keyUnit9 = QStringLiteral("SOFTWARE\\TALQEN\\VELDANOX\\UNIT9");
inline const QString keyAboutman = QStringLiteral("SOFTWARE\\TALQEN\\VELDANOX\\Aboutman");
inline const QString keyRestore = QStringLiteral("SOFTWARE\\TALQEN\\VELDANOX\\Restore");

// Where a window reopens: restored in its FormCreate, stored in its FormClose.
class PlacementStore {
public:
    // Never fails towards its caller; a hive that cannot be used is said once on standard error.
    static void Restore(FormBounds& form, const QString& key) noexcept;
    // Raises ERegistryException when a value cannot be written, said on standard error too.
    static void Store(const FormBounds& form, const QString& key);
};
