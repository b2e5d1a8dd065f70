#include "platform/caption_hints.h"

#include <QGuiApplication>
#include <QWidget>

#if QT_CONFIG(xcb)
#    include <array>
#    include <cstring>
#    include <initializer_list>
#    include <vector>
#    include <xcb/xcb.h>

namespace {

enum Atom { MotifHints, TypeToolbar, TypeUtility, TypeDialog, WindowType, AtomCount };

// Asked of the server once per process, all in one round trip: every progress window needs them
// before it is mapped, and a wait per atom showed in each run.
const std::array<xcb_atom_t, AtomCount>& atoms(xcb_connection_t* connection)
{
    static const std::array<xcb_atom_t, AtomCount> known = [connection] {
        const char* const names[AtomCount] = { "_MOTIF_WM_HINTS", "_NET_WM_WINDOW_TYPE_TOOLBAR",
            "_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_WINDOW_TYPE" };
        std::array<xcb_intern_atom_cookie_t, AtomCount> cookies;
        for (int i = 0; i < AtomCount; ++i)
            cookies[i] = xcb_intern_atom(connection, false, uint16_t(strlen(names[i])), names[i]);
        std::array<xcb_atom_t, AtomCount> found;
        for (int i = 0; i < AtomCount; ++i) {
            xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
            found[i] = reply ? reply->atom : XCB_ATOM_NONE;
            free(reply);
        }
        return found;
    }();
    return known;
}

// Motif hints (functions, decorations) and the window types in the order a manager should try them.
void requestCaption(
    QWidget& window, uint32_t functions, uint32_t decorations, std::initializer_list<Atom> types)
{
    // Other platforms may offer the interface too (offscreen does), without a connection.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !connection)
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
