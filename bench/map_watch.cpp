// Times a process from its start to its first window on the screen, without polling: subscribed
// to the root window's structure first, it starts the process and sleeps until the X server
// says that a managed top-level window was mapped, then ends the process.
// Usage: map_watch EXE [ARGS...]; prints "mapped ms: T". On $DISPLAY (scripts/bench-startup).
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "map_watch: no X server\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Checked, so the subscription is in force before the process starts.
    if (xcb_generic_error_t* error = xcb_request_check(
            connection, xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &mask))) {
        std::free(error);
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child < 0)
        return 1;
    if (child == 0) {
        ::execv(argv[1], argv + 1);
        std::perror("map_watch: cannot start the program");
        ::_exit(127);
    }
    // Woken by the server's events; every 50 ms at the latest to see whether the process is gone.
    int rc = 1;
    const auto bound = start + std::chrono::seconds(60);
    pollfd wait { xcb_get_file_descriptor(connection), POLLIN, 0 };
    while (rc != 0 && std::chrono::steady_clock::now() < bound && !xcb_connection_has_error(connection)) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY
                && !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect;
            std::free(event);
            if (mapped && rc != 0) {
                const std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - start;
                std::printf("mapped ms: %.3f\n", ms.count());
                rc = 0;
            }
        }
        if (rc == 0)
            break;
        if (::waitpid(child, nullptr, WNOHANG) == child) {
            std::fprintf(stderr, "map_watch: %s ended before its window showed\n", argv[1]);
            xcb_disconnect(connection);
            return 1;
        }
        ::poll(&wait, 1, 50);
    }
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
    xcb_disconnect(connection);
    return rc;
}
