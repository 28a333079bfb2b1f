#pragma once

// What the tests' X tools (x-window, x-tray) share: xcb's replies, freed when
// dropped, and atoms by name.

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

inline xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name),
                              nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}
