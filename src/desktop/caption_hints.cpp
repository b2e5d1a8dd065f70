#include "desktop/caption_hints.h"

#include <QWidget>

#if QT_CONFIG(xcb)
#    include "desktop/x11/x11_server.h"

#    include <array>
#    include <initializer_list>
#    include <vector>

namespace {

enum Atom { MotifHints, TypeToolbar, TypeUtility, TypeDialog, WindowType };

// Asked of the server once per process, all in one round trip: every progress window needs them
// before it is mapped, and a wait per atom showed in each run.
const std::vector<xcb_atom_t>& atoms(xcb_connection_t* connection)
{
    static const std::vector<xcb_atom_t> known = X11Atoms(connection,
        { "_MOTIF_WM_HINTS", "_NET_WM_WINDOW_TYPE_TOOLBAR", "_NET_WM_WINDOW_TYPE_UTILITY",
            "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_WINDOW_TYPE" });
    return known;
}

// Motif hints (functions, decorations) and the window types in the order a manager should try them.
void requestCaption(
    QWidget& window, uint32_t functions, uint32_t decorations, std::initializer_list<Atom> types)
{
    xcb_connection_t* connection = X11Connection();
    if (!connection)
        return;
    const auto id = xcb_window_t(window.winId());
    const auto& atom = atoms(connection);

    enum : uint32_t { functionsGiven = 1, decorationsGiven = 2 };
    const std::array<uint32_t, 5> motif { functionsGiven | decorationsGiven, functions, decorations, 0, 0 };
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom[MotifHints], atom[MotifHints], 32,
        motif.size(), motif.data());

    std::vector<xcb_atom_t> typeAtoms;
    for (const Atom type : types)
        typeAtoms.push_back(atom[type]);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom[WindowType], XCB_ATOM_ATOM, 32,
        uint32_t(typeAtoms.size()), typeAtoms.data());
    xcb_flush(connection);
}

// Motif function and decoration bits.
enum : uint32_t { mwmMove = 4, mwmClose = 32, mwmBorder = 2, mwmTitle = 8, mwmMenu = 16 };

} // namespace
#endif

void RequestBareCaption(QWidget& window)
{
#if QT_CONFIG(xcb)
    // Move only; border and title. The first type a manager knows wins; a toolbar gets neither
    // minimise nor maximise box.
    requestCaption(window, mwmMove, mwmBorder | mwmTitle, { TypeToolbar, TypeUtility });
#else
    Q_UNUSED(window);
#endif
}

void RequestDialogCaption(QWidget& window)
{
#if QT_CONFIG(xcb)
    // Openbox, for one, draws minimise and maximise on a dialog or a utility window whatever its
    // Motif hints say, but not on a toolbar; its close box stays.
    requestCaption(
        window, mwmMove | mwmClose, mwmBorder | mwmTitle | mwmMenu, { TypeToolbar, TypeUtility, TypeDialog });
#else
    Q_UNUSED(window);
#endif
}
