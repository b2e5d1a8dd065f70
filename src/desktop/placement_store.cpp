#include "desktop/placement_store.h"

#include "desktop/form_position.h"
#include "desktop/window_system.h"
#include "settings/registry.h"

#include <QRect>

void PlacementStore::Restore(FormBounds& form, const QString& key) noexcept
{
    try {
        TRegistry registry;
        registry.RootKey = HKEY_LOCAL_MACHINE;
        registry.OpenKey(key, false);
        // The first value that cannot be read ends the restore; what was set stays set.
        try {
            // Where the window system places windows itself (Wayland), only the size comes back.
            const bool positions = WindowSystem::PositionsKnown();
            if (positions) {
                form.SetTop(registry.ReadInteger(QStringLiteral("Top")));
                form.SetLeft(registry.ReadInteger(QStringLiteral("Left")));
            }
            form.SetWidth(registry.ReadInteger(QStringLiteral("Width")));
            form.SetHeight(registry.ReadInteger(QStringLiteral("Height")));
            if (positions)
                form.Position = poDesigned;
        } catch (...) {
        }
        registry.CloseKey();
    } catch (...) {
    }
}

void PlacementStore::Store(const FormBounds& form, const QString& key)
{
    const QRect bounds = form.StoredBounds();
    TRegistry registry;
    registry.RootKey = HKEY_LOCAL_MACHINE;
    registry.OpenKey(key, true);
    // A position the window system does not tell is never stored: the one stored before stays.
    // All in one write: the hive is replaced durably once, not once a value.
    if (WindowSystem::PositionsKnown())
        registry.WriteIntegers(
            { { QStringLiteral("Top"), bounds.top() }, { QStringLiteral("Left"), bounds.left() },
                { QStringLiteral("Width"), bounds.width() }, { QStringLiteral("Height"), bounds.height() } });
    else
        registry.WriteIntegers(
            { { QStringLiteral("Width"), bounds.width() }, { QStringLiteral("Height"), bounds.height() } });
    registry.CloseKey();
}
