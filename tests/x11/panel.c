/* A desktop panel for the X scripts: a dock window along the top or the bottom edge of the
 * screen that reserves its strip (_NET_WM_STRUT_PARTIAL), so the window manager's free area
 * (_NET_WORKAREA) leaves it out. Prints "mapped" once it is up, then stays until killed.
 * Usage: panel top|bottom HEIGHT */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: panel top|bottom HEIGHT\n");
        return 2;
    }
    const int top = strcmp(argv[1], "top") == 0;
    const int height = atoi(argv[2]);
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "panel: no display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const int width = DisplayWidth(display, screen), screenHeight = DisplayHeight(display, screen);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0,
        top ? 0 : screenHeight - height, width, height, 0, 0, 0x404040);
    const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    const Atom dock = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(display, window, type, XA_ATOM, 32, PropModeReplace, (unsigned char*)&dock, 1);
    /* left, right, top, bottom, then the start and end of each strip */
    long strut[12] = { 0 };
    if (top) {
        strut[2] = height;
        strut[9] = width - 1;
    } else {
        strut[3] = height;
        strut[11] = width - 1;
    }
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
        PropModeReplace, (unsigned char*)strut, 12);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STRUT", False), XA_CARDINAL, 32,
        PropModeReplace, (unsigned char*)strut, 4);
    /* Where it is asked to be: a window manager places nothing of its own. */
    XSizeHints hints = { 0 };
    hints.flags = USPosition | PPosition | PMinSize | PMaxSize;
    hints.x = 0;
    hints.y = top ? 0 : screenHeight - height;
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
    XSetWMNormalHints(display, window, &hints);
    XStoreName(display, window, "panel");
    XMapWindow(display, window);
    XSync(display, False);
    printf("mapped\n");
    fflush(stdout);
    for (;;)
        pause();
}
