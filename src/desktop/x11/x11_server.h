#pragma once

#include <initializer_list>
#include <vector>
#include <xcb/xcb.h>

// The X server the windows are on, where Qt runs on X11; none elsewhere (the offscreen platform
// offers the X11 interface too, without a connection).
xcb_connection_t* X11Connection();

// The atoms of the names, in their order, asked in one round trip; XCB_ATOM_NONE for a name the
// server gave none.
std::vector<xcb_atom_t> X11Atoms(xcb_connection_t* connection, std::initializer_list<const char*> names);
