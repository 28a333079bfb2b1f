// x-window DISPLAY TITLE shown|close: what a person does to a window on an X
// display, for tests without a window manager. "shown" exits 0 when a top-level
// window with that title is viewable; "close" asks each such window to close, as
// a window manager's close button does (WM_DELETE_WINDOW), and exits 0 when there
// was one. Exits 1 when there is none, 2 when the display cannot be reached.

#include <xcb/xcb.h>

#include "XcbReplies.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

std::string title(xcb_connection_t* connection, xcb_window_t window) {
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 256),
            nullptr),
        &std::free);
    if (!reply) return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       xcb_get_property_value_length(reply.get()));
}

bool viewable(xcb_connection_t* connection, xcb_window_t window) {
    Reply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window),
                                        nullptr),
        &std::free);
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

void askToClose(xcb_connection_t* connection, xcb_window_t window) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(connection, "WM_PROTOCOLS");
    event.data.data32[0] = atom(connection, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const std::string wanted = argv[2], action = argv[3];
    xcb_connection_t* connection = xcb_connect(argv[1], nullptr);
    if (xcb_connection_has_error(connection)) return 2;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, screen->root), nullptr),
        &std::free);
    bool found = false;
    if (tree) {
        xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            if (!viewable(connection, children[i]) || title(connection, children[i]) != wanted)
                continue;
            found = true;
            if (action == "close") askToClose(connection, children[i]);
        }
    }
    xcb_flush(connection);
    xcb_disconnect(connection);
    return found ? 0 : 1;
}
