#include "settings/placement_store.h"

void PlacementStore::Restore(QWidget&, const QString&) noexcept
{
}

void PlacementStore::Store(const QWidget&, const QString&)
{
}
