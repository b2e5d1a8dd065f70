/*
 * Gives access to the X server connection Qt already holds and resolves atom names on it.
 */
#include "desktop/x11/x11_server.h"

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>

xcb_connection_t* X11Connection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !x11)
        return nullptr;
    return x11->connection();
}

std::vector<xcb_atom_t> X11Atoms(xcb_connection_t* connection, std::initializer_list<const char*> names)
{
    std::vector<xcb_intern_atom_cookie_t> cookies;
    // Every request goes out before the first reply is awaited. With only_if_exists false, the
    // server creates an atom it does not know yet.
    for (const char* name : names)
        cookies.push_back(xcb_intern_atom(connection, false, uint16_t(std::strlen(name)), name));
    std::vector<xcb_atom_t> atoms;
    for (const xcb_intern_atom_cookie_t cookie : cookies) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        atoms.push_back(reply ? reply->atom : XCB_ATOM_NONE);
        // xcb hands over a malloc'd reply; freeing a null one does nothing.
        std::free(reply);
    }
    return atoms;
}
