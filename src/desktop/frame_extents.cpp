#include "desktop/frame_extents.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#if QT_CONFIG(xcb)
#    include "desktop/x11/x11_server.h"

#    include <cstdlib>
#endif

namespace {

// A frame edge of n device pixels covers ceil(n / ratio) whole pixels of the window's own, so the
// outer rectangle in those pixels holds the whole frame and reads back the same after a restore.
int logical(std::uint32_t device, qreal ratio)
{
    return int(std::ceil(qreal(device) / ratio - 1e-9));
}

#if QT_CONFIG(xcb)
xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    return X11Atoms(connection, { name }).front();
}

// The 32-bit items of a property, or nothing when it is absent or of another type.
std::optional<std::vector<std::uint32_t>> property(
    xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, false, window, name, type, 0, 1024);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    std::optional<std::vector<std::uint32_t>> items;
    if (reply && reply->type == type && reply->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        items.emplace(data, data + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    return items;
}

// The manager's extents as it gives them, in screen pixels: left, right, top, bottom.
std::optional<QMargins> x11ScreenFrame(xcb_connection_t* connection, const QWidget& window)
{
    // Asked once per process: the wait for a busy manager's answer reads this property often.
    static const xcb_atom_t frameExtents = atom(connection, "_NET_FRAME_EXTENTS");
    const auto extents
        = property(connection, xcb_window_t(window.internalWinId()), frameExtents, XCB_ATOM_CARDINAL);
    if (!extents || extents->size() != 4)
        return std::nullopt;
    const auto& e = *extents;
    return QMargins(int(e[0]), int(e[2]), int(e[1]), int(e[3]));
}

qreal ratioOf(const QWidget& window)
{
    return window.windowHandle() ? window.windowHandle()->devicePixelRatio() : 1.0;
}

std::optional<QMargins> x11Frame(xcb_connection_t* connection, const QWidget& window)
{
    const auto e = x11ScreenFrame(connection, window);
    if (!e)
        return std::nullopt;
    const qreal ratio = ratioOf(window);
    return QMargins(logical(e->left(), ratio), logical(e->top(), ratio), logical(e->right(), ratio),
        logical(e->bottom(), ratio));
}

bool managerAnswersRequests(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t request)
{
    static const xcb_atom_t supportedAtom = atom(connection, "_NET_SUPPORTED");
    const auto supported = property(connection, root, supportedAtom, XCB_ATOM_ATOM);
    return supported && std::find(supported->begin(), supported->end(), request) != supported->end();
}
#endif

} // namespace

std::optional<QMargins> ReportedFrame(const QWidget& window)
{
    if (!window.internalWinId())
        return std::nullopt;
#if QT_CONFIG(xcb)
    if (xcb_connection_t* connection = X11Connection())
        return x11Frame(connection, window);
#endif
    const QWindow* handle = window.windowHandle();
    if (!handle)
        return std::nullopt;
    const QMargins margins = handle->frameMargins();
    // No frame yet (a Wayland window draws its own once it is shown); never one that is less.
    if (margins.isNull() || margins.left() < 0 || margins.top() < 0 || margins.right() < 0
        || margins.bottom() < 0)
        return std::nullopt;
    return margins;
}

QMargins ScreenFrame(const QWidget& window, const QMargins& logical)
{
#if QT_CONFIG(xcb)
    if (xcb_connection_t* connection = X11Connection()) {
        // What the manager drew for a frame of this size in Qt's pixels, at this scale: a window
        // placed before the manager has framed it (with the frame another window of its kind got)
        // counts its frame as that one did.
        struct Drawn {
            QMargins logical;
            qreal ratio;
            QMargins screen;
        };
        static std::vector<Drawn> drawn;
        const qreal ratio = ratioOf(window);
        if (window.internalWinId())
            if (const auto reported = x11ScreenFrame(connection, window))
                // The manager's frame of this window, as long as it is the one meant.
                if (*x11Frame(connection, window) == logical) {
                    const auto known = std::find_if(drawn.begin(), drawn.end(),
                        [&](const Drawn& d) { return d.logical == logical && d.ratio == ratio; });
                    if (known == drawn.end())
                        drawn.push_back({ logical, ratio, *reported });
                    else
                        known->screen = *reported;
                    return *reported;
                }
        for (const Drawn& d : drawn)
            if (d.logical == logical && d.ratio == ratio)
                return d.screen;
        // A frame no window has shown yet: as large on the screen as in Qt's pixels there, within
        // a pixel.
        const auto screen = [ratio](int edge) { return int(std::lround(edge * ratio)); };
        return QMargins(
            screen(logical.left()), screen(logical.top()), screen(logical.right()), screen(logical.bottom()));
    }
#else
    Q_UNUSED(window);
#endif
    return logical;
}

bool QtKnowsFrames()
{
    return QGuiApplication::platformName() != QLatin1String("xcb");
}

bool AskFrame(QWidget& window)
{
    window.winId();
#if QT_CONFIG(xcb)
    xcb_connection_t* connection = X11Connection();
    if (!connection)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    static const xcb_atom_t request = atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    if (!managerAnswersRequests(connection, root, request))
        return false;
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window.internalWinId());
    message.type = request;
    xcb_send_event(connection, false, root,
        XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    return true;
#else
    return false;
#endif
}

std::optional<QMargins> AwaitFrame(const QWidget& window, std::chrono::milliseconds bound)
{
#if QT_CONFIG(xcb)
    xcb_connection_t* connection = X11Connection();
    if (!connection || !window.internalWinId())
        return std::nullopt;
    // The answer is a property on our window. A manager at rest sets it within a few
    // milliseconds: looked at every 0.1 ms so long, then less and less often for a busy one.
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + bound;
    std::chrono::microseconds pause { 100 };
    for (;;) {
        if (const auto answered = x11Frame(connection, window))
            return answered;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(pause);
        if (now - start > std::chrono::milliseconds(20))
            pause = std::min(pause * 2, std::chrono::microseconds(1000));
    }
#else
    Q_UNUSED(window);
    Q_UNUSED(bound);
    return std::nullopt;
#endif
}

std::optional<QMargins> ExpectedFrame(QWidget& window, std::chrono::milliseconds bound)
{
    window.winId();
    if (const auto known = ReportedFrame(window))
        return known;
    if (!AskFrame(window))
        return std::nullopt;
    return AwaitFrame(window, bound);
}
