#include "platform/caption_hints.h"

#include <QGuiApplication>
#include <QWidget>

#if QT_CONFIG(xcb)
#    include <array>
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

void RequestBareCaption(QWidget& window)
{
#if QT_CONFIG(xcb)
    // Other platforms may offer the interface too (offscreen does), without a connection.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !connection)
        return;
    const auto id = xcb_window_t(window.winId());

    // Flags: functions and decorations given; functions: move; decorations: border and title.
    enum : uint32_t { functions = 1, decorations = 2, move = 4, border = 2, title = 8 };
    const std::array<uint32_t, 5> motif { functions | decorations, move, border | title, 0, 0 };
    const xcb_atom_t motifHints = atom(connection, "_MOTIF_WM_HINTS");
    xcb_change_property(
        connection, XCB_PROP_MODE_REPLACE, id, motifHints, motifHints, 32, motif.size(), motif.data());

    // The first type a manager knows wins; a toolbar gets neither minimise nor maximise box.
    const std::array<xcb_atom_t, 2> types { atom(connection, "_NET_WM_WINDOW_TYPE_TOOLBAR"),
        atom(connection, "_NET_WM_WINDOW_TYPE_UTILITY") };
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom(connection, "_NET_WM_WINDOW_TYPE"),
        XCB_ATOM_ATOM, 32, types.size(), types.data());
    xcb_flush(connection);
#else
    Q_UNUSED(window);
#endif
}
