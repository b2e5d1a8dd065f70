// Another instance's closes, for the placement suite to run beside its own:
//
//   store_often KEY N COUNT   stores the placement Top N, Left N + 1, Width 200 + N, Height
//                             100 + N under KEY, COUNT times through the real placement store
//
// Each store that fails prints "failed: WHY" on standard output.
#include "desktop/form_position.h"
#include "desktop/placement_store.h"
#include "settings/registry.h"

#include <QApplication>
#include <QWidget>
#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: store_often KEY N COUNT\n");
        return 2;
    }
    const int n = args[1].toInt();
    QWidget window;
    window.setGeometry(n + 1, n, 200 + n, 100 + n);
    const FormBounds bounds(window);
    for (int i = args[2].toInt(); i > 0; --i) {
        try {
            PlacementStore::Store(bounds, args[0]);
        } catch (const ERegistryException& e) {
            std::printf("failed: %s\n", e.what());
        }
    }
    return 0;
}
