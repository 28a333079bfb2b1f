// x-tray DISPLAY: a stand-in system tray for tests, on an X display without one.
// It takes the selection _NET_SYSTEM_TRAY_S0, tells the display's clients so
// (the MANAGER message on the root window, as a tray that starts does), and docks
// every icon that asks (SYSTEM_TRAY_REQUEST_DOCK): the icon's window moves into
// the tray's and is shown there. Writes "tray" once the selection is its own and
// "docked" for each icon, a line each, on standard output. Runs until it is
// stopped; exits 2 when the display cannot be reached, 1 when the selection is taken.

#include <xcb/xcb.h>

#include "XcbReplies.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

xcb_window_t selectionOwner(xcb_connection_t* connection, xcb_atom_t selection) {
    Reply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection),
                                      nullptr),
        &std::free);
    return reply ? reply->owner : xcb_window_t{XCB_NONE};
}

constexpr std::uint32_t requestDock = 0;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    xcb_connection_t* connection = xcb_connect(argv[1], nullptr);
    if (xcb_connection_has_error(connection)) return 2;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_atom_t selection = atom(connection, "_NET_SYSTEM_TRAY_S0");
    const xcb_atom_t opcode = atom(connection, "_NET_SYSTEM_TRAY_OPCODE");

    const xcb_window_t tray = xcb_generate_id(connection);
    const std::uint32_t values[] = {screen->black_pixel, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, tray, screen->root, 0, 0, 200, 32, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    xcb_map_window(connection, tray);
    xcb_set_selection_owner(connection, tray, selection, XCB_CURRENT_TIME);
    if (selectionOwner(connection, selection) != tray) return 1;

    xcb_client_message_event_t manager{};
    manager.response_type = XCB_CLIENT_MESSAGE;
    manager.format = 32;
    manager.window = screen->root;
    manager.type = atom(connection, "MANAGER");
    manager.data.data32[0] = XCB_CURRENT_TIME;
    manager.data.data32[1] = selection;
    manager.data.data32[2] = tray;
    xcb_send_event(connection, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&manager));
    xcb_flush(connection);
    std::printf("tray\n");
    std::fflush(stdout);

    int x = 0;
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (message->type == opcode && message->data.data32[1] == requestDock) {
                const xcb_window_t icon = message->data.data32[2];
                xcb_reparent_window(connection, icon, tray, static_cast<std::int16_t>(x), 0);
                xcb_map_window(connection, icon);
                xcb_flush(connection);
                x += 32;
                std::printf("docked\n");
                std::fflush(stdout);
            }
        }
        std::free(event);
    }
    return 0;
}
