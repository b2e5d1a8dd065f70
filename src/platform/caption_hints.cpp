#include "platform/caption_hints.h"

#include <QGuiApplication>
#include <QWidget>

#if QT_CONFIG(xcb)
#    include <array>
#    include <xcb/xcb.h>

namespace {

enum Atom { MotifHints, TypeToolbar, TypeUtility, WindowType, AtomCount };

// Asked of the server once per process, all in one round trip: every progress window needs them
// before it is mapped, and a wait per atom showed in each run.
const std::array<xcb_atom_t, AtomCount>& atoms(xcb_connection_t* connection)
{
    static const std::array<xcb_atom_t, AtomCount> known = [connection] {
        const char* const names[AtomCount] = { "_MOTIF_WM_HINTS", "_NET_WM_WINDOW_TYPE_TOOLBAR",
            "_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE" };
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
    const auto& atom = atoms(connection);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom[MotifHints], atom[MotifHints], 32,
        motif.size(), motif.data());

    // The first type a manager knows wins; a toolbar gets neither minimise nor maximise box.
    const std::array<xcb_atom_t, 2> types { atom[TypeToolbar], atom[TypeUtility] };
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom[WindowType], XCB_ATOM_ATOM, 32,
        types.size(), types.data());
    xcb_flush(connection);
#else
    Q_UNUSED(window);
#endif
}
