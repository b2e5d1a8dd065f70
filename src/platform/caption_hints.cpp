#include "platform/caption_hints.h"

#include <QGuiApplication>
#include <QWidget>

#if QT_CONFIG(xcb)
#    include <array>
#    include <initializer_list>
#    include <vector>
#    include <xcb/xcb.h>

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, false, uint16_t(strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t found = reply ? reply->atom : XCB_ATOM_NONE;
    free(reply);
    return found;
}

} // namespace
#endif

namespace {

#if QT_CONFIG(xcb)
// Motif hints (functions, decorations) and the window types in the order a manager should try them.
void requestCaption(
    QWidget& window, uint32_t functions, uint32_t decorations, std::initializer_list<const char*> types)
{
    // Other platforms may offer the interface too (offscreen does), without a connection.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !connection)
        return;
    const auto id = xcb_window_t(window.winId());

    enum : uint32_t { functionsGiven = 1, decorationsGiven = 2 };
    const std::array<uint32_t, 5> motif { functionsGiven | decorationsGiven, functions, decorations, 0, 0 };
    const xcb_atom_t motifHints = atom(connection, "_MOTIF_WM_HINTS");
    xcb_change_property(
        connection, XCB_PROP_MODE_REPLACE, id, motifHints, motifHints, 32, motif.size(), motif.data());

    std::vector<xcb_atom_t> atoms;
    for (const char* type : types)
        atoms.push_back(atom(connection, type));
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom(connection, "_NET_WM_WINDOW_TYPE"),
        XCB_ATOM_ATOM, 32, uint32_t(atoms.size()), atoms.data());
    xcb_flush(connection);
}

// Motif function and decoration bits.
enum : uint32_t { mwmMove = 4, mwmClose = 32, mwmBorder = 2, mwmTitle = 8, mwmMenu = 16 };
#endif

} // namespace

void RequestBareCaption(QWidget& window)
{
#if QT_CONFIG(xcb)
    // Move only; border and title. The first type a manager knows wins; a toolbar gets neither
    // minimise nor maximise box.
    requestCaption(window, mwmMove, mwmBorder | mwmTitle,
        { "_NET_WM_WINDOW_TYPE_TOOLBAR", "_NET_WM_WINDOW_TYPE_UTILITY" });
#else
    Q_UNUSED(window);
#endif
}

void RequestDialogCaption(QWidget& window)
{
#if QT_CONFIG(xcb)
    // Openbox, for one, draws minimise and maximise on a dialog or a utility window whatever its
    // Motif hints say, but not on a toolbar; its close box stays.
    requestCaption(window, mwmMove | mwmClose, mwmBorder | mwmTitle | mwmMenu,
        { "_NET_WM_WINDOW_TYPE_TOOLBAR", "_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_DIALOG" });
#else
    Q_UNUSED(window);
#endif
}
