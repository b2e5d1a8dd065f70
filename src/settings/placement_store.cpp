/*
 * Keeps a window's position and size as four integers under a registry key. Store writes them and
 * Restore reads them back by the same names, so a name must change in both. Restore lets no
 * failure out, while Store passes on what its calls throw.
 */
#include "settings/placement_store.h"

#include "platform/form_position.h"
#include "platform/registry.h"

#include <QRect>
#include <QWidget>

void PlacementStore::Restore(QWidget& window, const QString& key) noexcept
{
    try {
        TRegistry registry;
        registry.RootKey = HKEY_LOCAL_MACHINE;
        registry.OpenKey(key, false);
        // The first value that cannot be read ends the restore; what was set stays set.
        try {
            FormPosition::SetTop(window, registry.ReadInteger(QStringLiteral("Top")));
            FormPosition::SetLeft(window, registry.ReadInteger(QStringLiteral("Left")));
            FormPosition::SetWidth(window, registry.ReadInteger(QStringLiteral("Width")));
            FormPosition::SetHeight(window, registry.ReadInteger(QStringLiteral("Height")));
            // Reached only when all four values were read; a partial restore leaves this setting
            // alone.
            FormPosition::Set(window, poDesigned);
        } catch (...) {
        }
        // Runs after a failed read too, because the inner catch has ended the exception.
        registry.CloseKey();
    } catch (...) {
    }
}

void PlacementStore::Store(const QWidget& window, const QString& key)
{
    const QRect bounds = FormPosition::StoredBounds(window);
    TRegistry registry;
    registry.RootKey = HKEY_LOCAL_MACHINE;
    // Here a missing key may be made; Restore passes false.
    registry.OpenKey(key, true);
    registry.WriteInteger(QStringLiteral("Top"), bounds.top());
    registry.WriteInteger(QStringLiteral("Left"), bounds.left());
    registry.WriteInteger(QStringLiteral("Width"), bounds.width());
    registry.WriteInteger(QStringLiteral("Height"), bounds.height());
    registry.CloseKey();
}
