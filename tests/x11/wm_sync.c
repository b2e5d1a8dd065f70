/* Waits until the window manager has handled every event the X server sent it before now: asks it
 * for the frame extents of a window of our own (_NET_REQUEST_FRAME_EXTENTS), which it answers in
 * the order of its events, and waits for the answer, at most SECONDS.
 * Usage: wm_sync SECONDS; exits 1 when the manager gave no answer in time. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: wm_sync SECONDS\n");
        return 2;
    }
    const double deadline = now() + atof(argv[1]);
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "wm_sync: no display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    XSetWindowAttributes attributes = { 0 };
    attributes.event_mask = PropertyChangeMask;
    /* Never mapped: the manager frames nothing and the screen stays as it was. */
    const Window window = XCreateWindow(display, root, 0, 0, 10, 10, 0, CopyFromParent, InputOutput,
        CopyFromParent, CWEventMask, &attributes);
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    XEvent request = { 0 };
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(display);
    for (;;) {
        while (XPending(display)) {
            XEvent e;
            XNextEvent(display, &e);
            if (e.type == PropertyNotify && e.xproperty.atom == extents)
                return 0;
        }
        const double left = deadline - now();
        if (left <= 0) {
            fprintf(stderr, "wm_sync: the window manager did not answer\n");
            return 1;
        }
        struct pollfd fd = { ConnectionNumber(display), POLLIN, 0 };
        poll(&fd, 1, (int)(left * 1000) + 1);
    }
}
